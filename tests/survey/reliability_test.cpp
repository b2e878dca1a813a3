// Rows that cannot be trusted: the status inaccurate (numbers written, exit
// status 0, one summary line) in the plain, batch and source surveys, left out
// of the sounding curves; the reliability columns against the skin depth of a
// half-space and the plane-wave limit; error bars drawn from the estimates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "survey/evaluation_status.hpp"
#include "survey/run_program.hpp"
#include "survey/survey.hpp"
#include "survey/svg_plot.hpp"

namespace {

using csamt_test::run_program;
using csamt_test::RunResult;
using csamt_test::ScratchDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using Row = std::map<std::string, std::string>;

std::vector<Row> read_csv(const std::string& text) {
  const auto lines = csamt_test::lines_of(text);
  std::vector<Row> rows;
  if (lines.empty()) return rows;
  const auto head = csamt_test::split(lines[0], ',');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto cells = csamt_test::split(lines[i], ',');
    Row row;
    for (std::size_t k = 0; k < head.size() && k < cells.size(); ++k) row[head[k]] = cells[k];
    rows.push_back(row);
  }
  return rows;
}

double num(const Row& row, const std::string& key) { return std::strtod(row.at(key).c_str(), nullptr); }

// A half-space of 1e6 S/m, the Hankel path's largest conductivity: at 90 km
// and 100 kHz (k0 r = 189) its estimate of Z is 0.11 of |Z|; the three other
// rows of the fixture are within 2e-4.
const std::string metal = "1\n1e6 1\n";
const std::vector<std::string> metal_receivers = {"--at", "3000,100", "--at", "90000,0", "--freqs", "1e5,1e4"};

TEST(InaccurateRows, WrittenWithTheirStatusCountedInOneLineAndTheExitStatusStaysZero) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* where;  // the first inaccurate row in the summary line
  };
  const Case cases[] = {
      {"plain", {"--model", "m.in"}, "receiver 2 at (90000, 0) m, 1e+05 Hz"},
      {"batch", {"--model-batch", "set.txt"}, "model metal, receiver 2 at (90000, 0) m, 1e+05 Hz"},
      {"source", {"--model", "m.in", "--dipole", "0,0,0", "--dipole", "0,0,90"}, "receiver 2 at (90000, 0) m, 1e+05 Hz"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    csamt_test::write_file(dir.file("m.in"), metal);
    csamt_test::write_file(dir.file("set.txt"), "model metal\n" + metal);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), metal_receivers.begin(), metal_receivers.end());
    args.insert(args.end(), {"--csv", "out.csv"});
    const RunResult r = run_program(CSAMT_SURVEY_EXE, args, dir);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    const std::vector<std::string> err = csamt_test::lines_of(r.err);
    ASSERT_EQ(err.size(), 1u) << c.name << ": " << r.err;
    EXPECT_THAT(err[0], StartsWith(std::string("csamt1d-survey: 1 of 4 rows inaccurate (estimated relative error "
                                               "above 0.001; the first: ") +
                                   c.where + ", estimated error 0."))
        << c.name;
    const std::vector<Row> rows = read_csv(csamt_test::read_file(dir.file("out.csv")));
    ASSERT_EQ(rows.size(), 4u) << c.name;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const bool bad = k == 2;
      EXPECT_EQ(rows[k].at("status"), bad ? "inaccurate" : "ok") << c.name << " row " << k;
      // The numbers are written either way, and the column says why.
      EXPECT_FALSE(rows[k].at("rho_xy").empty()) << c.name << " row " << k;
      if (bad) {
        EXPECT_GT(num(rows[k], "rel_err_z"), 1e-3) << c.name;
      } else {
        EXPECT_LE(num(rows[k], "rel_err_z"), 1e-3) << c.name << " row " << k;
        EXPECT_LE(num(rows[k], "rel_err_tipper"), 1e-3) << c.name << " row " << k;
      }
      EXPECT_EQ(rows[k].at("integration"), "hankel") << c.name;
    }
  }
}

// The number of points of an SVG path's data (its M and L commands).
std::size_t path_points(const std::string& svg, const std::string& receiver, const std::string& cls,
                        const std::string& panel) {
  const std::string group = "<g class=\"receiver\" data-receiver=\"" + receiver + "\">";
  const auto g = svg.find(group);
  if (g == std::string::npos) return 0;
  const std::string key = "<path class=\"" + cls + "\" data-panel=\"" + panel + "\" data-element=\"xy\" d=\"";
  const auto p = svg.find(key, g);
  if (p == std::string::npos) return 0;
  const auto start = p + key.size();
  const std::string d = svg.substr(start, svg.find('"', start) - start);
  std::size_t n = 0;
  for (char ch : d) n += ch == 'M' || ch == 'L';
  return n;
}

