// Closed-form inverses of the mode matrices of the air and of one anisotropic
// layer, applied to the columns of a matrix without forming the inverse.
//
// Every upgoing mode column of a layer is its downgoing partner with the sign
// of gamma (u or v) flipped in some rows.  Half the sum and half the
// difference of each pair (columns c and c + H) form a basis in which the
// system falls apart into blocks of 2 x 2 and 1 x 1 (and, for the x-dipole,
// two 3 x 3 blocks that are triangular up to that same 2 x 2).  With
//   a = i ky u/(ky^2 - ks), b = i ky u^2/(ky^2 - ks), c = i ky/ks,
//   d = u/(ky^2 - ks), e = -kx ky/(ky^2 - ks), f = -i kx/(ky^2 - ks)
// (the elements of mode_matrices), the one 2 x 2 block that couples the u-modes
// to the divergence row is [[1, a], [c, -d]], whose determinant
//   -d - a c = -u/(ky^2 - ks) (1 - ky^2/ks) = u/ks
// is formed in closed form: no cancellation between d and a c, whatever the
// size of ky^2 against ks.  The other pivots are 1, u and v.
//
// y-dipole system of a layer (rows r1..r4 of the field vector):
//   alpha1 = -ks/(ky^2 - ks) (r1 + i ky r4)   alpha4 = (ks r4 - i ky r1)/u
//   alpha2 = r2                               alpha3 = (r3 - b r2)/v
//   x1 = (alpha1 - alpha3)/2  x3 = (alpha1 + alpha3)/2
//   x2 = (alpha2 - alpha4)/2  x4 = (alpha2 + alpha4)/2
// x-dipole system of a layer (rows r1..r6), rho2 = r2 - e r1, rho6 = r6 - f r1:
//   beta_s1 = r1   beta_s2 = -ks/(ky^2 - ks) (rho2 + i ky rho6)   beta_d3 = (ks rho6 - i ky rho2)/u
//   beta_s3 = r3   beta_d1 = r4/u                               beta_d2 = (r5 - b r3 - e r4)/v
//   x1, x4 = (beta_s1 -+ beta_d1)/2   x2, x5 = (beta_s2 -+ beta_d2)/2   x3, x6 = (beta_s3 -+ beta_d3)/2
// Air (u0 its vertical wavenumber, k0^2 its squared wavenumber):
//   y: x1, x3 = (r1 -+ r3/u0)/2   x4 = (k0^2 r4 - i ky r1)/u0   x2 = r2 - x4
//   x: x1, x4 = (r1 -+ r4/u0)/2   x5 = r5/u0   x6 = (k0^2 r6 - i kx r1 - i ky x5)/u0
//      x2 = r2 - x5   x3 = r3 - x6
//
// Each is exact algebra on the elements of the rounded matrices: measured over
// anisotropic earths at 0.1 mHz..10 kHz and 1e-8..1e2 1/m, t t^-1 - I stays
// within 1.3 eps of the terms that meet in each element, and the inverse
// agrees with a pivoted Gauss-Jordan elimination of the same matrices to
// 3e-13 of each element's natural size.  It costs a fraction of one: two
// reciprocals per medium and about a dozen complex products per column.
#pragma once

#include "common/complex.hpp"
#include "earth/mode_matrices.hpp"
#include "linalg/complex_pair.hpp"

namespace csamt {

// The smallest modulus the closed form accepts for its pivots u0 (air), u/ks
// and v (layer): the absolute tolerance of the elimination's pivots, so that a
// matrix the elimination calls numerically singular (e.g. a layer of absurd
// conductivity, u/ks ~ 1/sqrt(ks) < 1e-15) is called singular here too.
inline constexpr double closed_form_pivot_tolerance = 1.0e-15;

// t^-1 of the mode matrices of one medium, in closed form.  Construction
// checks the pivots and throws csamt1d::SingularMatrixError when one is below
// the tolerance (or zero, where the inverse does not exist); the
// applications never fail.
class ModeSolver {
 public:
  ModeSolver(const ModeMatrices& mm, const WavenumberPair& k);
  // The air's, from its vertical wavenumber u0 and k0^2 alone: its mode
  // matrices need not be formed.
  static ModeSolver air(cplx u0, cplx k0_squared, const WavenumberPair& k);

  // t^-1 w for the 4 x K (y-dipole) or 6 x K (x-dipole) matrix w.
  template <int K>
  CMat<4, K> y_amplitudes(const CMat<4, K>& w) const {
    CMat<4, K> out;
    for (int j = 1; j <= K; ++j) y_column(&w(1, j), &out(1, j));
    return out;
  }
  template <int K>
  CMat<6, K> x_amplitudes(const CMat<6, K>& w) const {
    CMat<6, K> out;
    for (int j = 1; j <= K; ++j) x_column(&w(1, j), &out(1, j));
    return out;
  }

