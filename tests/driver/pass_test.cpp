// The model input phase of a pass: echo and coordinates block, k0s, guard.
#include "driver/pass.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "runtime/fatal.hpp"
#include "support.hpp"

namespace csamt {
namespace {

using testing_support::flush_before_fork;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::stdout_to;

const std::string kThreeLayer = CSAMT_TEST_DIR "/fixtures/three_layer.in";

// Compared as a whole string, so column widths and blanks count too. The bottom layer has no
// thickness column, because it extends downward without end.
const std::string kEcho =
    "    model parameters:\n"
    "\n"
    "    layer      sigmat           lamda           thickness\n"
    "       1          0.0100          1.0000        500.0000\n"
    "       2          0.1000          1.5000        300.0000\n"
    "       3          0.0020          1.0000\n";

TEST(ModelInputPhase, EchoOnScreenThenEchoAndCoordinatesInResultAt10kHzAnd10mHz) {
  const struct {
    // The result file prints the frequency in seven characters with one decimal: 10000.0 fills
    // them exactly, while 0.01 rounds to 0.0 behind four blanks.
    double freq;
    const char* freq_field;
  } cases[] = {{10000.0, "10000.0"}, {0.01, "    0.0"}};
  for (const auto& c : cases) {
    std::ostringstream screen, result;
    const std::vector<Layer> model = model_input_phase(1000.0, 1000.0, c.freq, PassIo{screen, result, kThreeLayer});
    EXPECT_EQ(screen.str(), kEcho);
    EXPECT_EQ(result.str(), kEcho +
                                "\n"
                                "   coordinates of the observation point:  x= 1000.0  y= 1000.0\n"
                                "\n"
                                "   frequency=" +
                                c.freq_field + "\n");
    ASSERT_EQ(model.size(), 3u);
    EXPECT_EQ(model[1].anisotropy, 1.5);
    EXPECT_EQ(model[1].thickness, 300.0);
  }
}

TEST(ModelInputPhase, ReadsTheFileAfreshEachPass) {
  ScratchDir dir;
  const std::string path = (dir / "parame.in").string();
  std::ostringstream screen, result;
  dir.write("parame.in", "2\n0.01 1 500\n0.002 1\n");
  EXPECT_EQ(model_input_phase(1000.0, 1000.0, 10.0, PassIo{screen, result, path}).size(), 2u);
  // The same path now holds one layer instead of two, so a model kept from the first call would
  // show up as a size of 2.
  dir.write("parame.in", "1\n0.5 2\n");
  const std::vector<Layer> second = model_input_phase(1000.0, 1000.0, 1.0, PassIo{screen, result, path});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].sigma, 0.5);
  EXPECT_EQ(second[0].thickness, 0.0);  // nothing of the earlier model survives
}

// A refused point: echo and coordinates are already in result.out, the two
// guard records follow the echo on standard output, status exit_guard.
TEST(ModelInputPhase, GuardStopsInsideTheSquareIncludingItsBoundary) {
  // The first case is the corner itself, with both coordinates equal to the limit. The record
  // shows the coordinates as given, including the sign of a negative zero.
  const struct {
    double x, y;
    const char* record;
  } cases[] = {{0.01, 0.01, "x= 0.01   y= 0.01"}, {-0.01, 0.005, "x= -0.01   y= 0.005"}, {0.0, -0.0, "x= 0.0   y= -0.0"}};
  for (const auto& c : cases) {
    ScratchDir dir;
    flush_before_fork();
    // The statement runs in a child process, so its output can only be checked through files.
    // Ending the process skips the destructor of the local result stream, which is why it is
    // registered first: its buffered text must still reach result.out. If the guard let the point
    // through, exit(0) would give the wrong status.
    EXPECT_EXIT(
        {
          stdout_to(dir / "stdout");
          std::ofstream result(dir / "result.out");
          fatal::register_stream(result);
          (void)model_input_phase(c.x, c.y, 100.0, PassIo{std::cout, result, kThreeLayer});
          std::exit(0);
        },
        ::testing::ExitedWithCode(exit_guard), "");
    EXPECT_EQ(read_file(dir / "stdout"),
              kEcho + "stop! x and y are too small; check input data\n" + c.record + "\n");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(read_file(dir / "result.out").rfind(kEcho + "\n   coordinates", 0), 0u);
  }
}

TEST(ModelInputPhase, GuardLetsPointsOutsideTheSquareThrough) {
  EXPECT_TRUE(too_close_to_source(0.01, 0.01));
  EXPECT_TRUE(too_close_to_source(-0.01, -0.01));
  // A point is refused only when both coordinates are within 0.01 m, so one larger coordinate is
  // enough to pass. The limit has no tolerance: 0.0100000001 is already outside.
  EXPECT_FALSE(too_close_to_source(0.01, 0.02));
  EXPECT_FALSE(too_close_to_source(0.02, 0.01));
  EXPECT_FALSE(too_close_to_source(0.0100000001, 0.0));
  std::ostringstream screen, result;
  (void)model_input_phase(0.01, 0.02, 100.0, PassIo{screen, result, kThreeLayer});
  EXPECT_EQ(screen.str(), kEcho);
}

TEST(ModelInputPhase, UnreadableModelStopsWithItsMessageAndStatus3) {
  ScratchDir dir;
  const std::string bad = CSAMT_TEST_DIR "/fixtures/not_a_number.in";
  flush_before_fork();
  EXPECT_EXIT(
      {
        stdout_to(dir / "stdout");
        std::ostringstream result;
        (void)model_input_phase(1000.0, 1000.0, 100.0, PassIo{std::cout, result, bad});
        std::exit(0);
      },
      ::testing::ExitedWithCode(exit_model_input),
      "csamt1d: .*not_a_number.in, line 3: expected lamda of layer 2 \\(a real number\\), found \"abc\"");
  // The error is in layer 2, yet not even layer 1 is echoed: the model must be read completely
  // before anything is printed.
  EXPECT_EQ(read_file(dir / "stdout"), "");
}

}  // namespace
}  // namespace csamt
