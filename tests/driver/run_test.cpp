// The run driver with a stand-in for the pass: sweep order, progress records,
// imped.out records, file handling and what a trap leaves behind.
#include "driver/run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <ostream>
#include <sstream>
#include <vector>

#include "io/format.hpp"
#include "runtime/fatal.hpp"
#include "runtime/traps.hpp"
#include "support.hpp"

namespace csamt {
namespace {

namespace fs = std::filesystem;
using testing_support::flush_before_fork;
using testing_support::lines_of;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::stdout_to;

// Compared with EXPECT_EQ below, so the driver must pass exactly these doubles; values that drift
// through repeated division would fail.
const double kSweep[] = {10000.0, 1000.0, 100.0, 10.0, 1.0, 0.1, 0.01, 0.001, 0.0001};

// Distinct results for pass k, so that every imped.out record can be checked.
TensorResults results_of(int k) {
  TensorResults z;
  // k counts from 0. For k=1 and j=5 the value is about (1.2, -1.2e-6). Dividing by 3 gives
  // fractions that do not end in decimal, so digits lost in writing show up when the record is
  // read back.
  for (int j = 0; j < 6; ++j) z[static_cast<std::size_t>(j)] = cplx(k + 0.1 * (j + 1) / 3.0, -(j + 1) * 1e-7 * (k + 1));
  return z;
}

// Plays the pass and notes each frequency it is called with. The function from fn() holds a
// pointer to this object, so the Recorder has to outlive the sweep and stay in place.
struct Recorder {
  std::vector<double> freqs;
  std::ostream* screen = nullptr;

