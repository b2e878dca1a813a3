// EDI (SEG MT/EMAP exchange) files of one receiver: impedance tensor and
// tipper at every frequency, in the units and time convention MT processing and
// inversion software reads.
//
// Conversions from this program (exp(-i omega t), Z = E/H in ohm, tipper
// Hz = A Hx + B Hy):
//   - time convention exp(+i omega t): complex conjugate of Z and of the tipper;
//   - Z as E/B in (mV/km)/nT: E[mV/km] = 1e6 E[V/m], B[nT] = 1e9 mu0 H[A/m], so
//     Z_edi = conj(Z[ohm]) / (1e3 mu0) = 795.7747 conj(Z[ohm]);
//     rho_a = |Z[ohm]|^2 / (omega mu0) = 0.2 T |Z_edi|^2 (T the period, s);
//   - the tipper is dimensionless: T_edi = conj(T).
// The variance of each element (.VAR blocks) is sigma^2 with sigma the larger of
// the element's error estimate (when there is one) and the floor: for Z,
// floor_z times sqrt(|Zxy Zyx|) (one scale for all four elements, so that an
// element that vanishes by symmetry is not given infinite weight); for the
// tipper, floor_t absolute.  A frequency with no tensor (singular sources) is
// written with the EMPTY value 1.0E32 in every block.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"

namespace csamt::io {

inline constexpr double edi_empty = 1.0e32;

// Z[ohm] -> Z[(mV/km)/nT] in the exp(+i omega t) convention.
csamt1d::cplx edi_impedance(csamt1d::cplx z_ohm);

struct EdiRecord {
  double freq = 0.0;                      // Hz
  std::optional<csamt1d::Tensor> tensor;  // this program's convention; empty: no tensor here
  // Relative error estimate of the tensor (absolute on |Z| scale sqrt|Zxy Zyx|
  // after multiplication), from the integration; empty when there is none.
  std::optional<double> rel_error;
};

struct EdiStation {
  std::string name;           // DATAID, e.g. "R007"
  double x = 0.0, y = 0.0;    // m, survey frame
  double rotation_deg = 0.0;  // azimuth of the tensor's x axis (ZROT / TROT)
  std::vector<EdiRecord> records;
  std::vector<std::string> info;  // free lines for the INFO block (model, sources, program)
  std::string date;               // ACQDATE / FILEDATE text
};

struct EdiOptions {
  double floor_z = 0.01;  // relative error floor of Z (of sqrt|Zxy Zyx|)
  double floor_t = 0.01;  // absolute error floor of the tipper
};

std::string edi_text(const EdiStation& station, const EdiOptions& options = {});

}  // namespace csamt::io
