// Surface coefficients of the layered earth at one wavenumber pair.  The
// basement carries only its downward-decaying modes; those modes are carried
// up through the layers to the surface, where the incident amplitude in the
// air is prescribed and the reflected amplitudes are solved for.
//
// Carrying the modes up.  Each system (6 x 6 for the x-dipole, 4 x 4 for the
// y-dipole, half size H) needs only the H-dimensional space of field vectors
// that the basement's decaying modes produce: W, an N x H matrix whose columns
// span it.  Across layer m, with mode matrix t and factors cinv (e^(+gamma h)
// for the first H columns, e^(-gamma h) for the last H):
//   M = t^-1 W                       amplitudes of the layer's modes at its bottom
//   W' = t diag(cinv) M              the same field vectors at its top
// The plain product t diag(cinv) t^-1 ... grows the columns by factors up to
// e^100 that differ between the u- and v-modes of an anisotropic layer, and
// after a few e-folds of difference the columns of W' are parallel to working
// precision: the weaker mode's information is lost and the coefficients come
// out wrong by orders of magnitude (a thick conductive anisotropic layer
// already does it).  Since the coefficients depend only on the span of W, W'
// is taken as t diag(cinv) M (diag(e^(+gamma h)) M_top)^-1, that is
//   W' = t [ I ; R ],   R = diag(e^(-gamma h)) (M_bot M_top^-1) diag(e^(-gamma h)),
// the downward-to-upward reflection matrix of the stack below, referred to the
// top of the layer.  Only decaying exponentials appear, everything stays in
// range, and a thick layer simply makes R negligible.
//
// At the surface, the first H columns of t_air^-1 W are what the boundary
// solves need; the last row of W is the divergence component (div A)/kappa^2
// of the field vector seen from the earth side, which carries none of the
// cancellation that the air-side values show at low frequency.

#include "earth/surface_coefficients.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <ostream>

#include "earth/mode_inverse.hpp"
#include "earth/mode_matrices.hpp"
#include "linalg/complex_division.hpp"
#include "linalg/complex_pair.hpp"
#include "linalg/lu_factorisation.hpp"
#include "linalg/gauss_jordan_inverse.hpp"
#include "linalg/small_solve.hpp"

