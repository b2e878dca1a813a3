/*
 * Turns a list of layers and a frequency into the stored constants that the accessors later return
 * without recomputing.
 */
#include "earth/earth.hpp"

#include <stdexcept>
#include <string>

#include "common/constants.hpp"

namespace csamt {

Earth::Earth(std::span<const Layer> layers, double freq) : count_(static_cast<int>(layers.size())), freq_(freq) {
  // Must precede the loop, which writes into arrays of fixed size; it tests layers.size() itself,
  // not the narrowed count_.
  if (layers.empty() || layers.size() > static_cast<std::size_t>(max_layers)) {
    throw std::invalid_argument("Earth: layer count " + std::to_string(layers.size()) + " outside 1.." +
                                std::to_string(max_layers));
  }
  for (std::size_t i = 0; i < layers.size(); ++i) {
    Layer& l = layers_[i];
    l = layers[i];
    if (i + 1 == layers.size()) l.thickness = 0.0;
    // Purely imaginary: sigma 0.01 S/m at 1 Hz gives about (0, 7.9e-8).
    ks_[i] = cplx(0.0, 8.0) * pi * pi * 1.0e-7 * freq * l.sigma;
  }
  const double k0sq = pi * pi * pi * 1.6e-6 * eps0 * freq * freq;
  k0sq_ = cplx(k0sq, 0.0);
  k0_ = std::sqrt(k0sq_);
  air_term_ = ((cplx(pi, 0.0) * cplx(0.0, -2.0)) * cplx(eps0, 0.0)) * cplx(freq, 0.0);
}

}  // namespace csamt
