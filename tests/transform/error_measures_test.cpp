// The scaled-error metric: differences over the largest field of the dipole,
// not over each component's own size.
#include <gtest/gtest.h>

#include <complex>

#include "transform/error_measures.hpp"

namespace {

using cplx = std::complex<double>;
namespace tf = csamt::transform;

struct Dipole {
  cplx ex, ey, hx, hy, hz;
};
struct Both {
  Dipole x, y;
};

// On the x axis Ey of the x-directed dipole vanishes: an error of 1e-9 in it
// is 1e-9 of |Ex| = 1 (not 1e3 of |Ey| = 1e-12), and the same for Hz among
// the magnetic fields.  The scale is the first argument's.
TEST(ScaledDifference, OverTheLargestFieldOfTheDipole) {
  const Dipole value{{0.6, 0.8}, {1e-12, 0.0}, {0.0, -3.0}, {4.0, 0.0}, {0.0, 2e-15}};
  struct Case {
    const char* what;
    Dipole other;
    double e, h;
  };
  Dipole tiny_ey = value, tiny_hz = value, both = value, big = value;
  tiny_ey.ey += cplx(0.0, 1e-9);
  tiny_hz.hz += cplx(5e-9, 0.0);
  both.ex -= cplx(3e-7, 4e-7);  // |dEx| = 5e-7 of |Ex| = 1
  both.hy += cplx(0.0, 2.5e-6);  // 2.5e-6 of |Hy| = 4 (|Hx| = 3)
  big.ex = cplx(0.0, 0.0);
  const Case cases[] = {
      {"same", value, 0.0, 0.0},
      {"small Ey", tiny_ey, 1e-9, 0.0},
      {"small Hz", tiny_hz, 0.0, 5e-9 / 4.0},
      {"E and H", both, 5e-7, 2.5e-6 / 4.0},
      {"Ex lost", big, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(tf::scaled_difference_e(value, c.other), c.e, 1e-15 * (1.0 + c.e)) << c.what;
    EXPECT_NEAR(tf::scaled_difference_h(value, c.other), c.h, 1e-15 * (1.0 + c.h)) << c.what;
  }
  // Scaled by the first argument: Ex lost from the other side is 1 / 1e-12.
  EXPECT_NEAR(tf::scaled_difference_e(big, value), 1e12, 1e-3);
}

// Both dipoles: the larger of the two, whichever dipole it comes from.
TEST(ScaledDifference, BothDipolesTakeTheLarger) {
  const Dipole d{{1.0, 0.0}, {0.0, 0.0}, {0.0, 1.0}, {0.0, 0.0}, {0.0, 0.0}};
  Dipole e = d, h = d;
  e.ey = cplx(2e-6, 0.0);
  h.hz = cplx(0.0, 3e-6);
  EXPECT_DOUBLE_EQ(tf::scaled_difference_e_both(Both{d, d}, Both{d, e}), 2e-6);
  EXPECT_DOUBLE_EQ(tf::scaled_difference_e_both(Both{d, d}, Both{e, d}), 2e-6);
  EXPECT_DOUBLE_EQ(tf::scaled_difference_h_both(Both{d, d}, Both{h, e}), 3e-6);
  EXPECT_EQ(tf::scaled_difference_h_both(Both{d, d}, Both{e, e}), 0.0);
}

}  // namespace
