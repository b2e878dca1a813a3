// Cosine and sine digital-filter weights of the one-sided transforms, 180
// each, stored as 32-bit reals and widened where read.
#pragma once

#include <array>

namespace csamt {

extern const std::array<float, 180> sine_weights;    // sine transform (Hankel order +1/2)
extern const std::array<float, 180> cosine_weights;  // cosine transform (Hankel order -1/2)

// 1-based access, widened to 64-bit.
inline double sine_weight(int i) { return static_cast<double>(sine_weights[static_cast<std::size_t>(i - 1)]); }
inline double cosine_weight(int i) { return static_cast<double>(cosine_weights[static_cast<std::size_t>(i - 1)]); }

}  // namespace csamt
