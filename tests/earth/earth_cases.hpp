// Small helpers shared by the earth tests: a model, a frequency and a
// wavenumber pair in one EarthSample, the pair formed the way the integration forms it.
#pragma once

#include <cmath>
#include <initializer_list>
#include <span>
#include <sstream>
#include <vector>

#include "common/complex.hpp"
#include "common/constants.hpp"
#include "earth/surface_coefficients.hpp"
#include "earth/earth.hpp"
#include "earth/mode_matrices.hpp"

namespace csamt::earth_test {

// What one evaluation of the earth is built from.
struct EarthSample {
  std::vector<Layer> layers;  // top first, the basement last
  double freq = 0.0;
  WavenumberPair pair;

  Earth earth() const { return Earth(layers, freq); }
  // k0^2 of the frequency, whatever the model (none set yet gives a stand-in layer).
  cplx k0_squared() const {
    const Layer stand_in{1.0, 1.0, 0.0};
    return Earth(layers.empty() ? std::span<const Layer>(&stand_in, 1) : std::span<const Layer>(layers), freq)
        .k0_squared();
  }
};

inline void set_frequency(EarthSample& rec, double freq) { rec.freq = freq; }

inline void set_model(EarthSample& rec, std::initializer_list<Layer> layers) { rec.layers = layers; }

inline void set_pair(EarthSample& rec, double kx, double ky) { rec.pair = wavenumber_pair(kx, ky); }

// Squared wavenumber of a layer, i omega mu0 sigma, formed independently of the propagator.
inline cplx layer_ks(double freq, double sigma) {
  const double omega = 2.0 * pi * freq;
  return cplx(0.0, omega * mu0 * sigma);
}

// Outgoing vertical wavenumber of the air, formed independently of the propagator.
inline cplx radiating_u0(double kr2, double k0sq) {
  if (kr2 >= k0sq) return cplx(std::sqrt(kr2 - k0sq), 0.0);
  return cplx(0.0, -std::sqrt(k0sq - kr2));
}

inline SurfaceCoefficients run_surface_coefficients(const EarthSample& rec, std::ostream* messages = nullptr) {
  return surface_coefficients(rec.earth(), rec.pair, messages);
}

// The mode matrices of layer i (0-based) into separate matrices, as the checks read them.
inline void fill_modes(const EarthSample& rec, CMat<4>& t, CVec<4>& cinv, CMat<6>& x_t, CVec<6>& x_cinv, int i,
                       int with_factors) {
  const ModeMatrices mm = layer_mode_matrices(rec.earth(), rec.pair, i, with_factors != 0);
  t = mm.y_modes;
  x_t = mm.x_modes;
  if (with_factors != 0) {
    cinv = mm.y_factors;
    x_cinv = mm.x_factors;
  }
}

// The air's mode matrices, likewise.
inline void fill_air_modes(const EarthSample& rec, CMat<4>& t, CMat<6>& x_t) {
  const ModeMatrices mm = air_mode_matrices(rec.earth(), rec.pair);
  t = mm.y_modes;
  x_t = mm.x_modes;
}

inline bool same(cplx a, cplx b) { return a.real() == b.real() && a.imag() == b.imag(); }

}  // namespace csamt::earth_test
