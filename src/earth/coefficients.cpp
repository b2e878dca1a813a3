// Surface coefficients of the layered earth at one wavenumber pair: the mode
// matrices are chained from the air through the layers to a basement, and the
// boundary conditions (incident amplitude prescribed in the air, only decaying
// modes in the basement) are solved for the reflected amplitudes.

#include "earth/coefficients.hpp"

#include <algorithm>
#include <cmath>

#include "earth/propagator.hpp"
#include "linalg/lu.hpp"
#include "linalg/minv.hpp"

namespace csamt {

void mulmat(const cplx* first, const cplx* second, cplx* product, int n) {
  if (n <= 0) return;
  // Each product(i, j) is its own accumulator, summed over isum in ascending
  // order from (0, 0); a column of accumulators is carried at once so that the
  // independent sums overlap.  The rounding is that of the plain i, j, isum loop.
  constexpr int max_n = 30;
  if (n > max_n) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double re = 0.0, im = 0.0;
        for (int isum = 0; isum < n; ++isum) {
          const cplx f = first[i + n * isum];
          const cplx s = second[isum + n * j];
          re = re + (f.real() * s.real() - f.imag() * s.imag());
          im = im + (f.real() * s.imag() + f.imag() * s.real());
        }
        product[i + n * j] = cplx(re, im);
      }
    return;
  }
  double sre[max_n];
  double sim[max_n];
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      sre[i] = 0.0;
      sim[i] = 0.0;
    }
    for (int isum = 0; isum < n; ++isum) {
      const cplx s = second[isum + n * j];
      for (int i = 0; i < n; ++i) {
        const cplx f = first[i + n * isum];
        sre[i] = sre[i] + (f.real() * s.real() - f.imag() * s.imag());
        sim[i] = sim[i] + (f.real() * s.imag() + f.imag() * s.real());
      }
    }
    for (int i = 0; i < n; ++i) product[i + n * j] = cplx(sre[i], sim[i]);
  }
}

namespace {

// r := r^T * a for a row vector r and an N x N matrix a.
template <int N>
void row_times(CVec<N>& r, const CMat<N>& a) {
  CVec<N> out;
  for (int j = 1; j <= N; ++j) {
    cplx acc(0.0, 0.0);
    for (int i = 1; i <= N; ++i) acc = acc + r(i) * a(i, j);
    out(j) = acc;
  }
  r = out;
}

// r := r^T * diag(c).
template <int N>
void row_scale(CVec<N>& r, const CVec<N>& c) {
  for (int j = 1; j <= N; ++j) r(j) = r(j) * c(j);
}

// The running product of a system grows by up to e^100 per layer (the
// decaying modes carried upward), so a deep stack of thick conductive layers
// overflows it long before the boundary solve.  Both boundary solves and the
// divergence row are homogeneous of degree zero in a common factor of the
// running product and its divergence row, so dividing both by the same power
// of two changes no output bit; it is done once the product's largest
// component exceeds 2^100, bringing it back to [1, 2).
template <int N>
void keep_in_range(CMat<N>& fin, CVec<N>& row) {
  double peak = 0.0;
  for (const cplx& z : fin.a) peak = std::max({peak, std::fabs(z.real()), std::fabs(z.imag())});
  if (peak < 0x1p+101) return;
  const double down = std::ldexp(1.0, -std::ilogb(peak));
  for (cplx& z : fin.a) z = cplx(z.real() * down, z.imag() * down);
  for (cplx& z : row.a) z = cplx(z.real() * down, z.imag() * down);
}

}  // namespace

