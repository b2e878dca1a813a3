// Binds the accurate integration to the layered-earth core: the kernel sampler
// and the earth facts from one evaluation's records.  The only file of
// src/accurate/ that knows the core's names.
#pragma once

#include "accurate/plane_integral.hpp"
#include "accurate/spectrum.hpp"
#include "common/records.hpp"

namespace csamt::accurate {

// The ten kernels of the layered earth in rec.model at rec's frequency.  Each
// call writes rec.blockk and the solver scratch in rec.lu.
struct CoreSampler {
  Records& rec;
  Spectrum operator()(double kx, double ky) const;
};

EarthFacts earth_facts(const Records& rec);

// Fields of both dipoles at (x, y) with rec's model and frequency (set_frequency
// done), electric fields divided by alpha0, with the error estimate.
PlaneResult integrate_layered(Records& rec, double x, double y);

}  // namespace csamt::accurate
