// The cosine and sine filter tables: stored entries and the transforms they give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "synthesis/filters.hpp"
#include "csamt1d/constants.hpp"

namespace {

using csamt::cosine_weight;
using csamt::sine_weight;

struct Entry {
  const char* table;
  int index;
  const char* decimal;
};

// Ends of both tables, the largest weights and the weight at k r = 1, as the
// decimals they were designed as; each must be the float nearest that decimal.
TEST(FilterTables, EntriesAreTheDecimalsRoundedToFloat) {
  const Entry entries[] = {
      {"cop", 1, "5.809722e-21"},  {"cop", 2, "8.206439e-21"},  {"cop", 131, "1.536326e-1"},
      {"cop", 140, "5.718128e-1"}, {"cop", 179, "8.487818e-9"}, {"cop", 180, "-5.355385e-9"},
      {"con", 1, "5.8097235e-8"},  {"con", 2, "6.5186185e-8"},  {"con", 131, "1.0049784e-1"},
      {"con", 139, "5.1251173e-1"}, {"con", 179, "-1.0881614e-8"}, {"con", 180, "6.865987e-9"},
  };
  for (const Entry& e : entries) {
    const float expected = std::strtof(e.decimal, nullptr);
    const std::array<float, 180>& table = e.table[2] == 'p' ? csamt::sine_weights : csamt::cosine_weights;
    EXPECT_EQ(table[static_cast<std::size_t>(e.index - 1)], expected) << e.table << "(" << e.index << ")";
    const double widened = e.table[2] == 'p' ? sine_weight(e.index) : cosine_weight(e.index);
    EXPECT_EQ(widened, static_cast<double>(expected)) << e.table << "(" << e.index << ")";
  }
}

// The leading entries follow the small-argument laws (k r)^(1/2) and (k r)^(3/2)
// of the two transform kernels: constant ratios 10^0.05 and 10^0.15 per entry.
// A row shifted or a digit lost in the table breaks the progression.
TEST(FilterTables, LeadingEntriesGrowGeometrically) {
  for (int i = 1; i < 60; ++i) {
    EXPECT_NEAR(cosine_weight(i + 1) / cosine_weight(i), std::pow(10.0, 0.05), 1e-5) << "con " << i;
    EXPECT_NEAR(sine_weight(i + 1) / sine_weight(i), std::pow(10.0, 0.15), 1e-5) << "cop " << i;
  }
}

// r^(-1/2) sum g(k_i) sqrt(k_i) W(i), with k_i = 10^((i - 131)/10) / r, over the
// entries first..last.
double filter_sum(double (*w)(int), double r, int first = 1, int last = 180) {
  double s = 0.0;
  for (int i = first; i <= last; ++i) {
    const double k = std::pow(10.0, (i - 131) / 10.0) / r;
    s += std::exp(-k) * std::sqrt(k) * w(i);
  }
  return s / std::sqrt(r);
}

struct SumCase {
  const char* table;
  double r;
  double expected;  // the filter's own result, seven significant digits
  double exact;     // sqrt(2/pi) times the cosine or sine transform of exp(-k)
};

// sqrt(2/pi) int exp(-k) cos(k r) dk = sqrt(2/pi) / (1 + r^2) and the sine
// transform sqrt(2/pi) r / (1 + r^2).
TEST(FilterTables, TransformsOfExpMinusK) {
  const double s2p = std::sqrt(2.0 / csamt1d::pi);
  const SumCase cases[] = {
      {"con", 1.0, 0.3989426, s2p * 0.5},    {"cop", 1.0, 0.3989420, s2p * 0.5},
      {"con", 10.0, 7.898111e-3, s2p / 101}, {"cop", 10.0, 7.899916e-2, s2p * 10 / 101},
      {"con", 0.1, 0.7899849, s2p / 1.01},   {"cop", 0.1, 7.899832e-2, s2p * 0.1 / 1.01},
  };
  for (const SumCase& c : cases) {
    double (*w)(int) = c.table[2] == 'p' ? sine_weight : cosine_weight;
    const double s = filter_sum(w, c.r);
    // Seven significant digits: within half a unit of the seventh.
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(c.expected))) - 6);
    EXPECT_NEAR(s, c.expected, 0.5 * unit) << c.table << " r=" << c.r;
    // The filter's error against the exact transform is a few parts in 1e4 at worst.
    EXPECT_NEAR(s, c.exact, 3e-4 * c.exact) << c.table << " r=" << c.r;
  }
}

// The integration reads only entries 50 to 165; at r = 1 the others add nothing
// in the first seven digits.
TEST(FilterTables, SummedRangeCarriesTheTransform) {
  for (double (*w)(int) : {cosine_weight, sine_weight}) {
    const double full = filter_sum(w, 1.0);
    const double used = filter_sum(w, 1.0, 50, 165);
    EXPECT_NEAR(used, full, 0.5e-7);
  }
}

}  // namespace
