// Golden numbers: what csamt1d and csamt1d-survey write, frozen to the last
// bit.  The unit tests check the physics to the accuracy of the method
// (closed forms, reciprocity, convergence), which leaves room for a change in
// rounding, in the order of a sum or in a guard bound that moves the numbers
// in the 10th digit and stays inside every tolerance.  These tests leave no
// such room: a restructuring of the code must give the same binary values.
//
// The files under tests/golden/data were written by the programs themselves
// (the commands are in tests/golden/data/README); every real in imped.out and
// in the CSV is the shortest decimal that reads back to the same 64-bit value,
// so equal text is equal bits.  A deliberate change of the numbers means
// regenerating the files with those commands and saying why in the commit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "survey/run_program.hpp"

namespace {

using csamt_test::lines_of;
using csamt_test::read_file;
using csamt_test::run_program;
using csamt_test::RunResult;
using csamt_test::ScratchDir;
using csamt_test::split;

const std::string data_dir = std::string(CSAMT_TEST_DIR) + "/data/";

// The first line where two texts differ, with both versions, or "" when equal.
std::string first_difference(const std::string& want, const std::string& got) {
  if (want == got) return "";
  const auto w = lines_of(want);
  const auto g = lines_of(got);
  for (std::size_t i = 0; i < std::max(w.size(), g.size()); ++i) {
    const std::string wl = i < w.size() ? w[i] : "<end of file>";
    const std::string gl = i < g.size() ? g[i] : "<end of file>";
    if (wl != gl) return "line " + std::to_string(i + 1) + ":\n  golden: " + wl + "\n  now:    " + gl;
  }
  return "same lines, different line ends or final newline";
}

// csamt1d on the example model: standard output, result.out and imped.out
// byte for byte.
TEST(GoldenProgram, ExampleRunWritesTheFrozenFilesByteForByte) {
  ScratchDir dir;
  std::filesystem::copy_file(std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in", dir.file("parame.in"));
  const RunResult r = run_program(CSAMT1D_EXE, {}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  struct Output {
    const char* what;
    std::string golden;
    std::string now;
  };
  const Output outputs[] = {
      {"imped.out", read_file(data_dir + "example_imped.out"), read_file(dir.file("imped.out"))},
      {"result.out", read_file(data_dir + "example_result.out"), read_file(dir.file("result.out"))},
      {"standard output", read_file(data_dir + "example_stdout.txt"), r.out},
  };
  for (const auto& o : outputs) {
    ASSERT_FALSE(o.golden.empty()) << "golden file for " << o.what << " missing";
    EXPECT_EQ(first_difference(o.golden, o.now), "") << o.what;
  }
}

// ---------------------------------------------------------------------------
// csamt1d-survey.  Five receivers chosen to reach both frames of the grid
// integration: on the diagonal (direct sums, csamt1d's own point), on the y axis and near the x
// axis (turned frame), offsets in a ratio of 3000/2 and 10 and 12.5 (the frame
// choice at and above its ratio threshold), at nine frequencies from 10 kHz to
// 0.1 mHz, one per decade.
const std::vector<std::string> survey_points = {"--at", "1000,1000", "--at", "0,500", "--at", "3000,2",
                                                "--at", "10,1",      "--at", "5000,400",
                                                "--decades", "0.0001,10000,1"};

// Ways of running the survey that must all reproduce the golden CSV: each
// entry is appended to the command line of every model's run.  A new option
// that must give these same numbers (another integration method, another
// thread count) is one more entry here.
struct Variant {
  const char* name;
  std::vector<std::string> args;
};
// The golden CSVs are csamt1d's grid: the survey reproduces them with
// --integration grid (its default, the automatic choice, is checked against
// independent solutions in tests/api).
const std::vector<Variant> survey_variants = {
    {"grid", {"--integration", "grid"}},
    {"grid_threads_3", {"--integration", "grid", "--threads", "3"}},
};

// Earth models (files under tests/golden/data): a two-layer isotropic earth,
// the example's anisotropic three layers, and five layers of contrasting
// conductivity with two anisotropic ones (lamda 2 and 0.7).
const char* const survey_models[] = {"isotropic", "anisotropic", "five_layers"};

struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

Table parse_csv(const std::string& text) {
  Table t;
  const auto lines = lines_of(text);
  if (lines.empty()) return t;
  t.header = split(lines[0], ',');
  for (std::size_t i = 1; i < lines.size(); ++i) t.rows.push_back(split(lines[i], ','));
  return t;
}

struct SurveyCase {
  std::string model;
  Variant variant;
  std::string name() const { return model + "_" + variant.name; }
};
void PrintTo(const SurveyCase& c, std::ostream* os) { *os << c.name(); }

std::vector<SurveyCase> survey_cases() {
  std::vector<SurveyCase> cases;
  for (const char* m : survey_models) {
    for (const auto& v : survey_variants) cases.push_back({m, v});
  }
  return cases;
}

class GoldenSurvey : public ::testing::TestWithParam<SurveyCase> {};

// Every column of the golden CSV, in its place and to the last bit.  Columns
// the tool may later append after them are not compared.
TEST_P(GoldenSurvey, ReproducesTheFrozenColumnsToTheLastBit) {
  const std::string& model = GetParam().model;
  const Variant& variant = GetParam().variant;
  const Table golden = parse_csv(read_file(data_dir + "survey_" + model + ".csv"));
  ASSERT_EQ(golden.header.size(), 43u) << "golden CSV for " << model << " missing or malformed";
  ASSERT_EQ(golden.rows.size(), 45u);

  ScratchDir dir;
  std::vector<std::string> args = {"--model", data_dir + model + ".in", "--csv", "-"};
  args.insert(args.end(), survey_points.begin(), survey_points.end());
  args.insert(args.end(), variant.args.begin(), variant.args.end());
  const RunResult r = run_program(CSAMT_SURVEY_EXE, args, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const Table now = parse_csv(r.out);

  ASSERT_GE(now.header.size(), golden.header.size());
  for (std::size_t c = 0; c < golden.header.size(); ++c) EXPECT_EQ(now.header[c], golden.header[c]) << "column " << c;
  ASSERT_EQ(now.rows.size(), golden.rows.size());
  int reported = 0;
  for (std::size_t i = 0; i < golden.rows.size(); ++i) {
    const auto& g = golden.rows[i];
    const auto& n = now.rows[i];
    ASSERT_EQ(n.size(), now.header.size()) << "row " << i + 1;
    for (std::size_t c = 0; c < g.size(); ++c) {
      if (n[c] == g[c]) continue;
      // Report the first few differences with their size, which tells a
      // rounding change (1e-16) from a real fault.
      const double gv = std::strtod(g[c].c_str(), nullptr);
      const double nv = std::strtod(n[c].c_str(), nullptr);
      ADD_FAILURE() << model << ", receiver (" << g[0] << ", " << g[1] << ") m, " << g[2] << " Hz, "
                    << golden.header[c] << ": golden " << g[c] << ", now " << n[c] << " (relative change "
                    << std::abs(nv - gv) / std::max(std::abs(gv), 1e-300) << ")";
      if (++reported == 10) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ModelsAndRuns, GoldenSurvey, ::testing::ValuesIn(survey_cases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
