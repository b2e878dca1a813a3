// The response stays inside the normal double range over the grid the
// integrations sample, with the floating-point traps of the program armed.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "earth/surface_coefficients.hpp"
#include "earth_cases.hpp"

namespace csamt {
namespace {

using earth_test::set_frequency;
using earth_test::set_pair;
using earth_test::EarthSample;

// The point being evaluated, for the message of a trap.
char g_point[256];

extern "C" void report_trap(int) {
  const char head[] = "floating-point trap at ";
  (void)!write(2, head, sizeof head - 1);
  (void)!write(2, g_point, std::strlen(g_point));
  (void)!write(2, "\n", 1);
  _exit(1);
}

struct Stack {
  std::vector<Layer> layers;
  const char* name;
};

// Every frequency of the sweep, kr from 1e-11 to 10^3.5 1/m by quarter decades,
// along kx, along ky and off the axes.
void sweep(EarthSample& rec, const Stack& stack, std::ostream& messages) {
  rec.layers = stack.layers;
  for (int fe = -4; fe <= 4; ++fe) {
    const double f = std::pow(10.0, fe);
    set_frequency(rec, f);
    for (int q = -44; q <= 14; ++q) {
      const double kr = std::pow(10.0, 0.25 * q);
      const double dirs[3][2] = {{kr, 0.0}, {kr * 0.8, kr * 0.6}, {0.0, kr}};
      for (const auto& d : dirs) {
        std::snprintf(g_point, sizeof g_point, "%s f=%g kx=%g ky=%g", stack.name, f, d[0], d[1]);
        set_pair(rec, d[0], d[1]);
        // Both solves: the program runs the legacy grid's with the traps armed.
        for (EarthSolve solve : {EarthSolve::standard, EarthSolve::legacy_grid}) {
          const SurfaceCoefficients c = surface_coefficients(rec.earth(), rec.pair, &messages, solve);
          (void)c;
        }
      }
    }
  }
}

std::vector<Stack> stacks_of_the_grid() {
  std::vector<Stack> out;
  const double sig[] = {1e-4, 1e-2, 1.0, 10.0};
  const double thick[] = {1.0, 100.0, 1e4};
  for (double s1 : sig)
    for (double s2 : sig)
      for (double s3 : sig)
        for (double h1 : thick)
          for (double h2 : thick) out.push_back({{{s1, 2.0, h1}, {s2, 1.0, h2}, {s3, 0.5, 0.0}}, "three-layer"});
  // Deep stacks: thick conductive layers between resistive ones, ten and 33 layers.
  for (double s : sig)
    for (double h : thick)
      for (int n : {10, 33}) {
        if (n == 33 && h != 100.0) continue;
        Stack st{{}, n == 10 ? "ten-layer" : "33-layer"};
        for (int m = 1; m <= n; ++m) st.layers.push_back({m % 2 ? s : 1e-4, m % 3 == 0 ? 0.5 : 1.5, h});
        out.push_back(st);
      }
  return out;
}

// Runs in the child of a death test: arms the traps, sweeps, exits 0 when no
// trap fired and the solver wrote no message.
[[noreturn]] void sweep_with_traps(const std::vector<Stack>& stacks) {
  std::signal(SIGFPE, report_trap);
  EarthSample rec;
  std::ostringstream messages;
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW);
  for (const Stack& s : stacks) sweep(rec, s, messages);
  fedisableexcept(FE_ALL_EXCEPT);
  std::fputs(messages.str().c_str(), stderr);
  std::exit(messages.str().empty() ? 0 : 2);
}

TEST(SurfaceCoefficientsRangeDeathTest, NoTrapOverTheIntegrationGrid) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<Stack> stacks = stacks_of_the_grid();
  EXPECT_EXIT(sweep_with_traps(stacks), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace csamt
