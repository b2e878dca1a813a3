// The library reports and never ends its caller: models whose arithmetic
// leaves the normal range, with the floating-point traps off (the default of a
// process that embeds the library), throw NumericalError naming the receiver
// and frequency; nothing exits and nothing returns NaN.  The caller's own
// floating-point flags survive an evaluation.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"

namespace {

using csamt1d::Model;

struct BadModel {
  const char* name;
  std::vector<csamt1d::Layer> layers;
  double freq;
  bool singular;  // SingularMatrixError rather than a flag or non-finite result
  csamt1d::Integration integration = csamt1d::Integration::automatic;
};

std::vector<BadModel> bad_models() {
  return {
      // A conductivity of 1e-300 S/m: the layer's wavenumber underflows at once.
      {"tiny_conductivity", {{1e-300, 1.0, 0.0}}, 1e4, false},
      // An anisotropy coefficient of 1e73: on the grid sigma / anisotropy^2
      // underflows at low frequency (automatic refuses the model outright, an
      // IntegrationError: the polar path converges for anisotropy 0.1 .. 10).
      {"huge_anisotropy", {{1.0, 1e73, 0.0}}, 1e-4, false, csamt1d::Integration::grid},
      // A first layer of 1e40 S/m: its mode matrices are numerically singular.
      {"absurd_conductivity", {{1e40, 1.0, 100.0}, {0.01, 1.0, 0.0}}, 1e4, true},
  };
}

class NumericalErrors : public ::testing::TestWithParam<BadModel> {
 protected:
  void SetUp() override {
    // Traps off, whatever the test runner left.
    fedisableexcept(FE_ALL_EXCEPT);
  }
};

void expect_names_point(const std::string& what, const char* point, const char* freq) {
  EXPECT_NE(what.find(point), std::string::npos) << what;
  EXPECT_NE(what.find(freq), std::string::npos) << what;
}

TEST_P(NumericalErrors, EveryEntryPointThrowsNamingReceiverAndFrequency) {
  const BadModel& c = GetParam();
  const Model m(c.layers);
  const std::string freq_text = c.freq == 1e4 ? "10000 Hz" : "1e-04 Hz";
  for (const auto& p : {std::pair{1000.0, 1000.0}, std::pair{0.0, 500.0}}) {
    SCOPED_TRACE(::testing::Message() << c.name << " at " << p.first << ", " << p.second);
    const std::string point = p.first == 0.0 ? "(0, 500) m" : "(1000, 1000) m";
    std::ostringstream messages;
    try {
      const csamt1d::Response r = csamt1d::evaluate(m, p.first, p.second, c.freq, &messages, c.integration);
      ADD_FAILURE() << "no error; rho_xy = " << r.sounding[csamt1d::xy].rho_a
                    << ", phase_xy = " << r.sounding[csamt1d::xy].phase_deg;
    } catch (const csamt1d::SingularMatrixError& e) {
      EXPECT_TRUE(c.singular) << e.what();
      expect_names_point(e.what(), point.c_str(), freq_text.c_str());
    } catch (const csamt1d::NumericalError& e) {
      EXPECT_FALSE(c.singular) << e.what();
      expect_names_point(e.what(), point.c_str(), freq_text.c_str());
    }
    EXPECT_THROW(csamt1d::fields(m, p.first, p.second, c.freq, nullptr, c.integration), csamt1d::NumericalError);
    EXPECT_THROW(csamt1d::tensor(m, p.first, p.second, c.freq, nullptr, c.integration), csamt1d::NumericalError);
  }
}

INSTANTIATE_TEST_SUITE_P(TrapsOff, NumericalErrors, ::testing::ValuesIn(bad_models()),
                         [](const auto& info) { return std::string(info.param.name); });

// On the grid the 1e73 model is sound at the top of the sweep: the error is the
// evaluation's, not the model's, and the same Model evaluates where the
// arithmetic stays in range.
TEST(NumericalErrorsTrapsOff, ModelThatFailsAtLowFrequencyEvaluatesAtHighFrequency) {
  fedisableexcept(FE_ALL_EXCEPT);
  const Model m({{1.0, 1e73, 0.0}});
  const csamt1d::Response r = csamt1d::evaluate(m, 1000.0, 1000.0, 1e4, nullptr, csamt1d::Integration::grid);
  for (const auto& s : r.sounding) {
    EXPECT_TRUE(std::isfinite(s.rho_a));
    EXPECT_TRUE(std::isfinite(s.phase_deg));
  }
  EXPECT_THROW(csamt1d::evaluate(m, 1000.0, 1000.0, 1e-4, nullptr, csamt1d::Integration::grid),
               csamt1d::NumericalError);
}

// Flags the caller had raised before an evaluation are there after it, and the
// flags an evaluation raised and reported are not left behind.
TEST(NumericalErrorsTrapsOff, CallersFlagsAreKept) {
  fedisableexcept(FE_ALL_EXCEPT);
  const Model good({{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}});
  const Model bad({{1e-300, 1.0, 0.0}});
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_INEXACT | FE_OVERFLOW);
  (void)csamt1d::evaluate(good, 1000.0, 1000.0, 10.0);
  EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
  EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW | FE_INVALID | FE_DIVBYZERO));
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_THROW(csamt1d::evaluate(bad, 1000.0, 1000.0, 10.0), csamt1d::NumericalError);
  EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW | FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW));
}

// The library's default for the solver's message lines is no stream at all:
// an evaluation writes nothing to standard output.
TEST(NumericalErrorsTrapsOff, EvaluationWritesNothingToStandardOutput) {
  fedisableexcept(FE_ALL_EXCEPT);
  const Model bad({{1e40, 1.0, 100.0}, {0.01, 1.0, 0.0}});
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(csamt1d::evaluate(bad, 1000.0, 1000.0, 1e4), csamt1d::SingularMatrixError);
  (void)csamt1d::evaluate(Model({{0.01, 1.0, 0.0}}), 1000.0, 1000.0, 1e4);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
