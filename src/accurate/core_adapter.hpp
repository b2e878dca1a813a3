// Binds the accurate integration to the layered-earth core: the kernel sampler
// and the earth facts of one csamt::Earth.  The only file of src/accurate/
// that knows the core's names.
#pragma once

#include <iosfwd>

#include "accurate/plane_integral.hpp"
#include "accurate/spectrum.hpp"
#include "earth/earth.hpp"

namespace csamt::accurate {

// The ten kernels of the earth at (kx, ky) (csamt::spectral_kernels, its mode
// matrices inverted in closed form), in the order of Spectrum.  Pure: may be
// shared by any number of threads.
struct CoreSampler {
  const Earth& earth;
  std::ostream* messages = nullptr;
  Spectrum operator()(double kx, double ky) const;
};

EarthFacts earth_facts(const Earth& earth);

// Fields of both dipoles at (x, y) over `earth` (electric fields divided by
// alpha0), with the error estimate.  Throws csamt1d::SingularMatrixError as the
// kernels do.
PlaneResult integrate_layered(const Earth& earth, double x, double y, std::ostream* messages = nullptr);

}  // namespace csamt::accurate