namespace csamt {

namespace {

// Largest component of z, a cheap stand-in for its modulus.
double peak(cplx z) { return std::max(std::fabs(z.real()), std::fabs(z.imag())); }

// std::ilogb(x) for x != 0: read from the exponent field when x is normal
// (unbiased exponent), else from std::ilogb itself.
inline int binary_exponent(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int field = static_cast<int>((bits >> 52) & 0x7ffU);
  if (field != 0 && field != 0x7ff) return field - 1023;
  return std::ilogb(x);
}

bool is_zero(const cplx& z) { return z.real() == 0.0 && z.imag() == 0.0; }

// a b on (re, im) pairs: the complex product's rounding for finite values,
// without its recovery of infinite products from NaN (nothing finite here
// produces one; a non-finite value is reported downstream either way).
inline cplx mul(const cplx& a, const cplx& b) {
  const pair::Pair bv = pair::of(b);
  return pair::to_cplx(pair::times(pair::of(a), bv, pair::turned(bv)));
}

// a w for an N x N matrix a and an N x H matrix w, each element summed over k
// in ascending order from (0, 0).  A term whose factor from a is exactly zero
// is skipped: it is a signed zero, and a sum that starts from +0 is never -0,
// so adding it changes nothing.  The mode matrices and their inverses are
// sparse, the air's most of all.
template <int N, int H>
CMat<N, H> product_with_columns(const CMat<N>& a, const CMat<N, H>& w) {
  CMat<N, H> out;
  for (int i = 1; i <= N; ++i) {
    pair::Pair acc[H] = {};
    for (int k = 1; k <= N; ++k) {
      const cplx f = a(i, k);
      if (is_zero(f)) continue;
      const pair::Pair fv = pair::of(f);
      const pair::Pair fn = pair::turned(fv);
      for (int j = 1; j <= H; ++j) acc[j - 1] = acc[j - 1] + pair::times(pair::of(w(k, j)), fv, fn);
    }
    for (int j = 1; j <= H; ++j) out(i, j) = pair::to_cplx(acc[j - 1]);
  }
  return out;
}

// One layer up: W := t [I ; R] with R as above, from the amplitudes m = t^-1 W
// of the layer's modes at its bottom; R from the H x H solve M_top^T X^T = M_bot^T.
// The solves for R's rows, x^T M_top = (row of M_bot): by lu_factor/lu_solve
// (legacy grid: the grid's numbers to the bit), or by the fixed-order solve of
// all rows at once (standard), which falls back to lu_factor where that one
// would report a zero row or pivot.
template <EarthSolve Solve, int H>
CMat<H> reflection_rows(const CMat<2 * H, H>& m, std::ostream* messages) {
  CMat<H> mtop_t;  // M_top transposed
  for (int i = 1; i <= H; ++i)
    for (int j = 1; j <= H; ++j) mtop_t(i, j) = m(j, i);
  CMat<H> xs;  // column `row` holds the solution x for that row of M_bot
  if constexpr (Solve == EarthSolve::standard) {
    CMat<H> mbot_t;
    for (int i = 1; i <= H; ++i)
      for (int j = 1; j <= H; ++j) mbot_t(i, j) = m(H + j, i);
    if (small::solve(mtop_t, mbot_t, xs)) return xs;
  }
  const LuFactors<H> lu = lu_factor(mtop_t, messages);
  for (int row = 1; row <= H; ++row) {
    CVec<H> rhs;
    for (int j = 1; j <= H; ++j) rhs(j) = m(H + row, j);
    const CVec<H> x = lu_solve(lu, rhs);
    for (int j = 1; j <= H; ++j) xs(j, row) = x(j);
  }
  return xs;
}

template <EarthSolve Solve, int N>
void climb(CMat<N, N / 2>& w, const CMat<N>& t, const CMat<N, N / 2>& m, const CVec<N>& cinv,
           std::ostream* messages) {
  constexpr int H = N / 2;
  const CMat<H> xs = reflection_rows<Solve, H>(m, messages);

  // Binary exponents of the sizes that decide whether an entry of R can still
  // be seen in W' = t [I ; R]: the attenuation factors and the largest
  // components of the mode columns.  Column c + H of a layer's mode matrix is
  // column c with some elements negated exactly (gamma -> -gamma), so the two
  // share their largest component and only the first H are scanned.
  int e_att[H];
  int e_col[H] = {};
  for (int k = 1; k <= H; ++k) e_att[k - 1] = binary_exponent(peak(cinv(H + k)));
  // Legacy grid: the sizes of the mode columns, for the drop below.
  if constexpr (Solve == EarthSolve::legacy_grid) {
    for (int c = 1; c <= H; ++c) {
      double p = 0.0;
      for (int i = 1; i <= N; ++i) p = std::max(p, peak(t(i, c)));
      e_col[c - 1] = binary_exponent(p);
    }
  }

  CMat<H> r;
  for (int row = 1; row <= H; ++row) {
    CVec<H> x;
    for (int j = 1; j <= H; ++j) x(j) = xs(j, row);
    for (int j = 1; j <= H; ++j) {
      // The reflection from below the layer, attenuated twice across it, adds
      // R(row, j) t(i, H + row) to row i of column j of W', and
      // |t(i, H + row)| = |t(i, row)| is at most the size of row i among the
      // layer's modes: with |R(row, j)| below about 2^-60 the term is below
      // 2^-60 of every row it lands in, lost in rounding, and dropping it
      // keeps such doubly attenuated values from compounding layer by layer
      // down to underflow.  Standard: that bound, 2^e ~ |R(row, j)|.  Legacy grid: the term against column j's largest
      // element, which drops what the small rows carry where the rows differ
      // by |ky / ks| ~ 1e13 (the divergence row of a resistive layer at low
      // frequency): under a 1e-6 S/m lamda 1/5 cover on 1 S/m at 0.1 mHz its
      // H kernels at k = 0.03 1/m are off by 3e-7.
      const double px = peak(x(j));
      if (px == 0.0) {
        r(row, j) = cplx(0.0, 0.0);
        continue;
      }
      int e = e_att[row - 1] + binary_exponent(px) + e_att[j - 1];
      if constexpr (Solve == EarthSolve::legacy_grid) e += e_col[row - 1] - e_col[j - 1];
      r(row, j) = e < -60 ? cplx(0.0, 0.0) : mul(mul(cinv(H + row), x(j)), cinv(H + j));
    }
  }

  for (int i = 1; i <= N; ++i) {
    pair::Pair acc[H];
    for (int j = 1; j <= H; ++j) acc[j - 1] = pair::of(t(i, j));
    for (int k = 1; k <= H; ++k) {
      // A zero factor adds only a signed zero: skipped (at most the sign of a
      // zero element of W' could differ, which nothing downstream reads).
      const cplx f = t(i, H + k);
      if (is_zero(f)) continue;
      const pair::Pair fv = pair::of(f);
      const pair::Pair fn = pair::turned(fv);
      for (int j = 1; j <= H; ++j) acc[j - 1] = acc[j - 1] + pair::times(pair::of(r(k, j)), fv, fn);
    }
    for (int j = 1; j <= H; ++j) w(i, j) = pair::to_cplx(acc[j - 1]);
  }
}

// t^-1 of the mode matrices of one medium, applied to the columns of W.
// Legacy grid: the Gauss-Jordan inverses, formed at construction, then the
// products; standard: the closed forms of ModeSolver.
template <EarthSolve Solve>
class Inverse;

template <>
class Inverse<EarthSolve::legacy_grid> {
 public:
  Inverse(const ModeMatrices& mm, const WavenumberPair&)
      : y_(gauss_jordan_inverse(mm.y_modes)), x_(gauss_jordan_inverse(mm.x_modes)) {}
  static Inverse air(const Earth& earth, const WavenumberPair& k, cplx) {
    return Inverse(air_mode_matrices(earth, k), k);
  }
  CMat<4, 2> y_amplitudes(const CMat<4, 2>& w) const { return product_with_columns(y_, w); }
  CMat<6, 3> x_amplitudes(const CMat<6, 3>& w) const { return product_with_columns(x_, w); }

