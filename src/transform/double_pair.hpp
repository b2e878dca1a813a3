// Pairs of doubles for two-lane arithmetic: GCC's and clang's vector
// extension, one SSE2 register on x86-64 and a plain pair elsewhere.  Each
// lane is an ordinary IEEE multiply or add in the order written (no fused
// operations under -ffp-contract=off), so a lane gives the bits of the same
// expression in scalars.
#pragma once

#include <cstring>

namespace csamt::transform {

using double_pair = double __attribute__((vector_size(16)));

inline double_pair load_pair(const double* p) {
  double_pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The same from storage known to be 16-byte aligned (rows allocated by
// operator new[], whose default alignment is 16 here, at even offsets): lets
// the compiler take the pair straight into the arithmetic.
using aligned_double_pair = double __attribute__((vector_size(16), may_alias));
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "rows of pairs need 16-byte aligned allocations");
inline double_pair load_aligned(const double* p) { return *reinterpret_cast<const aligned_double_pair*>(p); }

inline double_pair both(double x) { return double_pair{x, x}; }

}  // namespace csamt::transform
