// The project's version number, passed by the build from the file VERSION.
#include "csamt1d/csamt1d.hpp"

namespace csamt1d {

const char* version() noexcept { return CSAMT1D_VERSION; }

}  // namespace csamt1d
