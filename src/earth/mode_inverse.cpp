// Pivot checks and constants of the closed-form mode inverses.

#include "earth/mode_inverse.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "csamt1d/errors.hpp"
#include "linalg/complex_division.hpp"

namespace csamt {
namespace {

double peak(const cplx& z) { return std::max(std::fabs(z.real()), std::fabs(z.imag())); }

// |num| < tol |den|, decided on the larger parts where these settle it
// (peak <= |z| <= sqrt 2 peak) and on the moduli otherwise.  A zero num is
// always below; a NaN is never (it is left to the range checks downstream).
bool below(const cplx& num, const cplx& den, double tol) {
  const double pn = peak(num);
  const double pd = peak(den);
  if (pn >= 1.5 * tol * pd) return false;
  if (1.5 * pn < tol * pd) return true;
  return std::abs(num) < tol * std::abs(den);
}

[[noreturn]] void singular(const char* what) {
  throw csamt1d::SingularMatrixError(std::string("closed-form mode inverse: ") + what +
                                     " of modulus below 1e-15 (numerically singular mode matrix)");
}

}  // namespace

ModeSolver::ModeSolver(cplx u0, cplx k0_squared, const WavenumberPair& k)
    : air_(true), kx_(k.kx), ky_(k.ky), kappa2_(pair::of(k0_squared)) {
  if (below(u0, cplx(1.0, 0.0), closed_form_pivot_tolerance)) singular("air's vertical wavenumber u0");
  inv_u_ = pair::of(division::reciprocal(u0));
  inv_v_ = inv_u_;
  neg_g_ = P{0.0, 0.0};
  b_ = e_ = f_ = P{0.0, 0.0};
}

ModeSolver ModeSolver::air(cplx u0, cplx k0_squared, const WavenumberPair& k) {
  return ModeSolver(u0, k0_squared, k);
}

ModeSolver::ModeSolver(const ModeMatrices& mm, const WavenumberPair& k)
    : air_(mm.air), kx_(k.kx), ky_(k.ky), kappa2_(pair::of(mm.kappa2)) {
  const double tol = closed_form_pivot_tolerance;
  if (air_) {
    *this = ModeSolver(mm.gamma_u, mm.kappa2, k);
    return;
  }
  // Determinant u/ks of the block that couples the u-modes to the divergence
  // row, and the v-mode's pivot v.
  if (below(mm.gamma_u, mm.kappa2, tol)) singular("layer pivot u/ks");
  if (below(mm.gamma_v, cplx(1.0, 0.0), tol)) singular("layer pivot v");
  inv_u_ = pair::of(division::reciprocal(mm.gamma_u));
  inv_v_ = pair::of(division::reciprocal(mm.gamma_v));
  neg_g_ = -mul(kappa2_, pair::of(mm.inv_ky2ks));
  b_ = pair::of(mm.y_modes(3, 2));
  e_ = pair::of(mm.x_modes(2, 1));
  f_ = pair::of(mm.x_modes(6, 1));
}

CMat<4> ModeSolver::y_inverse() const {
  CMat<4> id;
  for (int i = 1; i <= 4; ++i) id(i, i) = 1.0;
  return y_amplitudes(id);
}

CMat<6> ModeSolver::x_inverse() const {
  CMat<6> id;
  for (int i = 1; i <= 6; ++i) id(i, i) = 1.0;
  return x_amplitudes(id);
}

}  // namespace csamt
