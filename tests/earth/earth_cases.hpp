// Small helpers shared by the earth tests: a model, a frequency and a
// wavenumber pair in one Records, set the way the integration sets them.
#pragma once

#include <cmath>
#include <initializer_list>
#include <sstream>

#include "common/complex.hpp"
#include "common/records.hpp"
#include "earth/coefficients.hpp"

namespace csamt::earth_test {

struct Layer {
  double sigmat;
  double lamda;
  double thickness;  // ignored for the basement
};

inline void set_model(Records& rec, std::initializer_list<Layer> layers) {
  rec.model = LayerModel{};
  int m = 0;
  for (const Layer& l : layers) {
    ++m;
    rec.model.par(3 * (m - 1) + 1) = l.sigmat;
    rec.model.par(3 * (m - 1) + 2) = l.lamda;
    rec.model.par(3 * (m - 1) + 3) = l.thickness;
  }
  rec.model.mcap = m;
}

// blockk as the direct integration writes it: squares, kr^2 = kx^2 + ky^2, kr = sqrt(kr^2).
inline void set_pair(Records& rec, double kx, double ky) {
  rec.blockk.kx = kx;
  rec.blockk.ky = ky;
  rec.blockk.kx2 = kx * kx;
  rec.blockk.ky2 = ky * ky;
  rec.blockk.kr2 = rec.blockk.kx2 + rec.blockk.ky2;
  rec.blockk.kr = std::sqrt(rec.blockk.kr2);
}

// Squared wavenumber of a layer, i omega mu0 sigma, formed independently of the propagator.
inline cplx layer_ks(double freq, double sigma) {
  const double omega = 2.0 * pi * freq;
  return cplx(0.0, omega * 4.0e-7 * pi * sigma);
}

// Outgoing vertical wavenumber of the air, formed independently of the propagator.
inline cplx radiating_u0(double kr2, double k0sq) {
  if (kr2 >= k0sq) return cplx(std::sqrt(kr2 - k0sq), 0.0);
  return cplx(0.0, -std::sqrt(k0sq - kr2));
}

inline Coefficients run_coeffi(Records& rec, std::ostream* messages = nullptr) {
  static std::ostringstream sink;
  rec.messages = messages ? messages : &sink;
  Coefficients c{};
  coeffi(rec, c);
  return c;
}

inline bool same(cplx a, cplx b) { return a.real() == b.real() && a.imag() == b.imag(); }

}  // namespace csamt::earth_test
