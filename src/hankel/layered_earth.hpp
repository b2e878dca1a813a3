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
//   G_tm -> k^2 V^ + k (1/(sigma_1 + y0) - 1/sigma_1)   (the static field of the
//           top layer and its images, transform/static_part.hpp, isotropic:
//           k^2 V^ = (k/sigma_1) (1 - E)/(1 - r E), E = exp(-2 h_1 k); and the
//           air's share of the surface admittance)
// and the differences are formed without cancellation (k - u = k_n^2/(k + u)).
#pragma once

#include <span>
#include <vector>

#include "common/complex.hpp"
#include "common/constants.hpp"
#include "csamt1d/csamt1d.hpp"
#include "transform/static_part.hpp"

namespace csamt::hankel {

// The remainders: the Hankel transforms read J0 of k times each of the first
// four and J1 of all five.
struct Kernels {
  cplx gte;  // G_te
  cplx gtm;  // G_tm - k^2 V^ - k (1/(sigma_1 + y0) - 1/sigma_1)
  cplx q1;   // Q1 - 1/2
  cplx q2;   // Q2 - y0 / (sigma_1 + y0)
  cplx hz;   // k (k / (u0 + u^) - 1/2)
};

// An isotropic layered earth at one frequency: the layers top first, the
// basement last (sigma in S/m, thickness in m above the basement; anisotropy
// is not read: the caller has checked that every layer is isotropic).
class LayeredEarth {
 public:
  LayeredEarth(std::span<const csamt1d::Layer> layers, double freq);
  // The same from the conductivities and the thicknesses above the basement
  // (thickness.size() == sigma.size() - 1).
  LayeredEarth(const std::vector<double>& sigma, const std::vector<double>& thickness, double freq);

  double omega() const { return omega_; }
  double k0() const { return k0_; }
  double sigma1() const { return sigma_.front(); }
  cplx y0() const { return y0_; }

  // The transforms of the static TM kernel taken out of G_tm at offset r,
  // with the 1/(2 pi):
  //   i0 = int k K J0(k r) dk / (2 pi),  i1 = int K J1(k r) dk / (2 pi),
  //   K = k^2 V^ + k (1/(sigma_1 + y0) - 1/sigma_1),
  // V^ by its images (transform::static_image_sum), each in closed form:
  //   int k^2 e^(-z k) J0(k r) dk = (2 z^2 - r^2)/(r^2 + z^2)^(5/2),
  //   int k e^(-z k) J1(k r) dk = r/(r^2 + z^2)^(3/2).
  // Under a resistive cover V^ follows the kernel to well below k / sigma_1
  // at the wavenumbers that make the fields of distant receivers, so the
  // remainder is small where the filters read it and its transform does not
  // cancel against the closed form by orders of magnitude.
  void static_transforms(double r, cplx& i0, cplx& i1) const;
  const transform::StaticCover& cover() const { return cover_; }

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
  transform::StaticCover cover_;
};

}  // namespace csamt::hankel
