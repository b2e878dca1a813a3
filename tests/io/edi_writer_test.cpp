// EDI files: the unit and time-convention conversion against a hand-computed
// example, and a round trip through an independent reader of the format's
// blocks (written here from the format: ">NAME options //count" headers, free
// numbers after data headers, KEY=VALUE lines in the header blocks).
#include "io/edi_writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using csamt::io::EdiRecord;
using csamt::io::EdiStation;
using csamt1d::cplx;
using ::testing::HasSubstr;

struct EdiBlock {
  std::string name;                            // "ZXXR"
  std::map<std::string, std::string> options;  // "ROT" -> "ZROT"
  long count = -1;                             // the //N of a data block
  std::vector<double> values;
  std::map<std::string, std::string> keys;  // KEY=VALUE lines of option blocks
  std::vector<std::string> lines;           // every line of the block's body
};

std::vector<EdiBlock> read_edi(const std::string& text) {
  std::vector<EdiBlock> blocks;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '>') {
      EdiBlock b;
      std::istringstream head(line.substr(1));
      head >> b.name;
      for (std::string w; head >> w;) {
        if (w.rfind("//", 0) == 0) {
          b.count = std::stol(w.substr(2));
        } else if (const auto eq = w.find('='); eq != std::string::npos) {
          b.options[w.substr(0, eq)] = w.substr(eq + 1);
        }
      }
      blocks.push_back(b);
      continue;
    }
    if (blocks.empty()) continue;
    EdiBlock& b = blocks.back();
    b.lines.push_back(line);
    if (b.count >= 0) {
      std::istringstream nums(line);
      for (std::string w; nums >> w;) b.values.push_back(std::strtod(w.c_str(), nullptr));
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      std::string k = line.substr(0, eq);
      k.erase(0, k.find_first_not_of(' '));
      b.keys[k] = line.substr(eq + 1);
    }
  }
  return blocks;
}

const EdiBlock& find(const std::vector<EdiBlock>& blocks, const std::string& name) {
  for (const auto& b : blocks) {
    if (b.name == name) return b;
  }
  static const EdiBlock none;
  ADD_FAILURE() << "no block " << name;
  return none;
}

TEST(EdiConversion, HandComputedImpedanceAndApparentResistivity) {
  // Z = 0.1 - 0.2i ohm (exp(-i omega t)): conjugate 0.1 + 0.2i, divided by
  // 1e3 mu0 = 1.2566370614e-3: 79.577472 + 159.154943i (mV/km)/nT.
  const cplx z = csamt::io::edi_impedance({0.1, -0.2});
  EXPECT_NEAR(z.real(), 79.577471546, 1e-8);
  EXPECT_NEAR(z.imag(), 159.154943092, 1e-8);
  // rho_a = |Z|^2 / (omega mu0) = 0.05 / (4 pi * 4 pi 1e-7) at 2 Hz = 3166.2870 ohm m,
  // and 0.2 T |Z_edi|^2 = 0.1 (79.5775^2 + 159.1549^2) the same.
  const double f = 2.0;
  const double rho_si = std::norm(cplx{0.1, -0.2}) / (2.0 * csamt1d::pi * f * csamt1d::mu0);
  EXPECT_NEAR(rho_si, 3166.28698882, 1e-6);
  EXPECT_NEAR(0.2 / f * std::norm(z), rho_si, 1e-9 * rho_si);
}

