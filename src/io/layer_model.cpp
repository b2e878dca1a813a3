/*
 * Converts the 1-based parame triples into a 0-based vector of layers, top first.
 */
#include "io/layer_model.hpp"

namespace csamt {

std::vector<csamt1d::Layer> layers_of(const LayerModel& m) {
  std::vector<csamt1d::Layer> layers;
  if (m.mcap < 1 || m.mcap > LayerModel::max_layers) return layers;
  layers.reserve(static_cast<std::size_t>(m.mcap));
  // The basement gets thickness 0 whatever its parame slot holds.
  for (int i = 1; i <= m.mcap; ++i) layers.push_back({m.sigmat(i), m.lamda(i), i < m.mcap ? m.thickness(i) : 0.0});
  return layers;
}

}  // namespace csamt
