// Impedance tensor and tipper from synthetic fields, and the result.out blocks.
#include "response/tensor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "driver/support.hpp"
#include "io/report.hpp"
#include "runtime/fatal.hpp"
#include "runtime/traps.hpp"

namespace csamt {
namespace {

using testing_support::flush_before_fork;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::stdout_to;

// Fields of roughly the sizes a run gives at (1000, 1000) m, without symmetry.
Fields general_fields() {
  Fields f;
  // Components run Ex, Ey, Hx, Hy, Hz. The horizontal H of this dipole and of the y one below must
  // stay linearly independent, or the tensor has no solution.
  f.x = {cplx(3.1e-9, -1.2e-9), cplx(2.2e-9, 4.0e-10), cplx(-1.7e-10, 6.3e-11), cplx(4.4e-11, -2.9e-11),
         cplx(7.5e-12, 1.1e-12)};
  f.y = {cplx(-9.0e-10, 2.5e-9), cplx(1.9e-9, -3.3e-9), cplx(5.1e-11, 8.8e-12), cplx(-2.6e-10, 1.4e-10),
         cplx(-3.2e-12, 6.6e-12)};
  return f;
}

// With Hy of y equal to Hx of x, and Hx of y equal to minus Hy of x, the determinant x.hx * y.hy -
// x.hy * y.hx becomes hx^2 + hy^2. Negation is exact, so the test can ask for equality.
TEST(ImpedanceTensor, SymmetricFieldsGiveTheSumOfSquaresAsDeterminant) {
  Fields f = general_fields();
  f.y.hy = f.x.hx;
  f.y.hx = -f.x.hy;
  EXPECT_EQ(magnetic_determinant(f), f.x.hx * f.x.hx + f.x.hy * f.x.hy);
}

// Solves nothing itself: it puts the six results back into E = Z H and Hz = A Hx + B Hy. Two
// dipoles with three equations each fix the six unknowns, so a swapped index or sign shows up.
TEST(ImpedanceTensor, EachDipoleSatisfiesTheTensorRelations) {
  const Fields f = general_fields();
  const TensorResults z = csamt::impedance_tensor(f);
  const cplx zxx = z[0], zxy = z[1], zyx = z[2], zyy = z[3], a = z[4], b = z[5];
  for (const DipoleFields* d : {&f.x, &f.y}) {
    // Both E components share one scale, so a component that is small through cancellation is not
    // held to its own size.
    const double e_scale = std::abs(d->ex) + std::abs(d->ey);
    EXPECT_LT(std::abs(d->ex - (zxx * d->hx + zxy * d->hy)), 1e-14 * e_scale);
    EXPECT_LT(std::abs(d->ey - (zyx * d->hx + zyy * d->hy)), 1e-14 * e_scale);
    EXPECT_LT(std::abs(d->hz - (a * d->hx + b * d->hy)), 1e-14 * std::abs(d->hz));
  }
}

TEST(FieldBlocks, ByteExactLayout) {
  Fields f;
  // Edge cases of the number format: -0.99996 rounds up to -0.1000E+01, 1e-101 needs a three-digit
  // exponent and loses its E (0.1000-100), and -0.0 prints without a sign.
  f.x = {cplx(1.234e-5, -1.234e-5), cplx(0.0, 1.0), cplx(-0.99996, 123456.0), cplx(1e-101, -0.0),
         cplx(2.5e-3, 0.0)};
  f.y = {cplx(0.0, 0.0), cplx(-7.0, 7.0), cplx(1.0, 2.0), cplx(3.0, 4.0), cplx(-5.0e10, 6.0e-10)};
  // Deliberately unrelated to f: the blocks print the tensor they are handed.
  const TensorResults z = {cplx(1.0, 0.0), cplx(0.0, -1.0), cplx(0.5, 0.25), cplx(-0.125, 8.0),
                           cplx(1e-4, -1e-4), cplx(0.0, 0.0)};
  const std::string want =
      "\n"
      "\n"
      " fields by a x-directed dipole\n"
      "\n"
      "  Ex=  0.1234E-04 -0.1234E-04  Ey=  0.0000E+00  0.1000E+01\n"
      "  Hx= -0.1000E+01  0.1235E+06  Hy=  0.1000-100  0.0000E+00\n"
      "  Hz=  0.2500E-02  0.0000E+00\n"
      "\n"
      "\n"
      "\n"
      " fields by a y-directed dipole\n"
      "\n"
      "  Ex=  0.0000E+00  0.0000E+00  Ey= -0.7000E+01  0.7000E+01\n"
      "  Hx=  0.1000E+01  0.2000E+01  Hy=  0.3000E+01  0.4000E+01\n"
      "  Hz= -0.5000E+11  0.6000E-09\n"
      "\n"
      "\n"
      "\n"
      " impedance tensor and tipper vector\n"
      "\n"
      " Zxx=  0.1000E+01  0.0000E+00 Zxy=  0.0000E+00 -0.1000E+01\n"
      " Zyx=  0.5000E+00  0.2500E+00 Zyy= -0.1250E+00  0.8000E+01\n"
      "   A=  0.1000E-03 -0.1000E-03   B=  0.0000E+00  0.0000E+00\n";
  EXPECT_EQ(field_blocks(f, z), want);
}

// Linearly dependent horizontal magnetic fields: the division traps before
// any block of the pass is written.
TEST(ImpedanceTensor, ZeroDeterminantEndsTheRunThroughTheTrap) {
  ScratchDir dir;
  Fields f = general_fields();
  // Doubling is exact in binary, so the two products cancel to exactly zero; a merely tiny
  // determinant would not trap.
  f.y.hx = 2.0 * f.x.hx;
  f.y.hy = 2.0 * f.x.hy;
  ASSERT_EQ(magnetic_determinant(f), cplx(0.0, 0.0));
  flush_before_fork();
  // The body runs in a child process, so the evidence comes back through files. Reaching exit(0)
  // would mean that no trap fired, and fails the test.
  EXPECT_EXIT(
      {
        stdout_to(dir / "stdout");
        std::ofstream result(dir / "result.out");
        fatal::register_stream(result);
        arm_traps();
        result << "echo of this pass\n";
        const TensorResults z = csamt::impedance_tensor(f);
        result << field_blocks(f, z);
        std::exit(0);
      },
      ::testing::ExitedWithCode(exit_fp_trap), "");
  // Either kind is accepted for the complex division; "invalid" is padded to the width of
  // "division by zero".
  const std::string out = read_file(dir / "stdout");
  EXPECT_TRUE(std::regex_match(out, std::regex("ieee exception code 20[08], (division by zero|invalid         )"
                                               ",at pc\\*\\*\\*\\*\\*\n")))
      << out;
  // The echo was written without a flush, yet must survive the trap, with nothing after it.
  EXPECT_EQ(read_file(dir / "result.out"), "echo of this pass\n");
}

}  // namespace
}  // namespace csamt
