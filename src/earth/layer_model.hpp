// The layered model as the model file describes it: mcap layers, the last one
// the basement half-space; three positions per layer in parame (sigmat, lamda,
// thickness), at most 33 layers.
#pragma once

#include <array>
#include <cstdint>

namespace csamt {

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

}  // namespace csamt
