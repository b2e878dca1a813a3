// Every way a run of csamt1d ends, seen from outside: the real executable in a
// fresh directory, its standard output and error, its exit status, and what it
// leaves in result.out and imped.out.  Every row of the failure-mode table
// (docs/program.md, "How a run ends") has its test or its cases in a table of
// runs that end the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "driver/pass.hpp"
#include "driver/run.hpp"
#include "e2e/run_harness.hpp"
#include "runtime/fatal.hpp"

namespace csamt::e2e {
namespace {

namespace fs = std::filesystem;

const char* const three_layers = "3\n0.01    1.0     500.0\n0.1     1.5     300.0\n0.002   1.0\n";

// The first two records of every pass on standard output.
const std::vector<std::string> first_progress = {" ", "    frequency   10000.0"};

const char* const trap_prefix = "ieee exception code ";

RunResult run_csamt1d(const TempDir& dir) { return run_in(dir.path(), CSAMT1D_EXE); }

std::string file_or_missing(const TempDir& dir, const std::string& name) {
  return dir.read(name).value_or("<missing>");
}

std::size_t echoes(const std::string& text) { return count_of(text, "    model parameters:\n"); }
std::size_t coordinate_blocks(const std::string& text) {
  return count_of(text, "   coordinates of the observation point:");
}
std::size_t records(const std::string& text) { return lines_of(text).size(); }

// --- normal end -------------------------------------------------------------

TEST(NormalEnd, NinePassesAllRecordsStatusZeroAndEarlierFilesReplaced) {
  TempDir dir;
  dir.write("parame.in", three_layers);
  dir.write("result.out", "stale report\n");
  dir.write("imped.out", "stale summary\n");

  const RunResult r = run_csamt1d(dir);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.status, exit_ok);
  EXPECT_EQ(r.err, "");

  // Frequency of pass k, 10^(4-k) Hz, as a free-format record writes it.
  const auto freq_of = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
  const auto freq = [](std::size_t k) { return std::pow(10.0, 4.0 - static_cast<double>(k)); };
  const std::string label = "    frequency  ";
  std::vector<std::string> progress;
  for (const std::string& line : r.out_lines()) {
    if (line.rfind(label, 0) == 0) progress.push_back(line.substr(label.size()));
  }
  ASSERT_EQ(progress.size(), 9u) << r.out;
  for (std::size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(freq_of(progress[k]), freq(k)) << "pass " << k + 1 << ": " << progress[k];
  }
  EXPECT_EQ(echoes(r.out), 9u);
  EXPECT_EQ(count_of(r.out, "stop!"), 0u) << "the fixed point (1000, 1000) never trips the guard";
  EXPECT_EQ(count_of(r.out, trap_prefix), 0u);