 private:
  CMat<4> y_;
  CMat<6> x_;
};

template <>
class Inverse<EarthSolve::standard> {
 public:
  Inverse(const ModeMatrices& mm, const WavenumberPair& k) : s_(mm, k) {}
  explicit Inverse(const ModeSolver& s) : s_(s) {}
  static Inverse air(const Earth& earth, const WavenumberPair& k, cplx u0) {
    return Inverse(ModeSolver::air(u0, earth.k0_squared(), k));
  }
  CMat<4, 2> y_amplitudes(const CMat<4, 2>& w) const { return s_.y_amplitudes(w); }
  CMat<6, 3> x_amplitudes(const CMat<6, 3>& w) const { return s_.x_amplitudes(w); }

 private:
  ModeSolver s_;
};

}  // namespace

int basement_layer(const Earth& earth, const WavenumberPair& k, EarthSolve solve) {
  const int layers = earth.layer_count();
  if (solve == EarthSolve::legacy_grid) {
    double zbottm = 0.0;
    for (int i = 0; i < layers - 1; ++i) {
      zbottm = zbottm + earth.layer(i).thickness;
      if (k.kr * zbottm > 12.0) return i;
    }
    return layers - 1;
  }
  double decay = 0.0;
  for (int i = 0; i < layers - 1; ++i) {
    const Layer& l = earth.layer(i);
    // Slowest vertical rate of the layer's modes in any direction: kr, or the
    // galvanic mode's kr / lamda along ky where lamda > 1.
    const double rate = l.anisotropy > 1.0 ? k.kr / l.anisotropy : k.kr;
    decay += rate * l.thickness;
    if (decay > 12.0) return i;
  }
  return layers - 1;
}

namespace {

// `air_u0`: the air's vertical wavenumber when the caller has it (standard
// solve only), else null and formed here from kr^2 - k0^2.
template <EarthSolve Solve>
SurfaceCoefficients coefficients(const Earth& earth, const WavenumberPair& k, std::ostream* messages,
                                 const cplx* air_u0) {
  SurfaceCoefficients out;
  const int basement_index = basement_layer(earth, k, Solve);

  // Air.
  const cplx u0 = air_u0 != nullptr ? *air_u0 : air_vertical_wavenumber(k.kr2, earth.k0_squared());
  const Inverse<Solve> air_inverse = Inverse<Solve>::air(earth, k, u0);

  // Basement: its decaying modes at its top.
  const ModeMatrices basement = layer_mode_matrices(earth, k, basement_index, false);
  const CMat<4>& t = basement.y_modes;
  const CMat<6>& x_t = basement.x_modes;
  CMat<4, 2> w;
  CMat<6, 3> x_w;
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 4; ++i) w(i, j) = t(i, j);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 6; ++i) x_w(i, j) = x_t(i, j);

