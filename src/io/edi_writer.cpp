/*
 * Builds the complete text of one receiver's EDI file in memory and returns it as a string;
 * writing it to disk is left to the caller. The sections are appended in file order: head, info,
 * measurement definitions, then the data blocks. Each data block is made by running a small getter
 * over the station's records and handing the resulting column to a common block writer. Records
 * keep their given order in every block, so the i-th number of each block belongs to the same
 * frequency.
 */
#include "io/edi_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace csamt::io {
namespace {

// One value as the EDI data sections write them: a signed mantissa with eight
// decimals and a three-character exponent, so columns line up.
std::string e_format(double v) {
  // Width 15 holds a sign or blank, ten mantissa characters and a two-digit exponent; a
  // three-digit exponent widens the field by one, still well inside the buffer.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%15.8E", v);
  return buf;
}

// Strings inside quotes: no quote characters, no line ends.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) out += (c == '"' || c == '\n' || c == '\r') ? '\'' : c;
  return out + "\"";
}

// Writes the value count after the slashes, then six values to a line. Seven values give a line of
// six and a line of one; exactly six give one line end, not two, because both conditions meet on
// the same value. An empty vector leaves just the header and a blank line.
void block(std::string& out, const std::string& head, const std::vector<double>& v) {
  out += ">" + head + " //" + std::to_string(v.size()) + "\n";
  for (std::size_t i = 0; i < v.size(); ++i) {
    out += e_format(v[i]);
    out += (i % 6 == 5 || i + 1 == v.size()) ? "\n" : " ";
  }
  out += "\n";
}

}  // namespace

// The conjugate flips the sign of the phase: 1 + 1i ohm becomes about 795.77 - 795.77i.
csamt1d::cplx edi_impedance(csamt1d::cplx z_ohm) { return std::conj(z_ohm) / (1e3 * csamt1d::mu0); }