  const std::string result = file_or_missing(dir, "result.out");
  const std::string imped = file_or_missing(dir, "imped.out");
  EXPECT_EQ(count_of(result, "stale"), 0u);
  EXPECT_EQ(count_of(imped, "stale"), 0u);
  EXPECT_EQ(echoes(result), 9u);
  EXPECT_EQ(coordinate_blocks(result), 9u);
  const std::vector<std::string> lines = lines_of(imped);
  ASSERT_EQ(lines.size(), 63u);
  for (std::size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(freq_of(lines[7 * k]), freq(k)) << "frequency record of pass " << k + 1;
    for (std::size_t j = 1; j <= 6; ++j) {
      const std::string& z = lines[7 * k + j];
      EXPECT_TRUE(z.front() == '(' && z.back() == ')' && count_of(z, ",") == 1) << z;
    }
  }
}

// --- bad model file ---------------------------------------------------------

const char* const a_directory = "<directory>";

struct BadModel {
  const char* name;
  const char* content;  // nullptr: no parame.in at all; a_directory: a directory in its place
  const char* message;  // the whole line on standard error
};

std::string layers(int n) {
  std::string text = std::to_string(n) + "\n";
  for (int i = 1; i < n; ++i) text += "0.01 1.0 10.0\n";
  return text + "0.002 1.0\n";
}

const std::string thirty_four = layers(34);

void PrintTo(const BadModel& c, std::ostream* os) { *os << c.name; }

class BadModelFile : public ::testing::TestWithParam<BadModel> {};

// The run ends in pass 1: only the two progress records on standard output,
// both output files created and empty, one message naming the file on
// standard error, status 3.  A layer count outside 1..33 is refused from
// line 1, before any layer is read.
TEST_P(BadModelFile, EndsTheRunInPassOneWithOneMessage) {
  const BadModel& c = GetParam();
  TempDir dir;
  if (c.content == a_directory) {
    fs::create_directory(dir / "parame.in");
  } else if (c.content != nullptr) {
    dir.write("parame.in", c.content);
  }

  const RunResult r = run_csamt1d(dir);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.status, exit_model_input);
  EXPECT_EQ(r.err, std::string(c.message) + "\n");
  EXPECT_EQ(r.out_lines(), first_progress);
  EXPECT_EQ(file_or_missing(dir, "result.out"), "");
  EXPECT_EQ(file_or_missing(dir, "imped.out"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadModelFile,
    ::testing::Values(
        BadModel{"missing", nullptr, "csamt1d: parame.in: cannot open the model file: No such file or directory"},
        BadModel{"unreadable", a_directory, "csamt1d: parame.in: cannot read the model file: Is a directory"},
        BadModel{"empty", "", "csamt1d: parame.in, line 1: the file is empty; expected the layer count (an integer)"},
        BadModel{"truncated", "3\n0.01 1 500\n0.1 1.5\n",
                 "csamt1d: parame.in: the file ends after line 3, before the thickness of layer 2"},
        BadModel{"not_a_number", "2\n0.01 abc 500\n0.002 1\n",
                 "csamt1d: parame.in, line 2: expected lamda of layer 1 (a real number), found \"abc\""},
        BadModel{"count_not_an_integer", "2.5\n0.01 1 500\n0.002 1\n",
                 "csamt1d: parame.in, line 1: expected the layer count (an integer), found \"2.5\""},
        BadModel{"count_zero", "0\n", "csamt1d: parame.in, line 1: the layer count 0 is outside 1..33"},
        BadModel{"count_negative", "-1\n0.01 1\n", "csamt1d: parame.in, line 1: the layer count -1 is outside 1..33"},
        BadModel{"count_thirty_four", thirty_four.c_str(),
                 "csamt1d: parame.in, line 1: the layer count 34 is outside 1..33"},
        BadModel{"count_beyond_any_integer", "99999999999999999999\n",
                 "csamt1d: parame.in, line 1: the layer count 99999999999999999999 is outside 1..33"},
        BadModel{"zero_conductivity", "2\n0.01 1 500\n0 1\n",
                 "csamt1d: parame.in, line 3: sigmat of layer 2 (the basement) must be positive, found \"0\""},
        BadModel{"negative_anisotropy", "1\n0.01 -1.5\n",
                 "csamt1d: parame.in, line 2: lamda of layer 1 must be positive, found \"-1.5\""},
        BadModel{"zero_thickness", "2\n0.01 1 0.0d0\n0.002 1\n",
                 "csamt1d: parame.in, line 2: the thickness of layer 1 must be positive, found \"0.0d0\""},
        BadModel{"overflowing_value", "1\n1e999 1\n",
                 "csamt1d: parame.in, line 2: sigmat of layer 1 \"1e999\" is outside the normal range of 64-bit reals"},
        BadModel{"subnormal_value", "1\n0.01 1e-310\n",
                 "csamt1d: parame.in, line 2: lamda of layer 1 \"1e-310\" is outside the normal range of 64-bit reals"},
        BadModel{"not_finite", "1\nnan 1\n",
                 "csamt1d: parame.in, line 2: expected sigmat of layer 1 (a real number), found \"nan\""}),
    [](const ::testing::TestParamInfo<BadModel>& info) { return std::string(info.param.name); });

// --- plausible earths that run to the end ------------------------------------

std::string stack(int n, const char* layer, const char* basement) {
  std::string text = std::to_string(n) + "\n";
  for (int i = 1; i < n; ++i) text += std::string(layer) + "\n";
  return text + basement + "\n";
}

struct GoodModel {
  const char* name;
  std::string content;
};

void PrintTo(const GoodModel& m, std::ostream* os) { *os << m.name; }

class RunsToTheEnd : public ::testing::TestWithParam<GoodModel> {};

// The largest layer count, and stacks of layers far thicker than their skin
// depths: every layer map in the chain carries factors near e^100 and e^-100,
// and the response must still stay inside the normal range, so these
// plausible earths run to the end: status 0 and all 63 records of imped.out.
TEST_P(RunsToTheEnd, WithStatusZeroAndEveryRecord) {
  const GoodModel& c = GetParam();
  TempDir dir;
  dir.write("parame.in", c.content);
  const RunResult r = run_csamt1d(dir);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.status, exit_ok) << r.err << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
  EXPECT_EQ(records(file_or_missing(dir, "imped.out")), 63u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunsToTheEnd,
    ::testing::Values(GoodModel{"thirty_three_layers", layers(33)},
                      GoodModel{"five_1_S_per_m_layers_of_1_km", stack(5, "1.0 1.0 1000.0", "1.0 1.0")},
                      GoodModel{"five_0p01_S_per_m_layers_of_100_km", stack(5, "0.01 1.0 1e5", "0.01 1.0")},
                      GoodModel{"ten_10_S_per_m_layers_of_10_km", stack(10, "10.0 1.0 1e4", "10.0 1.0")}),
    [](const ::testing::TestParamInfo<GoodModel>& info) { return std::string(info.param.name); });

// --- observation point refused ----------------------------------------------

// The program's point (1000, 1000) never trips the guard (NormalEnd checks
// that no guard message appears).  The closest the program can come is its own
// sweep and pass, exactly as main() wires them, with the point moved to the
// guard's corner: run in a child process, it must end with the two messages,
// status 4, and the pass's echo and coordinates block in result.out.
TEST(ObservationPointRefused, TheSweepAtTheGuardCornerStopsWithBothMessages) {
  TempDir dir;
  dir.write("parame.in", three_layers);
  const std::string out_path = (dir / "stdout").string();
  const fs::path run_dir = dir.path();
  EXPECT_EXIT(
      {
        if (std::freopen(out_path.c_str(), "w", stdout) == nullptr) std::_Exit(99);
        const auto pass = [&run_dir](TensorResults& zab, double, double, double freque, std::ostream& result) {
          zab = tensor(0.01, -0.01, freque, PassIo{std::cout, result, (run_dir / "parame.in").string()});
        };
        std::_Exit(run_sweep(pass, run_dir, std::cout));
      },
      ::testing::ExitedWithCode(exit_guard), "");

  const std::vector<std::string> out = lines_of(file_or_missing(dir, "stdout"));
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 2), first_progress);
  EXPECT_EQ(out[out.size() - 2], "stop! x and y are too small; check input data");
  EXPECT_EQ(out.back(), "x= 0.01   y= -0.01");
  const std::string result = file_or_missing(dir, "result.out");
  EXPECT_EQ(echoes(result), 1u);
  EXPECT_EQ(coordinate_blocks(result), 1u);
  EXPECT_EQ(file_or_missing(dir, "imped.out"), "");
}

