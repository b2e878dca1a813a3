// Surface response of an isotropic layered earth to the TE and TM parts of a
// horizontal electric dipole, as the kernels of the Hankel transforms.
//
// Conventions: time dependence exp(-i omega t), z down, quasi-static layers
// (k_n^2 = i omega mu0 sigma_n, u_n = sqrt(k^2 - k_n^2), Re u_n > 0); the air
// has y0 = -i omega eps0 and u0 = sqrt(k^2 - k0^2) on the radiating branch
// (Re u0 >= 0, Im u0 <= 0), k0^2 = omega^2 mu0 eps0.
//
// A horizontal current sheet J at the surface splits into the part along the
// horizontal wavevector (TM: E_k, H_t, E_z) and the part across it (TE: E_t,
// H_k, H_z).  Each is a transmission line in z: TE with characteristic
// admittance u/(-i omega mu0), TM with admittance sigma/u (y0/u0 in the air).
// With the earth's input admittances at the surface, the air-side fields are
//   E_t = -J_t G_te,   G_te = -i omega mu0 / (u0 + u^),      u^ = TE input u
//   E_k = -J_k G_tm,   G_tm = Z^ u0 / (u0 + y0 Z^),          Z^ = TM input impedance
//   H_k = -J_t Q1,     Q1 = u0 / (u0 + u^)
//   H_t =  J_k Q2,     Q2 = y0 Z^ / (u0 + y0 Z^)
//   H_z = i k J_t / (u0 + u^).
// The layers enter by the impedance recursion carried from the basement up,
//   X_n = X_c (1 - rho) / (1 + rho),   rho = Gamma exp(-2 u_n h_n),
//   Gamma = (X_c - X_{n+1}) / (X_c + X_{n+1}),
// X_c = u_n (TE) or u_n/sigma_n (TM): only decaying exponentials appear, and
// one below e^-50 is dropped, so thick conductive stacks stay in range.
//
// The kernels here are what is left after the parts that do not decay at large
// k are taken out (they are transformed in closed form):
//   G_tm -> k / (sigma_1 + y0)   (the static field of the top layer against the air)
//           + S(k) - k/sigma_1   (when the top layer is the more resistive: the static
//                                 kernel of the top two layers by its first N images)
//   Q1   -> 1/2,   Q2 -> y0 / (sigma_1 + y0),   k^2 / (u0 + u^) -> k / 2,
// and the differences are formed without cancellation (k - u = k_n^2/(k + u)).
#pragma once

#include <vector>

#include "common/complex.hpp"
#include "common/constants.hpp"

namespace csamt::hankel {

// The remainders: the Hankel transforms read J0 of k times each of the first
// four and J1 of all five.
struct Kernels {
  cplx gte;  // G_te
  cplx gtm;  // G_tm - k / (sigma_1 + y0) - (S(k) - k / sigma_1)
  cplx q1;   // Q1 - 1/2
  cplx q2;   // Q2 - y0 / (sigma_1 + y0)
  cplx hz;   // k (k / (u0 + u^) - 1/2)
};

// An isotropic layered earth at one frequency.  sigma[n] in S/m, thickness[n]
// in m for the layers above the basement (thickness.size() == sigma.size() - 1).
class LayeredEarth {
 public:
  LayeredEarth(std::vector<double> sigma, std::vector<double> thickness, double freq);

  double omega() const { return omega_; }
  double k0() const { return k0_; }
  double sigma1() const { return sigma_.front(); }
  cplx y0() const { return y0_; }

  // Under a resistive top layer the kernel is far below k / sigma_1 at the
  // wavenumbers that make the fields of distant receivers, and changes on the
  // scale 1/h_1 where the filter weights of those receivers are small: k /
  // sigma_1 alone would leave a remainder whose transform cancels against the
  // closed form by orders of magnitude.  There the static kernel of the top two
  // layers (the second taken as a half-space) is subtracted as well, by its
  // images,
  //   S(k) = (k/sigma_1) [1 + 2 sum_{n=1..N} (-Gamma)^n exp(-2 n h_1 k)],
  //   Gamma = (sigma_2 - sigma_1)/(sigma_2 + sigma_1),
  // with N = min(5000, the count for Gamma^N < 1e-17); what is left has its
  // features below k ~ 1/(2 N h_1), where the filters are at their best.
  // Returns the transforms of S - k/sigma_1 at offset r, with the 1/(2 pi):
  //   i0 = int k (S - k/sigma_1) J0 dk / (2 pi),  i1 = int (S - k/sigma_1) J1 dk / (2 pi),
  // both zero when no images are used.
  void image_transforms(double r, double& i0, double& i1) const;
  int image_count() const { return images_; }

  // The air's vertical wavenumber on the radiating branch.
  cplx air_u0(double k) const;

  // Kernels at the horizontal wavenumber k > 0 with the air's vertical
  // wavenumber u0 (air_u0(k), or formed without cancellation near k0 by the
  // caller).
  Kernels kernels(double k, cplx u0) const;

  // The TM input impedance Z^ of the earth at k.
  cplx tm_impedance(double k) const;

 private:
  std::vector<double> sigma_;
  std::vector<double> thickness_;
  std::vector<cplx> ksq_;  // i omega mu0 sigma_n
  double omega_;
  double k0sq_;
  double k0_;
  cplx y0_;
  cplx zeta_;  // -i omega mu0
  double gamma_ = 0.0;  // static TM reflection of the top layer's base
  int images_ = 0;
};

}  // namespace csamt::hankel
