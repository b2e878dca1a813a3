// The text of a number in every message and table: shortest, and read back
// to the same bits.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "common/number_text.hpp"

namespace {

TEST(NumberText, ShortestTextThatReadsBackToTheSameBits) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1000.0, "1000"},
      {1e-4, "1e-04"},
      {1e-5, "1e-05"},
      {-0.125, "-0.125"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2.5e-300, "-2.5e-300"},
      {1e22, "1e+22"},
      {123456789012345680.0, "123456789012345680"},  // fixed where it is no longer than scientific
      {6.02214076e23, "6.02214076e+23"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {-DBL_MIN, "-2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    const std::string t = csamt::number_text(c.v);
    EXPECT_EQ(t, c.text);
    const double back = std::strtod(t.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&back, &c.v, sizeof back), 0) << t;
  }
  EXPECT_EQ(csamt::number_text(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