// --- floating-point trap ----------------------------------------------------

void expect_trap_line(const RunResult& r, const std::string& kind) {
  const std::vector<std::string> out = r.out_lines();
  ASSERT_FALSE(out.empty());
  const std::string& last = out.back();
  EXPECT_EQ(last.size(), 52u) << last;
  EXPECT_EQ(last.substr(0, 47), std::string(trap_prefix) + kind + ",at pc") << last;
}

// An anisotropy coefficient of 1e73 underflows only once the frequency is low
// enough: the passes before it stay complete in imped.out, the trapping pass
// has its echo and coordinates block in result.out and nothing in imped.out.
TEST(FloatingPointTrap, UnderflowLaterInTheSweepKeepsTheCompletedPasses) {
  TempDir dir;
  dir.write("parame.in", "1\n1.0 1e73\n");
  const RunResult r = run_csamt1d(dir);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.status, exit_fp_trap);
  expect_trap_line(r, "204, underflow       ");

  const std::size_t passes = count_of(r.out, "    frequency  ");  // the trapping one included
  ASSERT_GE(passes, 2u) << "expected the trap after pass 1";
  ASSERT_LE(passes, 9u);
  const std::string result = file_or_missing(dir, "result.out");
  const std::string imped = file_or_missing(dir, "imped.out");
  EXPECT_EQ(records(imped), 7 * (passes - 1));
  EXPECT_EQ(echoes(result), passes);
  EXPECT_EQ(coordinate_blocks(result), passes);
  EXPECT_EQ(count_of(result, " impedance tensor and tipper vector"), passes - 1)
      << "field blocks only for the completed passes";
}

// --- a stop in pass one: floating-point trap, singular pivot -----------------

struct PassOneStop {
  const char* name;
  const char* model;
  int status;
  const char* err;   // the whole of standard error
  const char* trap;  // the trap line's kind; nullptr: no trap line
};

void PrintTo(const PassOneStop& c, std::ostream* os) { *os << c.name; }

class StopInPassOne : public ::testing::TestWithParam<PassOneStop> {};