  PassFn fn() {
    return [this](TensorResults& zab, double x, double y, double freque, std::ostream& result) {
      EXPECT_EQ(x, 1000.0);
      EXPECT_EQ(y, 1000.0);
      // Taken before the push_back, so the first call is pass 0.
      const int k = static_cast<int>(freqs.size());
      freqs.push_back(freque);
      // Writing to the same stream as the driver makes the order of progress record and pass
      // visible in one string.
      if (screen) *screen << "echo " << k << "\n";
      result << "blocks of pass " << k << "\n";
      zab = results_of(k);
    };
  }
};

TEST(RunDriver, NinePassesDescendingWithProgressRecordsBeforeEachPass) {
  ScratchDir dir;
  std::ostringstream screen;
  Recorder rec;
  rec.screen = &screen;
  ASSERT_EQ(run_sweep(rec.fn(), dir.path(), screen), exit_ok);

  ASSERT_EQ(rec.freqs.size(), 9u);
  std::string want_screen, want_result;
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(rec.freqs[static_cast<std::size_t>(k)], kSweep[k]) << "pass " << k + 1;
    // The progress record comes first and the pass's own output after it, for each frequency in
    // turn.
    want_screen += " \n    frequency   " + fmt::free_real(kSweep[k]) + "\necho " + std::to_string(k) + "\n";
    want_result += "blocks of pass " + std::to_string(k) + "\n";
  }
  EXPECT_EQ(screen.str(), want_screen);
  EXPECT_EQ(read_file(dir / "result.out"), want_result);
  // The expected text above is built with fmt::free_real, so this literal pins the actual form of
  // the number independently of that function.
  EXPECT_EQ(lines_of(screen.str())[1], "    frequency   10000.0");
}

TEST(RunDriver, SixtyThreeImpedRecordsInFullPrecision) {
  ScratchDir dir;
  std::ostringstream screen;
  Recorder rec;
  ASSERT_EQ(run_sweep(rec.fn(), dir.path(), screen), exit_ok);

  const auto lines = lines_of(read_file(dir / "imped.out"));
  ASSERT_EQ(lines.size(), 63u);
  for (int k = 0; k < 9; ++k) {
    const auto& f = lines[static_cast<std::size_t>(7 * k)];
    EXPECT_EQ(std::strtod(f.c_str(), nullptr), kSweep[k]);
    const TensorResults z = results_of(k);
    for (int j = 0; j < 6; ++j) {
      const std::string& rec_line = lines[static_cast<std::size_t>(7 * k + 1 + j)];
      ASSERT_EQ(rec_line.front(), '(');
      ASSERT_EQ(rec_line.back(), ')');
      char* end = nullptr;
      // strtod leaves end at the first character it cannot use, so the two checks on *end prove
      // that nothing stands between the numbers and their delimiters.
      const double re = std::strtod(rec_line.c_str() + 1, &end);
      ASSERT_EQ(*end, ',');
      const double im = std::strtod(end + 1, &end);
      ASSERT_EQ(*end, ')');
      // Exact equality: the text must carry enough digits to restore the same double, up to 17
      // significant ones.
      EXPECT_EQ(re, z[static_cast<std::size_t>(j)].real());
      EXPECT_EQ(im, z[static_cast<std::size_t>(j)].imag());
    }
  }
}

TEST(RunDriver, EarlierOutputFilesAreReplacedNotAppendedTo) {
  ScratchDir dir;
  const std::string junk(100000, 'x');
  dir.write("result.out", junk);
  dir.write("imped.out", junk);
  std::ostringstream screen;
  Recorder rec;
  ASSERT_EQ(run_sweep(rec.fn(), dir.path(), screen), exit_ok);
  std::string want_result;
  for (int k = 0; k < 9; ++k) want_result += "blocks of pass " + std::to_string(k) + "\n";
  EXPECT_EQ(read_file(dir / "result.out"), want_result);  // the run's report alone
  EXPECT_EQ(read_file(dir / "imped.out").find('x'), std::string::npos);
  EXPECT_EQ(lines_of(read_file(dir / "imped.out")).size(), 63u);
}

// A division by zero in pass 3: passes 1 and 2 are complete in imped.out, the
// report holds what pass 3 wrote before the trap, the trap line ends stdout.
TEST(RunDriver, TrapInPassThreeLeavesPassesOneAndTwoComplete) {
  ScratchDir dir;
  flush_before_fork();
  // The trap ends the process, so the sweep runs in a child and the parent examines the files it
  // leaves.
  EXPECT_EXIT(
      {
        stdout_to(dir / "stdout");
        arm_traps();
        int k = 0;
        const PassFn pass = [&k](TensorResults& zab, double, double, double, std::ostream& result) {
          result << "pass " << k + 1 << " echo\n";
          // volatile keeps the division at run time; a result folded by the compiler would raise
          // no trap.
          volatile double zero = 0.0;
          // k is 2 in the third pass. The division is evaluated before the insertion, so the trap
          // comes before anything more is added to the report.
          if (k == 2) result << 1.0 / zero;
          zab = results_of(k);
          ++k;
        };
        std::exit(run_sweep(pass, dir.path(), std::cout));
      },
      ::testing::ExitedWithCode(exit_fp_trap), "");
  const auto imped = lines_of(read_file(dir / "imped.out"));
  // Two passes of seven records. The trapped pass leaves not even its frequency record.
  ASSERT_EQ(imped.size(), 14u);
  // Record 7 is the frequency of pass 2 and record 13 its sixth value, so the second group is
  // whole from start to end.
  EXPECT_EQ(imped[7], "1000.0");
  EXPECT_EQ(imped[13], fmt::free_complex(results_of(1)[5]));
  EXPECT_EQ(read_file(dir / "result.out"), "pass 1 echo\npass 2 echo\npass 3 echo\n");
  // The progress record of pass 3 must come out ahead of the trap line, although it was written
  // through std::cout.
  EXPECT_EQ(read_file(dir / "stdout"),
            " \n    frequency   10000.0\n \n    frequency   1000.0\n \n    frequency   100.0\n"
            "ieee exception code 200, division by zero,at pc*****\n");
}

// An output file that cannot be opened (a directory in its place) ends the run
// before any pass, with nothing on the screen; one whose writes fail (a link to
// /dev/full) ends it after the pass whose output was lost.  Both with status 7
// and one message naming the file.
struct UnusableOutput {
  const char* name;
  const char* file;
  bool device_full;     // else a directory in its place
  const char* message;  // the whole of standard error
  std::size_t passes;   // passes run before the run ends
  const char* screen;   // the whole of the screen
};

void PrintTo(const UnusableOutput& c, std::ostream* os) { *os << c.name; }

class RunDriverOutput : public ::testing::TestWithParam<UnusableOutput> {};

TEST_P(RunDriverOutput, EndsWithStatus7AndNamesTheFile) {
  const UnusableOutput& c = GetParam();
  if (c.device_full && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchDir dir;
  if (c.device_full) {
    fs::create_symlink("/dev/full", dir / c.file);
  } else {
    fs::create_directory(dir / c.file);
  }
  std::ostringstream screen;
  Recorder rec;
  ::testing::internal::CaptureStderr();
  const int status = run_sweep(rec.fn(), dir.path(), screen);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, exit_output_io);
  EXPECT_EQ(err, std::string(c.message) + "\n");
  EXPECT_EQ(rec.freqs.size(), c.passes);
  EXPECT_EQ(screen.str(), c.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunDriverOutput,
    ::testing::Values(UnusableOutput{"result_out_cannot_be_opened", "result.out", false,
                                     "csamt1d: cannot open result.out for writing: Is a directory", 0, ""},
                      UnusableOutput{"imped_out_cannot_be_opened", "imped.out", false,
                                     "csamt1d: cannot open imped.out for writing: Is a directory", 0, ""},
                      UnusableOutput{"result_out_cannot_be_written", "result.out", true,
                                     "csamt1d: cannot write result.out: No space left on device", 1,
                                     " \n    frequency   10000.0\n"},
                      UnusableOutput{"imped_out_cannot_be_written", "imped.out", true,
                                     "csamt1d: cannot write imped.out: No space left on device", 1,
                                     " \n    frequency   10000.0\n"}),
    [](const ::testing::TestParamInfo<UnusableOutput>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace csamt
