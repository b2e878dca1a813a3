// The constants of the public header, visible in the core's namespace.
#pragma once

#include "csamt1d/constants.hpp"

namespace csamt {

using csamt1d::cos45;
using csamt1d::direct_max_ratio;
using csamt1d::direct_min_offset;
using csamt1d::eps0;
using csamt1d::guard_radius;
using csamt1d::max_threads;
using csamt1d::mu0;
using csamt1d::pi;
using csamt1d::within_guard;

}  // namespace csamt