void coeffi(Records& rec, Coefficients& out) {
  const LayerModel& model = rec.model;
  const double kr = rec.blockk.kr;

  // Depth of the layering followed at this wavenumber: below 12/kr the modes
  // have decayed by e^-12 or more at the surface, so the first layer whose
  // bottom lies deeper becomes the basement.  The last layer's thickness is
  // never read.
  int mlayer = model.mcap;
  if (model.mcap > 1) {
    double zbottm = 0.0;
    for (int i = 1; i <= model.mcap - 1; ++i) {
      zbottm = zbottm + model.thickness(i);
      if (kr * zbottm > 12.0) {
        mlayer = i;
        break;
      }
    }
  }

  CMat<4> t, tinv, tfin, work;
  CVec<4> cinv;
  CMat<6> x_t, x_tinv, x_tfin, x_work;
  CVec<6> x_cinv;
  cplx de;

  // Air: the running products start from the inverse air matrices.
  yproma(rec, t, cinv, x_t, x_cinv, 0, 0);
  minv(t.data(), tfin.data(), 4, de);
  minv(x_t.data(), x_tfin.data(), 6, de);

  // Last rows of the chain below the air, e_last^T * P_1 * ... : the divergence
  // component of the field vector at the surface seen from the earth side,
  // where it carries no cancellation.
  CVec<4> r4;
  CVec<6> r6;
  r4(4) = 1.0;
  r6(6) = 1.0;

  // Layers 1 .. mlayer-1: multiply on the right by the layer map
  // P_m = t diag(cinv) t^-1 (field vector at the bottom -> at the top).
  for (int m = 1; m <= mlayer - 1; ++m) {
    yproma(rec, t, cinv, x_t, x_cinv, m, 1);
    minv(t.data(), tinv.data(), 4, de);
    minv(x_t.data(), x_tinv.data(), 6, de);
    mulmat(tfin.data(), t.data(), work.data(), 4);
    mulmat(x_tfin.data(), x_t.data(), x_work.data(), 6);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) work(i, j) = work(i, j) * cinv(j);
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) x_work(i, j) = x_work(i, j) * x_cinv(j);
    mulmat(work.data(), tinv.data(), tfin.data(), 4);
    mulmat(x_work.data(), x_tinv.data(), x_tfin.data(), 6);

    row_times(r4, t);
    row_scale(r4, cinv);
    row_times(r4, tinv);
    row_times(r6, x_t);
    row_scale(r6, x_cinv);
    row_times(r6, x_tinv);

    keep_in_range(tfin, r4);
    keep_in_range(x_tfin, r6);
  }

  // Basement: its modes at its top.
  yproma(rec, t, cinv, x_t, x_cinv, mlayer, 0);
  mulmat(tfin.data(), t.data(), work.data(), 4);
  mulmat(x_tfin.data(), x_t.data(), x_work.data(), 6);
  tfin = work;
  x_tfin = x_work;
  row_times(r4, t);
  row_times(r6, x_t);

  // Incident amplitude, the same for both dipoles.
  const cplx u0 = air_vertical_wavenumber(rec.blockk.kr2, rec.k0s[0]);
  const cplx ayp = cplx(0.5, 0.0) / u0;
  const cplx axp = ayp;
  out.ap = ayp;

  // y-dipole: two decaying basement modes b, air incident amplitudes (ayp, 0).
  cplx b[2];
  const cplx wcons = tfin(1, 1) * tfin(2, 2) - tfin(1, 2) * tfin(2, 1);
  b[0] = (ayp * tfin(2, 2)) / wcons;
  b[1] = -((ayp * tfin(2, 1)) / wcons);
  out.y_ayn = tfin(3, 1) * b[0] + tfin(3, 2) * b[1];
  out.y_azn = tfin(4, 1) * b[0] + tfin(4, 2) * b[1];
  out.y_div = r4(1) * b[0] + r4(2) * b[1];

  // x-dipole: three decaying basement modes am, air incident (axp, 0, 0).
  CMat<3> x_tsub;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) x_tsub(i, j) = x_tfin(i, j);
  CVec<3> ap0x;
  ap0x(1) = axp;
  ap0x(2) = 0.0;
  ap0x(3) = 0.0;
  CVec<3> am;
  decomp(rec.lu, 3, x_tsub.data(), message_stream(rec));
  solve(rec.lu, 3, ap0x.data(), am.data());

  cplx reflected[3];
  for (int i = 1; i <= 3; ++i) {
    cplx acc(0.0, 0.0);
    for (int j = 1; j <= 3; ++j) acc = acc + x_tfin(i + 3, j) * am(j);
    reflected[i - 1] = acc;
  }
  out.x_axn = reflected[0];
  out.x_ayn = reflected[1];
  out.x_azn = reflected[2];

  cplx div(0.0, 0.0);
  for (int j = 1; j <= 3; ++j) div = div + r6(j) * am(j);
  out.x_div = div;
}

}  // namespace csamt