std::string edi_text(const EdiStation& st, const EdiOptions& opt) {
  const std::size_t n = st.records.size();
  std::string out;
  out += ">HEAD\n";
  out += "  DATAID=" + quoted(st.name) + "\n";
  out += "  ACQBY=\"csamt1d-survey (forward model)\"\n";
  out += "  FILEBY=\"csamt1d-survey\"\n";
  out += "  ACQDATE=" + st.date + "\n";
  out += "  FILEDATE=" + st.date + "\n";
  out += "  PROSPECT=\"synthetic\"\n";
  out += "  LOC=" + quoted("x=" + e_format(st.x) + " m, y=" + e_format(st.y) + " m (survey frame)") + "\n";
  // No geographic position exists for a model receiver: latitude and
  // longitude 0, the position in metres in the measurement definitions.
  out += "  LAT=0:00:00.0\n  LONG=0:00:00.0\n  ELEV=0\n";
  out += "  STDVERS=\"SEG 1.0\"\n";
  out += std::string("  PROGVERS=\"csamt1d ") + csamt1d::version() + "\"\n";
  out += "  PROGDATE=" + st.date + "\n";
  out += "  MAXSECT=1\n";
  // Must denote the same number as edi_empty, which the data blocks print as 1.00000000E+32.
  out += "  EMPTY=1.0E32\n\n";

  // Five fixed lines follow the station's own, so adding 8 leaves room for three more; beyond that
  // the constant has to grow. The count takes each info entry as a single line.
  out += ">INFO MAXINFO=" + std::to_string(st.info.size() + 8) + "\n";
  for (const auto& l : st.info) out += "  " + l + "\n";
  out += "  Receiver position: x = " + e_format(st.x) + " m, y = " + e_format(st.y) + " m\n";
  out += "  Impedance in (mV/km)/nT and tipper in the exp(+i omega t) convention\n";
  out += "  (complex conjugates of the model's exp(-i omega t) values; Z[(mV/km)/nT] = Z[ohm] / (1e3 mu0)).\n";
  out += "  Tensor axes at " + e_format(st.rotation_deg) + " deg from x towards y (ZROT).\n";
  out += "  Variances: the larger of the integration error estimate and the floor, " + e_format(opt.floor_z) +
         " of sqrt|Zxy Zyx| for Z, " + e_format(opt.floor_t) + " for the tipper.\n\n";

  out += ">=DEFINEMEAS\n";
  out += "  MAXCHAN=5\n  MAXRUN=999\n  MAXMEAS=9999\n  UNITS=M\n  REFTYPE=CART\n";
  out += "  REFLOC=" + quoted(st.name) + "\n";
  out += "  REFLAT=0:00:00.0\n  REFLONG=0:00:00.0\n  REFELEV=0\n\n";
  // The y channels lie 90 degrees past the x channels: a rotation of 30 gives HX and EX 30, HY and
  // EY 120.
  const double az = st.rotation_deg;
  char buf[256];
  std::snprintf(buf, sizeof buf, ">HMEAS ID=1001.001 CHTYPE=HX X=0.0 Y=0.0 Z=0.0 AZM=%.4f\n", az);
  out += buf;
  std::snprintf(buf, sizeof buf, ">HMEAS ID=1002.001 CHTYPE=HY X=0.0 Y=0.0 Z=0.0 AZM=%.4f\n", az + 90.0);
  out += buf;
  out += ">HMEAS ID=1003.001 CHTYPE=HZ X=0.0 Y=0.0 Z=0.0 AZM=0.0\n";
  std::snprintf(buf, sizeof buf, ">EMEAS ID=1004.001 CHTYPE=EX X=0.0 Y=0.0 Z=0.0 X2=0.0 Y2=0.0 AZM=%.4f\n", az);
  out += buf;
  std::snprintf(buf, sizeof buf, ">EMEAS ID=1005.001 CHTYPE=EY X=0.0 Y=0.0 Z=0.0 X2=0.0 Y2=0.0 AZM=%.4f\n", az + 90.0);
  out += buf;
  out += "\n";

  out += ">=MTSECT\n";
  out += "  SECTID=" + quoted(st.name) + "\n";
  out += "  NFREQ=" + std::to_string(n) + "\n";
  // These IDs tie the section to the channels defined above and must change together with them.
  out += "  HX=1001.001\n  HY=1002.001\n  HZ=1003.001\n  EX=1004.001\n  EY=1005.001\n\n";

  std::vector<double> v(n);
  // Every call overwrites all n slots of the shared v and returns a copy, so nothing carries over
  // from one block to the next.
  auto fill = [&](auto get) {
    for (std::size_t i = 0; i < n; ++i) v[i] = get(st.records[i]);
    return v;
  };
  block(out, "FREQ", fill([](const EdiRecord& r) { return r.freq; }));
  block(out, "ZROT", fill([&](const EdiRecord&) { return az; }));

  // Dereferences the tensor, so callers test for it first. The scale is divided by 1e3 mu0 to
  // match the units of the written impedance: with both off-diagonal elements 0.01 ohm in modulus
  // and a relative error of 0.01, sigma is about 0.0796 and the variance 0.00633.
  auto z_sigma = [&](const EdiRecord& r) {
    const auto& t = *r.tensor;
    const double scale = std::sqrt(std::abs(t.zxy * t.zyx)) / (1e3 * csamt1d::mu0);
    const double rel = std::max(opt.floor_z, r.rel_error.value_or(0.0));
    return rel * scale;
  };
  // The relative estimate is multiplied by the length of the (a, b) pair before it meets the
  // absolute floor: a = 0.3, b = 0.4 and an estimate of 0.05 give 0.025, above a floor of 0.01.
  // Both components share this sigma.
  auto t_sigma = [&](const EdiRecord& r) {
    const auto& t = *r.tensor;
    const double mag = std::sqrt(std::norm(t.a) + std::norm(t.b));
    return std::max(opt.floor_t, r.rel_error.value_or(0.0) * mag);
  };
  const char* names[4] = {"ZXX", "ZXY", "ZYX", "ZYY"};
  for (int e = 0; e < 4; ++e) {
    // The order of the cases has to follow names, or values land under the wrong heading.
    auto elem = [e](const csamt1d::Tensor& t) { return e == 0 ? t.zxx : e == 1 ? t.zxy : e == 2 ? t.zyx : t.zyy; };
    const std::string name = names[e];
    block(out, name + "R ROT=ZROT",
          fill([&](const EdiRecord& r) { return r.tensor ? edi_impedance(elem(*r.tensor)).real() : edi_empty; }));
    block(out, name + "I ROT=ZROT",
          fill([&](const EdiRecord& r) { return r.tensor ? edi_impedance(elem(*r.tensor)).imag() : edi_empty; }));
    block(out, name + ".VAR ROT=ZROT", fill([&](const EdiRecord& r) {
            if (!r.tensor) return edi_empty;
            const double s = z_sigma(r);
            return s * s;
          }));
  }
  block(out, "TROT", fill([&](const EdiRecord&) { return az; }));
  const char* tnames[2] = {"TX", "TY"};
  for (int e = 0; e < 2; ++e) {
    // Conjugated here because the tipper bypasses edi_impedance; t_sigma can use the unconjugated
    // values since the modulus is the same.
    auto elem = [e](const csamt1d::Tensor& t) { return std::conj(e == 0 ? t.a : t.b); };
    const std::string name = tnames[e];
    block(out, name + "R.EXP ROT=TROT",
          fill([&](const EdiRecord& r) { return r.tensor ? elem(*r.tensor).real() : edi_empty; }));
    block(out, name + "I.EXP ROT=TROT",
          fill([&](const EdiRecord& r) { return r.tensor ? elem(*r.tensor).imag() : edi_empty; }));
    block(out, name + "VAR.EXP ROT=TROT", fill([&](const EdiRecord& r) {
            if (!r.tensor) return edi_empty;
            const double s = t_sigma(r);
            return s * s;
          }));
  }
  out += ">END\n";
  return out;
}

}  // namespace csamt::io
