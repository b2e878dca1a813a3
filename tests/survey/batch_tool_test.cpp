// csamt1d-survey with a batch of models, end to end in one process: the model
// column, the numbers of each model, the refused models and the run's ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "survey/run_program.hpp"

namespace {

using csamt_test::read_file;
using csamt_test::run_program;
using csamt_test::RunResult;
using csamt_test::ScratchDir;
using csamt_test::write_file;
using ::testing::HasSubstr;

const std::string example = std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in";

RunResult survey(const std::vector<std::string>& args, const ScratchDir& dir) {
  return run_program(CSAMT_SURVEY_EXE, args, dir);
}

std::size_t column(const std::string& header_line, const std::string& name) {
  const auto h = csamt_test::split(header_line, ',');
  return static_cast<std::size_t>(std::find(h.begin(), h.end(), name) - h.begin());
}

// Far from the source over a uniform half-space the impedance is the plane
// wave's: rho_a(Zxy) = 1/sigma and arg Zxy = -45 degrees under exp(-i omega t).
// At 10 kHz the skin depth of 100 ohm m is 50 m, 1/28 of the 1414 m offset
// (the tool gives 1/sigma to 1e-5 and the phase to 0.1 degree there), so each
// row must show its own model's resistivity: a batch that mixed up its models
// would show another's by a factor of 10.
TEST(BatchTool, EachRowHoldsItsOwnModelsPlaneWaveResistivity) {
  ScratchDir dir;
  write_file(dir.file("set.txt"),
             "model rho-1\n1\n1.0 1.0\n"
             "model rho-100\n1\n0.01 1.0\n"
             "model rho-10\n1\n0.1 1.0\n");
  const RunResult r = survey({"--model-batch", "set.txt", "--at", "1000,1000", "--at", "-1000,1000", "--freqs",
                              "10000", "--csv", "out.csv", "--threads", "3"},
                             dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto lines = csamt_test::lines_of(read_file(dir.file("out.csv")));
  ASSERT_EQ(lines.size(), 1u + 3u * 2u);
  EXPECT_EQ(column(lines[0], "model"), 0u);
  const std::size_t rho = column(lines[0], "rho_xy");
  const std::size_t phase = column(lines[0], "phase_xy");
  const struct {
    const char* name;
    double rho;
  } expected[] = {{"rho-1", 1.0}, {"rho-100", 100.0}, {"rho-10", 10.0}};
  for (std::size_t k = 0; k < 6; ++k) {
    const auto cells = csamt_test::split(lines[k + 1], ',');
    const auto& e = expected[k / 2];
    EXPECT_EQ(cells[0], e.name);
    EXPECT_NEAR(std::strtod(cells[rho].c_str(), nullptr) / e.rho, 1.0, 2e-3) << lines[k + 1];
    EXPECT_NEAR(std::strtod(cells[phase].c_str(), nullptr), -45.0, 0.2) << lines[k + 1];
  }
}

// A batch from a directory, a list file and a batch file in one run: the
// refused models are named and left out, the others' rows are those of the
// single-model runs byte for byte, and the run ends with status 3 and a summary.
TEST(BatchTool, RefusedModelsAreNamedTheOthersRunAsAlone) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "models");
  std::filesystem::copy_file(example, dir.file("models/a.in"));
  write_file(dir.file("models/b.in"), "2\n0.01 1.0 0\n0.1 1.0\n");  // zero thickness
  write_file(dir.file("models/c.in"), "1\n0.05 2.0\n");
  write_file(dir.file("list.txt"), "models/c.in\nmodels/none.in\n");
  write_file(dir.file("set.txt"), "model last\n1\n0.002 1.0\n");
  const std::vector<std::string> where = {"--at", "800,-600", "--freqs", "100,0.1"};
  auto args = std::vector<std::string>{"--models", "models", "--model-list", "list.txt", "--model-batch", "set.txt",
                                       "--csv", "batch.csv"};
  args.insert(args.end(), where.begin(), where.end());
  const RunResult r = survey(args, dir);
  EXPECT_EQ(r.status, 3);
  EXPECT_THAT(r.err, HasSubstr("csamt1d-survey: model models/b.in refused: models/b.in, line 2:"));
  EXPECT_THAT(r.err, HasSubstr("csamt1d-survey: model models/none.in refused: models/none.in: cannot open"));
  // The list's models/c.in is the directory's: its rows are in the table once.
  EXPECT_THAT(r.err, HasSubstr("csamt1d-survey: model models/c.in is the same file as model models/c.in, already in "
                               "the batch; left out\n"));
  EXPECT_THAT(r.err, HasSubstr("csamt1d-survey: 2 of 5 models refused (models/b.in, models/none.in); the table "
                               "holds the other 3"));

