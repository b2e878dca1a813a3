// The layered earth at one frequency, as an immutable value, and the
// wavenumber pair at which its response is sampled.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "common/complex.hpp"
#include "csamt1d/csamt1d.hpp"

namespace csamt {

// One layer: conductivity sigma (S/m) along x and z, sigma / anisotropy^2
// along y, thickness (m; not used for the basement).  The public type, read by
// every path of the core.
using Layer = csamt1d::Layer;
using csamt1d::max_layers;

// A horizontal wavenumber pair (1/m) with the squares and the radial
// wavenumber formed once: kx2 = kx kx, ky2 = ky ky, kr2 = kx2 + ky2,
// kr = sqrt(kr2).
struct WavenumberPair {
  double kx = 0.0;
  double ky = 0.0;
  double kx2 = 0.0;
  double ky2 = 0.0;
  double kr = 0.0;
  double kr2 = 0.0;
};

inline WavenumberPair wavenumber_pair(double kx, double ky) {
  WavenumberPair p;
  p.kx = kx;
  p.ky = ky;
  p.kx2 = kx * kx;
  p.ky2 = ky * ky;
  p.kr2 = p.kx2 + p.ky2;
  p.kr = std::sqrt(p.kr2);
  return p;
}

// The earth at one frequency: its layers, top first and the basement last
// (from a model the reader or the API has validated: 1..33 layers, positive
// finite values), each layer's squared wavenumber, the frequency, the air's
// k0^2 = omega^2 mu0 eps0 and k0, and the air term alpha0 = -i omega eps0 that
// divides the electric kernels.  Built once per frequency, read by every
// wavenumber sample; nothing in it changes after construction.
class Earth {
 public:
  // Copies the layers; the basement's thickness is stored as 0.  Throws
  // std::invalid_argument for a layer count outside 1..max_layers.
  Earth(std::span<const Layer> layers, double freq);

  int layer_count() const noexcept { return count_; }
  // Layer i, 0 <= i < layer_count(); layer_count() - 1 is the basement.
  const Layer& layer(int i) const noexcept { return layers_[static_cast<std::size_t>(i)]; }
  std::span<const Layer> layers() const noexcept { return {layers_.data(), static_cast<std::size_t>(count_)}; }
  // ks = i omega mu0 sigma of layer i (1/m^2; exp(-i omega t), quasi-static:
  // the displacement current of a layer is dropped), formed left to right as
  // (0, 8) pi pi 1e-7 f sigma.
  cplx layer_wavenumber_squared(int i) const noexcept { return ks_[static_cast<std::size_t>(i)]; }
  double frequency() const noexcept { return freq_; }
  // k0^2 = pi pi pi 1.6e-6 eps0 f f formed left to right (omega^2 mu0 eps0), 1/m^2.
  cplx k0_squared() const noexcept { return k0sq_; }
  // Principal square root of k0^2, 1/m.
  cplx k0() const noexcept { return k0_; }
  // -i omega eps0, formed as the complex products (pi, 0)(0, -2)(eps0, 0)(f, 0), S/m.
  cplx air_term() const noexcept { return air_term_; }

 private:
  int count_;
  std::array<Layer, static_cast<std::size_t>(max_layers)> layers_{};
  std::array<cplx, static_cast<std::size_t>(max_layers)> ks_{};
  double freq_;
  cplx k0sq_;
  cplx k0_;
  cplx air_term_;
};

}  // namespace csamt