TEST(InaccurateRows, AreLeftOutOfTheSoundingCurves) {
  ScratchDir dir;
  csamt_test::write_file(dir.file("m.in"), metal);
  std::vector<std::string> args = {"--model", "m.in", "--plot", "p.svg"};
  args.insert(args.end(), metal_receivers.begin(), metal_receivers.end());
  const RunResult r = run_program(CSAMT_SURVEY_EXE, args, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("1 of 4 rows inaccurate"));
  const std::string svg = csamt_test::read_file(dir.file("p.svg"));
  EXPECT_EQ(path_points(svg, "1", "curve", "rho"), 2u);
  EXPECT_EQ(path_points(svg, "2", "curve", "rho"), 1u);  // 100 kHz left out
  EXPECT_EQ(path_points(svg, "2", "curve", "phase"), 1u);
  EXPECT_EQ(path_points(svg, "2", "error-bar", "rho"), 2u);  // one bar: two ends
  EXPECT_THAT(svg, HasSubstr("1 inaccurate points left out (estimated error above 0.001)"));
}

TEST(Reliability, ScalesOfZAndTheTipperAndNoInvalidFlagForMissingEstimates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    csamt1d::Tensor t;
    csamt1d::TensorErrors e;
    double z, tipper;  // expected; NaN: NaN
    bool inaccurate;
  };
  const Case cases[] = {
      // A diagonal element near 0 with an error of its own size: the scale is
      // the largest element, so the row stays accurate.
      {"small diagonal", {{1e-9, 0}, {3, 4}, {-4, 3}, {1e-9, 0}, {0, 0}, {0, 0}},
       {1e-9, 1e-4, 2e-4, 1e-9, 0, 0}, 2e-4 / 5.0, 0.0, false},
      {"z above", {{0, 0}, {3, 4}, {-3, -4}, {0, 0}, {0, 0}, {0, 0}}, {0, 6e-3, 1e-3, 0, 0, 0}, 6e-3 / 5.0, 0.0, true},
      // A tipper far below 1 is judged by its absolute error (scale 1).
      {"small tipper", {{0, 0}, {1, 0}, {-1, 0}, {0, 0}, {1e-5, 0}, {0, 1e-5}}, {0, 0, 0, 0, 5e-4, 2e-4}, 0.0, 5e-4,
       false},
      {"large tipper", {{0, 0}, {1, 0}, {-1, 0}, {0, 0}, {4, 0}, {0, 1}}, {0, 0, 0, 0, 6e-3, 2e-4}, 0.0, 1.5e-3, true},
      // The grid gives no estimate: NaN stays NaN and is not inaccurate.
      {"grid", {{0, 0}, {1, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, 0}}, {nan, nan, nan, nan, nan, nan}, nan, nan, false},
      // A failed row's zeros: no relative error, no 0 / 0.
      {"zeros", {}, {}, nan, 0.0, false},
  };
  for (const Case& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const csamt::survey::Reliability r = csamt::survey::reliability(c.t, c.e);
    const bool flagged = r.inaccurate();
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO), 0) << c.name;
    if (std::isnan(c.z)) {
      EXPECT_TRUE(std::isnan(r.z)) << c.name;
    } else {
      EXPECT_NEAR(r.z, c.z, 1e-15) << c.name;
    }
    if (std::isnan(c.tipper)) {
      EXPECT_TRUE(std::isnan(r.tipper)) << c.name;
    } else {
      EXPECT_NEAR(r.tipper, c.tipper, 1e-15) << c.name;
    }
    EXPECT_EQ(flagged, c.inaccurate) << c.name;
  }
}

