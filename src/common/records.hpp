// The shared records of one evaluation: the earth model, the frequency and the
// free-space wavenumber of the pass, the current wavenumber pair and the LU
// factors of the last factorised system.  They live in one struct that is passed
// by reference down the pipeline, so two evaluations never share one.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>

#include "common/complex.hpp"

namespace csamt {

inline constexpr double pi = 3.141592653589793;
inline constexpr double epsiln = 8.854e-12;  // permittivity of free space, F/m

// Earth model: mcap layers, the last one the basement half-space; three
// positions per layer in parame (sigmat, lamda, thickness), at most 33 layers.
struct LayerModel {
  static constexpr int max_layers = 33;
  std::int32_t mcap = 0;
  std::array<double, 100> parame{};

  // 1-based position in parame, as the layer formulas index it.
  double& par(int pos) { return parame[static_cast<std::size_t>(pos - 1)]; }
  double par(int pos) const { return parame[static_cast<std::size_t>(pos - 1)]; }
  double sigmat(int layer) const { return par(3 * (layer - 1) + 1); }
  double lamda(int layer) const { return par(3 * (layer - 1) + 2); }
  double thickness(int layer) const { return par(3 * (layer - 1) + 3); }
};

// Current wavenumber pair, words 1..6: kx, ky, kx^2, ky^2, kr, kr^2 (1/m, 1/m^2).
struct Blockk {
  double kx = 0.0;
  double ky = 0.0;
  double kx2 = 0.0;
  double ky2 = 0.0;
  double kr = 0.0;
  double kr2 = 0.0;
};

// LU factors (30 x 30, leading dimension 30 whatever the order) and pivot order
// (300 entries) of the last system factorised.  Rows of ul are never moved.
struct LuRecords {
  std::array<cplx, 900> ul{};
  std::array<std::int32_t, 300> dsi{};

  cplx& ul_at(int i, int j) { return ul[static_cast<std::size_t>((i - 1) + 30 * (j - 1))]; }
  const cplx& ul_at(int i, int j) const { return ul[static_cast<std::size_t>((i - 1) + 30 * (j - 1))]; }
  std::int32_t& dsi_at(int k) { return dsi[static_cast<std::size_t>(k - 1)]; }
  std::int32_t dsi_at(int k) const { return dsi[static_cast<std::size_t>(k - 1)]; }
};

// Everything one evaluation reads and writes besides its arguments.
struct Records {
  LayerModel model;                 // mcap, parame
  double freq = 0.0;                // frequency of the current pass, Hz
  std::array<cplx, 2> k0s{};        // k0s[0] = k0^2 = omega^2 mu0 eps0, k0s[1] = k0
  Blockk blockk;                    // current wavenumber pair
  LuRecords lu;                     // ul, dsi
  std::ostream* messages = nullptr; // where the linear solver's message lines go (null: std::cout)
};

// Stores freq and sets k0s: k0s(1) = pi*pi*pi*1.6e-6*epsiln*freq*freq formed
// left to right (omega^2 mu0 eps0), k0s(2) its principal square root.
void set_frequency(Records& rec, double freq);

// The stream for the solver's message lines of this evaluation.
std::ostream& message_stream(const Records& rec);

}  // namespace csamt
