/*
 * Turns a layer model and a frequency into the per-layer and air constants, all formed in the
 * constructor.
 */
#include "earth/earth.hpp"

#include <stdexcept>
#include <string>

#include "common/constants.hpp"

namespace csamt {

Earth::Earth(const LayerModel& model, double freq) : count_(model.mcap), freq_(freq) {
  // Must precede the loop, which would otherwise index past the fixed array.
  if (count_ < 1 || count_ > max_layers) {
    throw std::invalid_argument("Earth: layer count " + std::to_string(count_) + " outside 1..33");
  }
  for (int m = 1; m <= count_; ++m) {
    EarthLayer& l = layers_[static_cast<std::size_t>(m - 1)];
    l.sigma = model.sigmat(m);
    l.anisotropy = model.lamda(m);
    // The basement's thickness entry is ignored, whatever it holds.
    l.thickness = m < count_ ? model.thickness(m) : 0.0;
    // Purely imaginary: 0.01 S/m at 1 Hz gives about 7.9e-8 i.
    l.ks = cplx(0.0, 8.0) * pi * pi * 1.0e-7 * freq * l.sigma;
  }
  const double k0sq = pi * pi * pi * 1.6e-6 * eps0 * freq * freq;
  k0sq_ = cplx(k0sq, 0.0);
  k0_ = std::sqrt(k0sq_);
  air_term_ = ((cplx(pi, 0.0) * cplx(0.0, -2.0)) * cplx(eps0, 0.0)) * cplx(freq, 0.0);
}

}  // namespace csamt