  // The full inverses (the applications to the identity), for checks.
  CMat<4> y_inverse() const;
  CMat<6> x_inverse() const;

 private:
  void y_column(const cplx* r, cplx* x) const { air_ ? y_air(r, x) : y_layer(r, x); }
  void x_column(const cplx* r, cplx* x) const { air_ ? x_air(r, x) : x_layer(r, x); }

  using P = pair::Pair;
  static P mul(P z, P w) { return pair::times(z, w, pair::turned(w)); }
  // (i k) z for real k.
  static P mul_i(double k, P z) { return P{-k * z[1], k * z[0]}; }

  void y_air(const cplx* r, cplx* x) const {
    const P r1 = pair::of(r[0]), r2 = pair::of(r[1]), r3 = pair::of(r[2]), r4 = pair::of(r[3]);
    const P s = mul(r3, inv_u_);
    const P x4 = mul(mul(r4, kappa2_) - mul_i(ky_, r1), inv_u_);
    x[0] = pair::to_cplx(0.5 * (r1 - s));
    x[1] = pair::to_cplx(r2 - x4);
    x[2] = pair::to_cplx(0.5 * (r1 + s));
    x[3] = pair::to_cplx(x4);
  }

  void x_air(const cplx* r, cplx* x) const {
    const P r1 = pair::of(r[0]), r2 = pair::of(r[1]), r3 = pair::of(r[2]);
    const P r4 = pair::of(r[3]), r5 = pair::of(r[4]), r6 = pair::of(r[5]);
    const P s = mul(r4, inv_u_);
    const P x5 = mul(r5, inv_u_);
    const P x6 = mul(mul(r6, kappa2_) - mul_i(kx_, r1) - mul_i(ky_, x5), inv_u_);
    x[0] = pair::to_cplx(0.5 * (r1 - s));
    x[1] = pair::to_cplx(r2 - x5);
    x[2] = pair::to_cplx(r3 - x6);
    x[3] = pair::to_cplx(0.5 * (r1 + s));
    x[4] = pair::to_cplx(x5);
    x[5] = pair::to_cplx(x6);
  }

  void y_layer(const cplx* r, cplx* x) const {
    const P r1 = pair::of(r[0]), r2 = pair::of(r[1]), r3 = pair::of(r[2]), r4 = pair::of(r[3]);
    const P a1 = mul(r1 + mul_i(ky_, r4), neg_g_);
    const P a4 = mul(mul(r4, kappa2_) - mul_i(ky_, r1), inv_u_);
    const P a3 = mul(r3 - mul(r2, b_), inv_v_);
    x[0] = pair::to_cplx(0.5 * (a1 - a3));
    x[1] = pair::to_cplx(0.5 * (r2 - a4));
    x[2] = pair::to_cplx(0.5 * (a1 + a3));
    x[3] = pair::to_cplx(0.5 * (r2 + a4));
  }

  void x_layer(const cplx* r, cplx* x) const {
    const P r1 = pair::of(r[0]), r2 = pair::of(r[1]), r3 = pair::of(r[2]);
    const P r4 = pair::of(r[3]), r5 = pair::of(r[4]), r6 = pair::of(r[5]);
    const P rho2 = r2 - mul(r1, e_);
    const P rho6 = r6 - mul(r1, f_);
    const P s2 = mul(rho2 + mul_i(ky_, rho6), neg_g_);
    const P d3 = mul(mul(rho6, kappa2_) - mul_i(ky_, rho2), inv_u_);
    const P d1 = mul(r4, inv_u_);
    const P d2 = mul(r5 - mul(r3, b_) - mul(r4, e_), inv_v_);
    x[0] = pair::to_cplx(0.5 * (r1 - d1));
    x[1] = pair::to_cplx(0.5 * (s2 - d2));
    x[2] = pair::to_cplx(0.5 * (r3 - d3));
    x[3] = pair::to_cplx(0.5 * (r1 + d1));
    x[4] = pair::to_cplx(0.5 * (s2 + d2));
    x[5] = pair::to_cplx(0.5 * (r3 + d3));
  }

  ModeSolver(cplx u0, cplx k0_squared, const WavenumberPair& k);

  bool air_;
  double kx_, ky_;
  P kappa2_;  // k0^2 (air) or ks (layer)
  P inv_u_;   // 1/u0 (air) or 1/u (layer)
  P inv_v_;   // 1/v (layer)
  P neg_g_;   // -ks/(ky^2 - ks) (layer)
  P b_, e_, f_;  // the elements b, e, f above (layer)
};

}  // namespace csamt