  // The layers above the basement, from the bottom up.
  for (int i = basement_index - 1; i >= 0; --i) {
    const ModeMatrices layer = layer_mode_matrices(earth, k, i, true);
    const Inverse<Solve> inverse(layer, k);
    climb<Solve>(w, layer.y_modes, inverse.y_amplitudes(w), layer.y_factors, messages);
    climb<Solve>(x_w, layer.x_modes, inverse.x_amplitudes(x_w), layer.x_factors, messages);
  }

  // Air-mode amplitudes of the basement's modes at the surface.
  const CMat<4, 2> tfin = air_inverse.y_amplitudes(w);
  const CMat<6, 3> x_tfin = air_inverse.x_amplitudes(x_w);

  // Incident amplitude, the same for both dipoles.
  const cplx ayp = division::divide(cplx(0.5, 0.0), u0);
  const cplx axp = ayp;
  out.ap = ayp;

  // y-dipole: basement amplitudes b such that the air's incident amplitudes
  // come out as (ayp, 0); Cramer's rule on the upper 2 x 2 block.
  cplx b[2];
  const cplx wcons = mul(tfin(1, 1), tfin(2, 2)) - mul(tfin(1, 2), tfin(2, 1));
  b[0] = division::divide(mul(ayp, tfin(2, 2)), wcons);
  b[1] = -division::divide(mul(ayp, tfin(2, 1)), wcons);
  out.y_ayn = mul(tfin(3, 1), b[0]) + mul(tfin(3, 2), b[1]);
  out.y_azn = mul(tfin(4, 1), b[0]) + mul(tfin(4, 2), b[1]);
  out.y_div = mul(w(4, 1), b[0]) + mul(w(4, 2), b[1]);

  // x-dipole: basement amplitudes am such that the air's incident amplitudes
  // come out as (axp, 0, 0).
  CMat<3> x_tsub;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) x_tsub(i, j) = x_tfin(i, j);
  CVec<3> ap0x;
  ap0x(1) = axp;
  ap0x(2) = 0.0;
  ap0x(3) = 0.0;
  // On an earth out of the range of the arithmetic (a half-space with sigma_y
  // ~ 1e-146 S/m at 0.1 mHz) the multipliers of this elimination underflow in
  // the division, and that is how such an earth is reported as out of range:
  // the standard solve forms them by the same division.
  CVec<3> am;
  bool solved = false;
  if constexpr (Solve == EarthSolve::standard) {
    CMat<3, 1> rhs;
    CMat<3, 1> sol;
    for (int i = 1; i <= 3; ++i) rhs(i, 1) = ap0x(i);
    solved = small::solve<3, 1, true>(x_tsub, rhs, sol);
    for (int i = 1; i <= 3; ++i) am(i) = sol(i, 1);
  }
  if (!solved) am = lu_solve(lu_factor(x_tsub, messages), ap0x);

  cplx reflected[3];
  for (int i = 1; i <= 3; ++i) {
    cplx acc(0.0, 0.0);
    for (int j = 1; j <= 3; ++j) acc = acc + mul(x_tfin(i + 3, j), am(j));
    reflected[i - 1] = acc;
  }
  out.x_axn = reflected[0];
  out.x_ayn = reflected[1];
  out.x_azn = reflected[2];

  cplx div(0.0, 0.0);
  for (int j = 1; j <= 3; ++j) div = div + mul(x_w(6, j), am(j));
  out.x_div = div;
  return out;
}

}  // namespace

SurfaceCoefficients surface_coefficients(const Earth& earth, const WavenumberPair& k, std::ostream* messages,
                                         EarthSolve solve) {
  if (solve == EarthSolve::legacy_grid) return coefficients<EarthSolve::legacy_grid>(earth, k, messages, nullptr);
  return coefficients<EarthSolve::standard>(earth, k, messages, nullptr);
}

SurfaceCoefficients surface_coefficients(const Earth& earth, const WavenumberPair& k, cplx u0,
                                         std::ostream* messages) {
  return coefficients<EarthSolve::standard>(earth, k, messages, &u0);
}

}  // namespace csamt
