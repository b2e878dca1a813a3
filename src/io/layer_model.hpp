// The layered model as the model file describes it: mcap layers, the last one
// the basement half-space; three positions per layer in parame (sigmat, lamda,
// thickness; the basement's thickness position stays 0), at most 33 layers.
// Only the reader and the echo work on these records; layers_of turns them
// into the 0-based layers that the earth and the API take.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "csamt1d/csamt1d.hpp"

namespace csamt {

struct LayerModel {
  static constexpr int max_layers = csamt1d::max_layers;
  std::int32_t mcap = 0;
  std::array<double, 100> parame{};

  // 1-based position in parame, as the layer formulas index it.
  double& par(int pos) { return parame[static_cast<std::size_t>(pos - 1)]; }
  double par(int pos) const { return parame[static_cast<std::size_t>(pos - 1)]; }
  // Values of layer m, 1 <= m <= mcap.
  double sigmat(int m) const { return par(3 * (m - 1) + 1); }
  double lamda(int m) const { return par(3 * (m - 1) + 2); }
  double thickness(int m) const { return par(3 * (m - 1) + 3); }
};

// The layers of the records, top first: element i is layer i + 1 of the file,
// the last one the basement with thickness 0.  Empty when mcap is outside
// 1..max_layers.
std::vector<csamt1d::Layer> layers_of(const LayerModel& m);

}  // namespace csamt
