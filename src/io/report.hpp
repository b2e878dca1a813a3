// The field and tensor blocks of result.out: the surface fields of the x- and
// y-directed dipoles, then the impedance tensor and tipper, every number E12.4
// (real part, then imaginary part).
#pragma once

#include <string>

#include "response/tensor.hpp"
#include "synthesis/fields.hpp"

namespace csamt {

std::string field_blocks(const Fields& f, const TensorResults& zab);

}  // namespace csamt
