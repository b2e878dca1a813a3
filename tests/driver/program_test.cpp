// The program itself, run in a scratch directory: a full run on a three-layer
// model, and the early ends with their messages and statuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "io/format.hpp"
#include "runtime/fatal.hpp"
#include "support.hpp"

namespace csamt {
namespace {

namespace fs = std::filesystem;
using testing_support::lines_of;
using testing_support::read_file;
using testing_support::run_program_in;
using testing_support::ScratchDir;

// Ends in a slash so that a bare fixture name can be appended.
const std::string kFixtures = CSAMT_TEST_DIR "/fixtures/";

// The search resumes one character after the start of each match, so overlapping matches count
// too: "aa" occurs twice in "aaa".
std::size_t count_of(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t pos = hay.find(needle); pos != std::string::npos; pos = hay.find(needle, pos + 1)) ++n;
  return n;
}

// Expects a record of the form (re,im). The first strtod starts after the parenthesis and leaves
// end at the comma, and the second starts one past it: "(1.5,-2.0)" gives 1.5 and -2.0.
cplx parse_complex(const std::string& rec) {
  char* end = nullptr;
  const double re = std::strtod(rec.c_str() + 1, &end);
  const double im = std::strtod(end + 1, nullptr);
  return {re, im};
}

// Formats a value the way the report's tensor block shows it, real then imaginary part with
// nothing between them.
std::string e12(cplx z) { return fmt::edit_e(z.real(), 12, 4) + fmt::edit_e(z.imag(), 12, 4); }

TEST(Program, FullRunWritesNinePassesAndImpedAgreesWithTheReport) {
  ScratchDir dir;
  fs::copy_file(kFixtures + "three_layer.in", dir / "parame.in");
  const auto run = run_program_in(dir.path(), CSAMT1D_EXE);
  ASSERT_EQ(run.status, exit_ok) << run.err;
  EXPECT_EQ(run.err, "");

  const auto out = lines_of(run.out);
  // Each pass prints eight records: a blank one, the frequency, and six of echo (title, empty
  // line, column heads, three layers). The indexing below relies on this, so a wrong count ends
  // the test here.
  ASSERT_EQ(out.size(), 9u * 8u);
  const char* freq_records[] = {"10000.0", "1000.0", "100.0", "10.0", "1.0", "0.1", "0.01", "0.001", "0.0001"};
  for (int k = 0; k < 9; ++k) {
    const std::size_t at = static_cast<std::size_t>(8 * k);
    EXPECT_EQ(out[at], " ");
    // The label is 15 characters long and the number follows it. Comparing numbers instead of text
    // leaves the notation of small frequencies open.
    EXPECT_EQ(std::strtod(out[at + 1].c_str() + 15, nullptr), std::strtod(freq_records[k], nullptr)) << out[at + 1];
    EXPECT_EQ(out[at + 1].substr(0, 15), "    frequency  ");
    EXPECT_EQ(out[at + 2], "    model parameters:");
    EXPECT_EQ(out[at + 7], "       3          0.0020          1.0000");
  }

  const std::string result = read_file(dir / "result.out");
  EXPECT_EQ(count_of(result, "    model parameters:\n"), 9u);
  EXPECT_EQ(count_of(result, " fields by a x-directed dipole\n"), 9u);
  EXPECT_EQ(count_of(result, " impedance tensor and tipper vector\n"), 9u);
  EXPECT_EQ(lines_of(result).back().substr(0, 5), "   A=") << "the A and B record ends the report";

  const auto imped = lines_of(read_file(dir / "imped.out"));
  // Nine passes of seven records, one frequency and six complex values.
  ASSERT_EQ(imped.size(), 63u);
  std::size_t search_from = 0;
  for (int k = 0; k < 9; ++k) {
    cplx z[6];
    // Record 7k is the frequency, so the values start one later, in the order Zxx, Zxy, Zyx, Zyy,
    // A, B. For k=2 and j=3 this reads record 18, Zyy of the third pass.
    for (int j = 0; j < 6; ++j) z[j] = parse_complex(imped[static_cast<std::size_t>(7 * k + 1 + j)]);
    // The values read back from imped.out are rounded again to the report's shorter form, so the
    // two files must agree to every digit the report shows.
    const std::string block = " Zxx=" + e12(z[0]) + " Zxy=" + e12(z[1]) + "\n Zyx=" + e12(z[2]) + " Zyy=" +
                              e12(z[3]) + "\n   A=" + e12(z[4]) + "   B=" + e12(z[5]) + "\n";
    // Each search starts behind the previous block, so the blocks must appear in pass order and
    // one block cannot satisfy two passes.
    const std::size_t pos = result.find(block, search_from);
    ASSERT_NE(pos, std::string::npos) << "pass " << k + 1 << ": tensor block does not show imped.out's values";
    search_from = pos + block.size();
  }
}

TEST(Program, MissingModelFileEndsAfterTheProgressRecordsWithStatus3) {
  ScratchDir dir;
  const auto run = run_program_in(dir.path(), CSAMT1D_EXE);
  EXPECT_EQ(run.status, exit_model_input);
  // The frequency is announced before the model is opened, so the records of the first pass appear
  // although the file is absent.
  EXPECT_EQ(run.out, " \n    frequency   10000.0\n");
  EXPECT_EQ(run.err, "csamt1d: parame.in: cannot open the model file: No such file or directory\n");
  EXPECT_EQ(read_file(dir / "result.out"), "");
  EXPECT_EQ(read_file(dir / "imped.out"), "");
}

TEST(Program, MalformedModelFilesEndWithStatus3AndTheirMessage) {
  const struct {
    const char* fixture;
    const char* message;
  } cases[] = {
      {"too_many_layers.in", "csamt1d: parame.in, line 1: the layer count 34 is outside 1..33\n"},
      {"not_a_number.in", "csamt1d: parame.in, line 3: expected lamda of layer 2 (a real number), found \"abc\"\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // The fixture is copied under the name the program reads, which is why the messages say
    // parame.in. A count of 34 is one above the largest accepted.
    fs::copy_file(kFixtures + c.fixture, dir / "parame.in");
    const auto run = run_program_in(dir.path(), CSAMT1D_EXE);
    EXPECT_EQ(run.status, exit_model_input) << c.fixture;
    EXPECT_EQ(run.out, " \n    frequency   10000.0\n") << c.fixture;
    EXPECT_EQ(run.err, c.message);
  }
}

TEST(Program, OutputFileThatCannotBeOpenedEndsWithStatus7) {
  ScratchDir dir;
  fs::copy_file(kFixtures + "three_layer.in", dir / "parame.in");
  // A directory in the file's place makes opening for writing fail even for root, which removing
  // permissions would not do.
  fs::create_directory(dir / "imped.out");
  const auto run = run_program_in(dir.path(), CSAMT1D_EXE);
  EXPECT_EQ(run.status, exit_output_io);
  // No progress record yet: the output files are opened before the first pass is announced.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "csamt1d: cannot open imped.out for writing: Is a directory\n");
}

}  // namespace
}  // namespace csamt
