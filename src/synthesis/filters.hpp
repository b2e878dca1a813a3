// Cosine (con) and sine (cop) digital-filter weights, 180 each, stored as
// 32-bit reals and widened where read.
#pragma once

#include <array>

namespace csamt {

extern const std::array<float, 180> cop_table;
extern const std::array<float, 180> con_table;

// 1-based access, widened to 64-bit.
inline double cop(int i) { return static_cast<double>(cop_table[static_cast<std::size_t>(i - 1)]); }
inline double con(int i) { return static_cast<double>(con_table[static_cast<std::size_t>(i - 1)]); }

}  // namespace csamt
