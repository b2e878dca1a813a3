// Report fields: Ew.d, Fw.d, Iw and free-format records.
#include "io/format.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace csamt::fmt {
namespace {

struct RealCase {
  double v;
  int w, d;
  const char* want;
};

TEST(FormatE, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  const RealCase cases[] = {
      {1.234e-5, 12, 4, "  0.1234E-04"},
      {-1.234e-5, 12, 4, " -0.1234E-04"},
      {0.0, 12, 4, "  0.0000E+00"},
      {-0.0, 12, 4, "  0.0000E+00"},
      {1.0, 12, 4, "  0.1000E+01"},
      {0.99996, 12, 4, "  0.1000E+01"},     // carry into a new leading digit
      {0.99994, 12, 4, "  0.9999E+00"},
      {-9.99996e-8, 12, 4, " -0.1000E-06"},  // carry on a negative value
      {123456.0, 12, 4, "  0.1235E+06"},
      {0.125, 10, 2, "  0.12E+00"},        // exact tie: to even
      {0.375, 10, 2, "  0.38E+00"},        // exact tie: to even
      {0.135, 10, 2, "  0.14E+00"},        // binary value lies above the tie
      {1e-100, 12, 4, "  0.1000E-99"},     // largest two-digit exponent
      {1e-101, 12, 4, "  0.1000-100"},     // three digits: the E goes
      {-1e-101, 12, 4, " -0.1000-100"},
      {1e100, 12, 4, "  0.1000+101"},
      {1.5e-200, 12, 4, "  0.1500-199"},
      {DBL_MAX, 12, 4, "  0.1798+309"},
      {4.9406564584124654e-324, 12, 4, "  0.4941-323"},
      {1.234e-5, 10, 4, "0.1234E-04"},     // exactly full
      {1.234e-5, 9, 4, ".1234E-04"},       // optional zero dropped
      {-1.234e-5, 10, 4, "-.1234E-04"},
      {1.234e-5, 8, 4, "********"},
      {inf, 12, 4, "    Infinity"},
      {-inf, 12, 4, "   -Infinity"},
      {-inf, 5, 4, " -Inf"},
      {std::nan(""), 12, 4, "         NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edit_e(c.v, c.w, c.d), c.want) << "E" << c.w << "." << c.d << " of " << c.v;
  }
}

TEST(FormatF, Table) {
  const RealCase cases[] = {
      {1000.0, 7, 1, " 1000.0"},
      {10000.0, 7, 1, "10000.0"},   // fills all seven columns
      {123456.0, 7, 1, "*******"},
      {99999.95, 7, 1, "99999.9"},  // the binary value lies just below the tie
      {99999.96, 7, 1, "*******"},  // rounds up into an eighth column
      {0.01, 7, 1, "    0.0"},
      {0.0001, 7, 1, "    0.0"},
      {0.25, 7, 1, "    0.2"},    // exact tie: to even
      {0.75, 7, 1, "    0.8"},    // exact tie: to even
      {0.35, 7, 1, "    0.3"},    // binary value lies below the tie
      {-0.04, 7, 1, "   -0.0"},   // a negative value keeps its sign
      {-0.0, 7, 1, "    0.0"},
      {0.01, 16, 4, "          0.0100"},
      {-1.5, 16, 4, "         -1.5000"},
      {500.0, 16, 4, "        500.0000"},
      {1e12, 16, 4, "****************"},
      {0.5, 3, 1, "0.5"},
      {0.5, 2, 1, ".5"},            // optional zero dropped
      {-0.5, 3, 1, "-.5"},
      {0.5, 1, 1, "*"},
      {3.0, 5, 0, "   3."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edit_f(c.v, c.w, c.d), c.want) << "F" << c.w << "." << c.d << " of " << c.v;
  }
}

TEST(FormatI, Table) {
  struct Case {
    long long v;
    int w;
    const char* want;
  };
  const Case cases[] = {
      {3, 4, "   3"},       {0, 4, "   0"},        {-12, 4, " -12"},     {9999, 4, "9999"},
      {12345, 4, "****"},   {-999, 4, "-999"},     {-1000, 4, "****"},   {200, 3, "200"},
      {1000, 3, "***"},     {99999, 5, "99999"},   {100000, 5, "*****"}, {-9999, 5, "-9999"},
      {-10000, 5, "*****"}, {LLONG_MIN, 3, "***"}, {LLONG_MIN, 20, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(edit_i(c.v, c.w), c.want) << "I" << c.w << " of " << c.v;
}

TEST(FreeFormat, RealsReadAsRealsAndRoundTrip) {
  EXPECT_EQ(free_real(10000.0), "10000.0");
  EXPECT_EQ(free_real(1000.0), "1000.0");
  EXPECT_EQ(free_real(0.1), "0.1");
  EXPECT_EQ(free_real(-2.5), "-2.5");
  EXPECT_EQ(free_real(0.0), "0.0");
  EXPECT_EQ(free_real(1e-5), "1e-05");
  EXPECT_EQ(free_real(std::pow(10.0, -4.0)), "0.0001");
  EXPECT_EQ(free_real(0.001026508606555341), "0.001026508606555341");
  EXPECT_EQ(free_real(-9.5e-5), "-9.5e-05");
  EXPECT_EQ(free_real(123456789012345.0), "123456789012345.0");
  EXPECT_EQ(free_real(1e15), "1e+15");

  const double values[] = {1.0 / 3.0,      0.1 + 0.2, std::nextafter(1.0, 2.0), std::nextafter(1e-4, 0.0),
                           6.02214076e23,  -4.9406564584124654e-324, DBL_MAX, DBL_MIN, 2.0 / 3.0 * 1e-200,
                           4.3924885e-08,  std::nextafter(1e15, 0.0), -1234.5678901234567};
  for (double v : values) {
    const std::string s = free_real(v);
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
  }
}

TEST(FreeFormat, ComplexAndRecords) {
  EXPECT_EQ(free_complex(cplx(1.5, -0.25)), "(1.5,-0.25)");
  EXPECT_EQ(free_complex(cplx(0.0, 1.0 / 3.0)), "(0.0,0.3333333333333333)");
  EXPECT_EQ(free_record("x=", 0.01, "  y=", 0.02), "x= 0.01   y= 0.02");
  EXPECT_EQ(free_record("    frequency  ", 10000.0), "    frequency   10000.0");
  EXPECT_EQ(free_record(" "), " ");
}

}  // namespace
}  // namespace csamt::fmt