  const auto rows = csamt_test::lines_of(read_file(dir.file("batch.csv")));
  ASSERT_EQ(rows.size(), 1u + 3u * 2u);
  const struct {
    const char* name;
    std::string file;
  } kept[] = {{"models/a.in", "models/a.in"}, {"models/c.in", "models/c.in"}, {"last", ""}};
  write_file(dir.file("last.in"), "1\n0.002 1.0\n");
  for (std::size_t m = 0; m < 3; ++m) {
    auto one = std::vector<std::string>{"--model", kept[m].file.empty() ? "last.in" : kept[m].file, "--csv",
                                        "one.csv"};
    one.insert(one.end(), where.begin(), where.end());
    const RunResult s = survey(one, dir);
    ASSERT_EQ(s.status, 0) << s.err;
    const auto single = csamt_test::lines_of(read_file(dir.file("one.csv")));
    ASSERT_EQ(single.size(), 3u);
    if (m == 0) {
      EXPECT_EQ(rows[0], "model," + single[0]);
    }
    for (std::size_t k = 1; k < 3; ++k) EXPECT_EQ(rows[m * 2 + k], std::string(kept[m].name) + "," + single[k]);
  }
}

TEST(BatchTool, ABatchThatCannotBeReadOrUsedStopsBeforeAnythingIsComputed) {
  ScratchDir dir;
  write_file(dir.file("set.txt"), "1\n0.01 1.0\n");
  std::filesystem::create_directories(dir.path() / "empty");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"--models", "nowhere"}, 3, "csamt1d-survey: nowhere: not a directory of model files"},
      {{"--models", "empty"}, 3, "csamt1d-survey: empty: the directory holds no model file"},
      {{"--model-list", "nolist.txt"}, 3, "csamt1d-survey: nolist.txt: cannot open the model list"},
      {{"--model-batch", "set.txt"}, 3, "set.txt, line 1: expected a line \"model NAME\" before the first model"},
      {{"--model-batch", "set.txt", "--model", example}, 2, "--model FILE runs one model"},
      {{"--models", "empty", "--plot", "p.svg"}, 2, "--plot draws the curves of one model"},
  };
  for (const Case& c : cases) {
    auto args = c.args;
    for (const char* a : {"--at", "1000,1000", "--freqs", "10", "--csv", "out.csv"}) args.push_back(a);
    const RunResult r = survey(args, dir);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv"))) << c.message;
  }
}

