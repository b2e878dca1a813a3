// Impedance tensor and tipper from the fields of any two sources at a
// receiver.  With the magnetic fields of the two sources as the columns of
//   H = [[Hx1, Hx2], [Hy1, Hy2]],
// the system E = Z H, Hz = (A, B) H written for both sources is solved
// exactly: Z = E H^-1, (A, B) = (Hz1, Hz2) H^-1.
//
// The sources must not give parallel magnetic fields at the receiver.  The
// measure is the sine of the angle between the two field vectors,
//   s = |det H| / (|h1| |h2|)  (1 for perpendicular fields, 0 for parallel),
// and a relative error eps in the fields becomes about eps / s in Z.  Below
// min_source_sine the solve is refused with SingularSourcesError rather than
// returning numbers dominated by that amplification.
#pragma once

#include <stdexcept>
#include <string>

#include "csamt1d/csamt1d.hpp"

namespace csamt::response {

// At s = 1e-3 the fields' relative error grows a thousandfold in Z: the Hankel
// and polar paths' 1e-6 (1e-5 above 1 kHz) to 1e-3 (1e-2), the grid's few
// parts in 1e4 to tens of percent.  Below it the tensor is noise.
inline constexpr double min_source_sine = 1e-3;

class SingularSourcesError : public std::invalid_argument {
 public:
  SingularSourcesError(const std::string& what, double sine) : std::invalid_argument(what), sine_(sine) {}
  double sine() const noexcept { return sine_; }

 private:
  double sine_;
};

struct SourceTensor {
  csamt1d::Tensor tensor{};
  double sine = 0.0;  // s above: the error amplification of the solve is about 1/s
};

// Sine of the angle between the two sources' horizontal magnetic fields.
double source_sine(const csamt1d::DipoleFields& s1, const csamt1d::DipoleFields& s2);

// Throws SingularSourcesError ("the two sources' magnetic fields are parallel
// at the receiver (sine of their angle 2e-09, at least 0.001 needed)") when
// source_sine < min_sine.
SourceTensor tensor_from_sources(const csamt1d::DipoleFields& s1, const csamt1d::DipoleFields& s2,
                                 double min_sine = min_source_sine);

}  // namespace csamt::response