// The first pass stops the run: its progress records and echo on standard
// output, its echo and coordinates block in result.out, nothing in imped.out.
TEST_P(StopInPassOne, LeavesOnlyThatPassesEchoAndCoordinates) {
  const PassOneStop& c = GetParam();
  TempDir dir;
  dir.write("parame.in", c.model);
  const RunResult r = run_csamt1d(dir);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  if (c.trap != nullptr) expect_trap_line(r, c.trap);
  EXPECT_EQ(count_of(r.out, "    frequency  "), 1u);
  EXPECT_EQ(echoes(r.out), 1u);
  const std::string result = file_or_missing(dir, "result.out");
  EXPECT_EQ(echoes(result), 1u);
  EXPECT_EQ(coordinate_blocks(result), 1u);
  EXPECT_EQ(file_or_missing(dir, "imped.out"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopInPassOne,
    ::testing::Values(
        // sigmat = 1e-300 is accepted by the reader (a normal positive number),
        // but the layer's arithmetic underflows in the first pass.
        PassOneStop{"underflow_trap", "1\n1e-300 1.0\n", exit_fp_trap, "", "204, underflow       "},
        // A layer of absurd conductivity (1e40 S/m, accepted: finite and
        // positive) makes its mode matrices numerically singular: the inversion
        // stops the run with code 4444.
        PassOneStop{"singular_pivot", "2\n1e40 1.0 100.0\n0.01 1.0\n", exit_singular_pivot, "STOP 4444\n", nullptr}),
    [](const ::testing::TestParamInfo<PassOneStop>& info) { return std::string(info.param.name); });

// --- output file not writable -------------------------------------------------

// Made unwritable in ways that hold for root too: a directory in the file's
// place (cannot be opened), or a link to /dev/full (every write fails).
struct Unwritable {
  const char* name;
  const char* result_out;  // "dir", "full" or nullptr (a normal file)
  const char* imped_out;
  bool stdout_full;
  const char* message;
  int result_blocks;  // coordinates blocks left in result.out; -1: not a file to look at
  int imped_records;  // records left in imped.out; -1: not created
};

void PrintTo(const Unwritable& c, std::ostream* os) { *os << c.name; }

class OutputNotWritable : public ::testing::TestWithParam<Unwritable> {};

void make_unwritable(const TempDir& dir, const char* name, const char* how) {
  if (how == nullptr) return;
  if (std::string(how) == "dir") {
    fs::create_directory(dir / name);
  } else {
    fs::create_symlink("/dev/full", dir / name);
  }
}

TEST_P(OutputNotWritable, EndsWithStatusSevenAndNamesTheFile) {
  const Unwritable& c = GetParam();
  TempDir dir;
  dir.write("parame.in", three_layers);
  make_unwritable(dir, "result.out", c.result_out);
  make_unwritable(dir, "imped.out", c.imped_out);

  const RunResult r = run_in(dir.path(), CSAMT1D_EXE, {}, 600, c.stdout_full ? "/dev/full" : "");
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.status, exit_output_io);
  EXPECT_EQ(r.err, std::string(c.message) + "\n");
  if (c.result_blocks >= 0) {
    EXPECT_EQ(coordinate_blocks(file_or_missing(dir, "result.out")), static_cast<std::size_t>(c.result_blocks));
  }
  if (c.imped_out == nullptr) {
    const std::optional<std::string> imped = dir.read("imped.out");
    if (c.imped_records < 0) {
      EXPECT_FALSE(imped.has_value()) << "imped.out is opened only after result.out";
    } else {
      ASSERT_TRUE(imped.has_value());
      EXPECT_EQ(records(*imped), static_cast<std::size_t>(c.imped_records));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputNotWritable,
    ::testing::Values(Unwritable{"result_out_is_a_directory", "dir", nullptr, false,
                                 "csamt1d: cannot open result.out for writing: Is a directory", -1, -1},
                      Unwritable{"imped_out_is_a_directory", nullptr, "dir", false,
                                 "csamt1d: cannot open imped.out for writing: Is a directory", 0, -1},
                      Unwritable{"result_out_device_full", "full", nullptr, false,
                                 "csamt1d: cannot write result.out: No space left on device", -1, 7},
                      Unwritable{"imped_out_device_full", nullptr, "full", false,
                                 "csamt1d: cannot write imped.out: No space left on device", 1, -1},
                      Unwritable{"standard_output_device_full", nullptr, nullptr, true,
                                 "csamt1d: cannot write standard output: No space left on device", 1, 7}),
    [](const ::testing::TestParamInfo<Unwritable>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace csamt::e2e