// A trap fails its evaluation alone: the batch goes on, the failed row keeps
// its model, receiver and frequency with empty numbers and the reason, and the
// run ends with the trap's status after a summary naming the model.  With
// --stop-on-failure the run ends at the trap and the old table stays.
TEST(BatchTool, ATrapFailsItsTaskAloneAndNamesTheModel) {
  ScratchDir dir;
  // sigmat = 1e-300 is a normal positive number, accepted, and underflows.
  write_file(dir.file("set.txt"), "model tiny\n1\n1e-300 1.0\nmodel fine\n1\n0.01 1.0\n");
  const std::vector<std::string> args = {"--model-batch", "set.txt", "--at", "1000,1000", "--freqs", "10",
                                         "--threads", "1", "--csv", "out.csv"};
  const RunResult r = survey(args, dir);
  EXPECT_EQ(r.status, 5);
  EXPECT_THAT(r.err, HasSubstr("ieee exception code 204, underflow"));
  EXPECT_THAT(r.err, HasSubstr("while evaluating model tiny, receiver 1 at (1000, 1000) m, 10 Hz"));
  EXPECT_THAT(r.err, HasSubstr("csamt1d-survey: 1 of 2 evaluations failed (the first: model tiny, receiver 1 at "
                               "(1000, 1000) m, 10 Hz, trap underflow)"));
  const auto rows = csamt_test::lines_of(read_file(dir.file("out.csv")));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_THAT(rows[1], ::testing::StartsWith("tiny,1000,1000,10,,"));
  EXPECT_THAT(rows[1], HasSubstr(",trap underflow,"));
  EXPECT_THAT(rows[2], ::testing::StartsWith("fine,1000,1000,10,"));
  EXPECT_THAT(rows[2], HasSubstr(",ok,"));

  auto stop = args;
  stop.push_back("--stop-on-failure");
  write_file(dir.file("out.csv"), "old table\n");
  const RunResult s = survey(stop, dir);
  EXPECT_EQ(s.status, 5);
  EXPECT_THAT(s.err, HasSubstr("while evaluating model tiny, receiver 1 at (1000, 1000) m, 10 Hz"));
  EXPECT_EQ(read_file(dir.file("out.csv")), "old table\n");
}

// Names from outside reach the terminal and the table only as text: a model
// name holding an escape sequence is refused naming its line, a model file
// whose name holds one is refused and named with the escape shown, and no
// ESC byte reaches standard error or the table.  Entries of a model directory
// that are no model files are named on standard error, and a directory given
// twice is a usage slip.
TEST(BatchTool, NamesThatAreNotTextNeverReachTheTerminalOrTheTable) {
  ScratchDir dir;
  write_file(dir.file("b"), "model \x1b[31mred\n1\n-1 1\n");
  const RunResult named = survey({"--model-batch", "b", "--at", "1000,1000", "--freqs", "10"}, dir);
  EXPECT_EQ(named.status, 3);
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(named.err.find('\x1b'), std::string::npos) << named.err;
  EXPECT_THAT(named.err, HasSubstr("csamt1d-survey: b, line 1: the model name \"\\x1b[31mred\" holds characters "
                                   "that are not printable text"));

  std::filesystem::create_directories(dir.path() / "k");
  std::filesystem::copy_file(example, dir.file("k/a.in"));
  std::filesystem::copy_file(example, dir.file("k/\x1b]0;title\x07.in"));
  std::filesystem::create_symlink("gone.in", dir.path() / "k" / "lost.in");
  const RunResult listed = survey({"--models", "k", "--at", "1000,1000", "--freqs", "10"}, dir);
  EXPECT_EQ(listed.status, 3);
  for (const std::string* text : {&listed.out, &listed.err}) {
    EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
    EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
  }
  EXPECT_THAT(listed.err, HasSubstr("csamt1d-survey: k/lost.in: a symbolic link to nothing (dangling), not a model "
                                    "file; passed over\n"));
  EXPECT_THAT(listed.err, HasSubstr("csamt1d-survey: model k/\\x1b]0;title\\x07.in refused: k/\\x1b]0;title\\x07.in: "
                                    "the model file name holds characters that are not printable text"));
  EXPECT_THAT(listed.err, HasSubstr("1 of 2 models refused (k/\\x1b]0;title\\x07.in); the table holds the other 1"));
  const auto rows = csamt_test::lines_of(listed.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_THAT(rows[1], ::testing::StartsWith("k/a.in,1000,1000,10,"));

  const RunResult twice = survey({"--models", "k", "--models", "./k", "--at", "1000,1000", "--csv", "out.csv"}, dir);
  EXPECT_EQ(twice.status, 2);
  EXPECT_THAT(twice.err, HasSubstr("csamt1d-survey: --models './k' names the same directory as --models 'k', given "
                                   "before; give each source of models once\nTry 'csamt1d-survey --help'"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv")));
}

}  // namespace