// Skin depth of a half-space, delta = sqrt(2 rho / (omega mu0)), written out
// here: 100 ohm m at 1 Hz gives 5032.9 m.  The zones follow it, and the far
// zone is where the impedance has reached the plane-wave value 1/sigma.
TEST(ReliabilityColumns, OffsetInSkinDepthsOfAHalfSpaceAndItsZone) {
  struct Earth {
    const char* model;
    double rho_mean;  // 1 / sqrt(sigma_x sigma_y) of the top layer
  };
  // lamda 2: sigma_y = sigma / 4, sqrt(sigma_x sigma_y) = sigma / 2.
  for (const Earth& e : {Earth{"1\n0.01 1\n", 100.0}, Earth{"1\n0.01 2\n", 200.0}}) {
    ScratchDir dir;
    csamt_test::write_file(dir.file("h.in"), e.model);
    const RunResult r = run_program(CSAMT_SURVEY_EXE,
                                    {"--model", "h.in", "--at", "500,0", "--at", "6000,8000", "--at", "60000,0",
                                     "--freqs", "1", "--csv", "h.csv"},
                                    dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Row> rows = read_csv(csamt_test::read_file(dir.file("h.csv")));
    ASSERT_EQ(rows.size(), 3u);
    const double delta = std::sqrt(2.0 * e.rho_mean / (2.0 * 3.141592653589793 * 1.0 * 4e-7 * 3.141592653589793));
    const double offsets[] = {500.0, 10000.0, 60000.0};
    const char* zones[] = {"near", "transition", "far"};
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(num(rows[k], "r_over_delta"), offsets[k] / delta, 1e-12 * offsets[k] / delta) << e.model << k;
      EXPECT_EQ(rows[k].at("zone"), zones[k]) << e.model << k;
    }
    if (e.rho_mean == 100.0) {
      // Far: Zxy within 1 % of the plane-wave resistivity; near: far from it.
      EXPECT_NEAR(num(rows[2], "rho_xy") / 100.0, 1.0, 0.01);
      EXPECT_GT(std::fabs(num(rows[0], "rho_xy") / 100.0 - 1.0), 0.5);
    }
  }
}

// A tensor with Zxy of modulus 1 and an estimate of 0.1 of it draws a bar of
// rho_a from 0.81 to 1.21 times its value (rho_a ~ |Z|^2) on the log axis, and a
// phase bar of -+ asin(0.1) degrees; the grid's NaN estimate draws none.
TEST(SoundingCurves, ErrorBarsFromTheEstimates) {
  csamt::survey::SurveyResult res;
  res.freqs = {1.0, 10.0};
  res.receivers = {{1000.0, 0.0}, {2000.0, 0.0}};
  for (std::size_t r = 0; r < 2; ++r) {
    for (double f : res.freqs) {
      csamt1d::Response resp;
      resp.freq = f;
      const csamt1d::cplx zxy = std::polar(1.0, -0.7);
      resp.tensor = {{0, 0}, zxy, -zxy, {0, 0}, {0, 0}, {0, 0}};
      for (int k = 0; k < 4; ++k) {
        const csamt1d::cplx z = k == 1 ? zxy : k == 2 ? -zxy : csamt1d::cplx{0, 0};
        resp.sounding[static_cast<std::size_t>(k)] = csamt1d::sounding(z, f);
      }
      const double e = r == 0 ? 0.1 : std::numeric_limits<double>::quiet_NaN();
      resp.tensor_errors = {0, e, e, 0, 0, 0};
      res.responses.push_back(resp);
      res.messages.emplace_back();
    }
  }
  const std::string svg = csamt::survey::svg_plot(res, "bars");
  // Pixels per decade of the rho axis and per degree of the phase axis, from
  // the decade and 45-degree grid lines of the first panel.
  // -1: the receiver's group has no such bar; -2: the picture has no group for the receiver.
  const auto bar = [&](const std::string& receiver, const std::string& panel) {
    const std::string group = "<g class=\"receiver\" data-receiver=\"" + receiver + "\">";
    const std::string key = "<path class=\"error-bar\" data-panel=\"" + panel + "\" data-element=\"xy\" d=\"";
    const auto g = svg.find(group);
    if (g == std::string::npos) return -2.0;
    const auto next = svg.find("<g class=\"receiver\"", g + group.size());  // npos after the last receiver
    const auto p = svg.find(key, g);
    if (p == std::string::npos || p > next) return -1.0;
    const auto start = p + key.size();
    const std::string d = svg.substr(start, svg.find('"', start) - start);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (std::sscanf(d.c_str(), "M%lf,%lf L%lf,%lf", &x1, &y1, &x2, &y2) != 4) return -1.0;
    return y1 - y2;  // pixels, bottom end minus top end
  };
  // The picture's axes: rho decades over 240 px, phase 45-degree steps over 150 px.
  const double rho_decades = 2.0;  // rho_a = 1 / (omega mu0) at 1 and 10 Hz: one decade of data, widened to two
  EXPECT_NEAR(bar("1", "rho"), std::log10(1.21 / 0.81) * 240.0 / rho_decades, 0.02);
  const double per_degree = 150.0 / 90.0;  // -90 .. 0 for a phase of -40 degrees
  EXPECT_NEAR(bar("1", "phase"), 2.0 * std::asin(0.1) * 180.0 / 3.141592653589793 * per_degree, 0.02);
  EXPECT_EQ(bar("2", "rho"), -1.0);  // no estimate, no bar in a drawn receiver
  EXPECT_EQ(bar("2", "phase"), -1.0);
}

}  // namespace