TEST(EdiFile, RoundTripThroughAnIndependentReader) {
  EdiStation st;
  st.name = "R012";
  st.x = 3500.0;
  st.y = -1250.5;
  st.rotation_deg = 30.0;
  st.date = "12/22/26";
  st.info = {"Model file: m.in", "Source 1: grounded wire (0, 0) m to (2000, 0) m, 10 A"};
  const std::vector<double> freqs = {1000.0, 31.6227766, 0.5};
  for (std::size_t j = 0; j < freqs.size(); ++j) {
    EdiRecord r;
    r.freq = freqs[j];
    const double k = static_cast<double>(j + 1);
    if (j != 1) {
      r.tensor = csamt1d::Tensor{{0.001 * k, -0.002}, {0.3 * k, -0.25 * k}, {-0.2 * k, 0.21},
                                 {-0.004, 0.003 * k}, {0.05, -0.01 * k},    {-0.02 * k, 0.07}};
    }
    if (j == 2) r.rel_error = 0.05;  // above the floor: it sets the variance
    st.records.push_back(r);
  }
  const csamt::io::EdiOptions opt{0.02, 0.03};
  const std::string text = csamt::io::edi_text(st, opt);
  const auto blocks = read_edi(text);

  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front().name, "HEAD");
  EXPECT_EQ(blocks.back().name, "END");
  const EdiBlock& head = find(blocks, "HEAD");
  EXPECT_EQ(head.keys.at("DATAID"), "\"R012\"");
  EXPECT_EQ(head.keys.at("EMPTY"), "1.0E32");
  EXPECT_THAT(find(blocks, "INFO").lines, ::testing::Contains(HasSubstr("grounded wire (0, 0) m to (2000, 0) m")));
  EXPECT_THAT(text, HasSubstr("x =  3.50000000E+03 m, y = -1.25050000E+03 m"));
  EXPECT_EQ(find(blocks, "=MTSECT").keys.at("NFREQ"), "3");

  const EdiBlock& f = find(blocks, "FREQ");
  ASSERT_EQ(f.count, 3);
  ASSERT_EQ(f.values.size(), 3u);
  for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(f.values[j], freqs[j], 1e-8 * freqs[j]);
  EXPECT_EQ(find(blocks, "ZROT").values, (std::vector<double>{30.0, 30.0, 30.0}));

  // Z back in ohm and exp(-i omega t): conj(Z_edi) * 1e3 mu0.
  const double to_ohm = 1e3 * csamt1d::mu0;
  const char* names[4] = {"ZXX", "ZXY", "ZYX", "ZYY"};
  for (int e = 0; e < 4; ++e) {
    const EdiBlock& re = find(blocks, std::string(names[e]) + "R");
    const EdiBlock& im = find(blocks, std::string(names[e]) + "I");
    const EdiBlock& var = find(blocks, std::string(names[e]) + ".VAR");
    EXPECT_EQ(re.options.at("ROT"), "ZROT");
    ASSERT_EQ(re.values.size(), 3u);
    ASSERT_EQ(im.values.size(), 3u);
    ASSERT_EQ(var.values.size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) {
      if (!st.records[j].tensor) {
        EXPECT_EQ(re.values[j], 1e32);
        EXPECT_EQ(im.values[j], 1e32);
        EXPECT_EQ(var.values[j], 1e32);
        continue;
      }
      const csamt1d::Tensor& t = *st.records[j].tensor;
      const cplx want = e == 0 ? t.zxx : e == 1 ? t.zxy : e == 2 ? t.zyx : t.zyy;
      const cplx got = std::conj(cplx(re.values[j], im.values[j])) * to_ohm;
      EXPECT_LT(std::abs(got - want), 1e-8 * std::abs(want)) << names[e] << " at " << freqs[j];
      // sigma = max(floor, error estimate) * sqrt|Zxy Zyx| in (mV/km)/nT.
      const double rel = j == 2 ? 0.05 : 0.02;
      const double sigma = rel * std::sqrt(std::abs(t.zxy * t.zyx)) / to_ohm;
      EXPECT_NEAR(var.values[j], sigma * sigma, 1e-7 * sigma * sigma);
    }
  }
  const char* tnames[2] = {"TX", "TY"};
  for (int e = 0; e < 2; ++e) {
    const EdiBlock& re = find(blocks, std::string(tnames[e]) + "R.EXP");
    const EdiBlock& im = find(blocks, std::string(tnames[e]) + "I.EXP");
    const EdiBlock& var = find(blocks, std::string(tnames[e]) + "VAR.EXP");
    EXPECT_EQ(re.options.at("ROT"), "TROT");
    for (std::size_t j : {0u, 2u}) {
      const csamt1d::Tensor& t = *st.records[j].tensor;
      const cplx want = e == 0 ? t.a : t.b;
      EXPECT_NEAR(re.values[j], want.real(), 1e-9);
      EXPECT_NEAR(im.values[j], -want.imag(), 1e-9);  // exp(+i omega t)
      const double mag = std::sqrt(std::norm(t.a) + std::norm(t.b));
      const double sigma = std::max(0.03, j == 2 ? 0.05 * mag : 0.0);
      EXPECT_NEAR(var.values[j], sigma * sigma, 1e-9);
    }
    EXPECT_EQ(re.values[1], 1e32);
  }
  // Data blocks hold exactly their count of values.
  for (const auto& b : blocks) {
    if (b.count >= 0) {
      EXPECT_EQ(b.values.size(), static_cast<std::size_t>(b.count)) << b.name;
    }
  }
}

}  // namespace
