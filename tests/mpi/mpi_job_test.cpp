// csamt1d-survey under mpirun on this machine: the same bytes as the run in one
// process for 2 and 3 ranks and any threads, a batch with refused models, a
// rank whose evaluation fails ending the whole job with its message and
// status, source surveys with their EDI files for 1, 2 and 3 ranks, and a run
// in one process that a launcher's variable in the environment must not
// change.  Skipped where the build found no MPI.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "survey/run_program.hpp"

namespace {

using csamt_test::read_file;
using csamt_test::run_program;
using csamt_test::RunResult;
using csamt_test::ScratchDir;
using csamt_test::write_file;
using ::testing::HasSubstr;

const std::string example = std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in";

RunResult alone(const std::vector<std::string>& args, const ScratchDir& dir) {
  return run_program(CSAMT_SURVEY_EXE, args, dir);
}

#ifdef CSAMT_MPIEXEC
constexpr bool have_mpi = true;
#else
constexpr bool have_mpi = false;
#endif

// `ranks` processes on this machine.  OpenMPI refuses root unless told twice;
// the sanitizer's leak check is left off for the MPI library's own
// allocations at exit (the program's are checked by the single-process tests).
// A job that hangs is ended after two minutes with status 124.
RunResult mpirun(int ranks, const std::vector<std::string>& args, const ScratchDir& dir) {
#ifdef CSAMT_MPIEXEC
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> a = {"120",
                                "env",
                                "OMPI_ALLOW_RUN_AS_ROOT=1",
                                "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1",
                                std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0",
                                CSAMT_MPIEXEC,
                                "--oversubscribe",
                                "--bind-to",
                                "none",
                                "-np",
                                std::to_string(ranks),
                                CSAMT_SURVEY_EXE};
  a.insert(a.end(), args.begin(), args.end());
  return run_program("timeout", a, dir);
#else
  (void)ranks;
  (void)args;
  (void)dir;
  return {};
#endif
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(MpiJob, BatchWithRefusedModelsGivesTheSameTableForAnyRanksAndThreads) {
  if (!have_mpi) GTEST_SKIP() << "built without MPI";
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "models");
  std::filesystem::copy_file(example, dir.file("models/m1.in"));
  write_file(dir.file("models/m2.in"), "1\n0.05 1.0\n");
  write_file(dir.file("models/m3.in"), "2\n0.01 1.0 abc\n0.1 1.0\n");  // refused
  write_file(dir.file("models/m4.in"), "2\n0.1 0.7 250\n0.001 1.0\n");
  write_file(dir.file("set.txt"), "model aniso\n2\n0.02 1.8 400\n0.2 1.0\nmodel bad\n1\n0 1\n");  // bad refused
  const std::vector<std::string> common = {"--models", "models", "--model-batch", "set.txt",
                                           "--at",     "1000,1000", "--at",        "300,-2500",
                                           "--freqs",  "50,0.5"};
  auto with_csv = [&](const char* csv, const char* threads) {
    auto a = common;
    for (const char* s : {"--csv", csv, "--threads", threads}) a.push_back(s);
    return a;
  };
  const RunResult ref = alone(with_csv("ref.csv", "2"), dir);
  ASSERT_EQ(ref.status, 3) << ref.err;
  const std::string table = read_file(dir.file("ref.csv"));
  ASSERT_EQ(csamt_test::lines_of(table).size(), 1u + 4u * 2u * 2u);
  const std::string summary = "csamt1d-survey: 2 of 6 models refused (models/m3.in, bad); the table holds the other 4";
  ASSERT_THAT(ref.err, HasSubstr(summary));

  const struct {
    int ranks;
    const char* threads;
  } runs[] = {{2, "1"}, {3, "2"}, {2, "3"}};
  for (const auto& run : runs) {
    const std::string csv = "mpi-" + std::to_string(run.ranks) + "-" + run.threads + ".csv";
    const RunResult r = mpirun(run.ranks, with_csv(csv.c_str(), run.threads), dir);
    EXPECT_EQ(r.status, 3) << csv << "\n" << r.err;
    EXPECT_EQ(read_file(dir.file(csv)), table) << csv;
    // Rank 0 alone reports, once.
    EXPECT_EQ(count(r.err, "csamt1d-survey: model models/m3.in refused: models/m3.in, line 2:"), 1u) << r.err;
    EXPECT_EQ(count(r.err, "csamt1d-survey: model bad refused: set.txt, line 7:"), 1u) << r.err;
    EXPECT_EQ(count(r.err, summary), 1u) << r.err;
  }
}

TEST(MpiJob, OneModelGivesTheSameTableAndPlotAsOneProcess) {
  if (!have_mpi) GTEST_SKIP() << "built without MPI";
  ScratchDir dir;
  const std::vector<std::string> common = {"--model", example, "--line", "200,100,3000,-900,3", "--freqs", "1000,1"};
  auto with_out = [&](const std::string& stem) {
    auto a = common;
    for (const std::string& s : {std::string("--csv"), stem + ".csv", std::string("--plot"), stem + ".svg"}) {
      a.push_back(s);
    }
    return a;
  };
  const RunResult ref = alone(with_out("ref"), dir);
  ASSERT_EQ(ref.status, 0) << ref.err;
  const RunResult r = mpirun(3, with_out("mpi"), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("mpi.csv")), read_file(dir.file("ref.csv")));
  EXPECT_EQ(read_file(dir.file("mpi.svg")), read_file(dir.file("ref.svg")));
  // A usage error is reported once, by rank 0, with the single-process status.
  const RunResult bad = mpirun(2, {"--model", example, "--at", "1,x"}, dir);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(count(bad.err, "csamt1d-survey: --at: 'x' is not a number"), 1u) << bad.err;
}

// A failed evaluation (a trap recovered, a singular matrix) is a result like
// any other: the table with its failed rows and the exit status are those of
// one process.  With --stop-on-failure a failure ends the job: the first
// ranges go out in rank order, one task each when the job is this small, so
// with 3 ranks a batch whose first model traps (sigmat = 1e-300 underflows)
// fails on rank 1, not on rank 0 which gathers; with 2 ranks the third task is
// rank 0's own, and there a first layer of 1e40 S/m makes the mode matrices
// singular.  Either way rank 0 writes the single-process report, names the
// failing rank and ends every rank with the single-process status, the old
// table left in place; nothing is left waiting.
TEST(MpiJob, FailedEvaluationsAsInOneProcessAndAFailingRankEndsTheJob) {
  if (!have_mpi) GTEST_SKIP() << "built without MPI";
  ScratchDir dir;
  write_file(dir.file("trap.txt"), "model tiny\n1\n1e-300 1.0\nmodel fine\n1\n0.01 1.0\n");
  write_file(dir.file("singular.txt"),
             "model fine\n1\n0.01 1.0\nmodel also-fine\n1\n0.1 1.0\nmodel metal\n2\n1e40 1.0 10\n0.01 1.0\n");
  const struct {
    const char* batch;
    int status;
    const char* report;
    int ranks;
    const char* rank;
  } cases[] = {
      {"trap.txt", 5, "ieee exception code 204, underflow       ,at pc*****\nwhile evaluating model tiny, receiver 1",
       3, "the evaluation failed on rank 1 of 3"},
      {"singular.txt", 6, "STOP 4444\nwhile evaluating model metal, receiver 1 at (1000, 1000) m", 2,
       "the evaluation failed on rank 0 of 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.batch);
    const std::vector<std::string> args = {"--model-batch", c.batch, "--at", "1000,1000", "--freqs", "10",
                                           "--threads", "1", "--csv", "out.csv"};
    const RunResult ref = alone(args, dir);
    ASSERT_EQ(ref.status, c.status) << ref.err;
    EXPECT_THAT(ref.err, HasSubstr(c.report));
    const std::string table = read_file(dir.file("out.csv"));
    std::filesystem::remove(dir.file("out.csv"));
    const RunResult r = mpirun(c.ranks, args, dir);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.report));
    EXPECT_EQ(read_file(dir.file("out.csv")), table);

    auto stop = args;
    stop.push_back("--stop-on-failure");
    write_file(dir.file("out.csv"), "old table\n");
    const RunResult s = mpirun(c.ranks, stop, dir);
    EXPECT_EQ(s.status, c.status) << s.err;
    EXPECT_THAT(s.err, HasSubstr(c.report));
    EXPECT_THAT(s.err, HasSubstr(std::string("csamt1d-survey: ") + c.rank));
    EXPECT_EQ(read_file(dir.file("out.csv")), "old table\n");
  }
}

// Every file of a directory, by name (empty when there is no directory).
std::map<std::string, std::string> directory_files(const std::string& path) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
    files[e.path().filename().string()] = read_file(e.path().string());
  }
  return files;
}

// A survey on two wires of its own, with the tensor turned by 30 degrees, every
// optional column and EDI files: under mpirun with 1, 2 or 3 ranks the CSV,
// the EDI files and the exit status are those of one process; a receiver on a
// wire is refused with the single-process message and status 4.  With one
// rank (and with PMI_SIZE=1 in the environment of a run without a launcher)
// nothing at all differs from the run in one process, standard error included.
TEST(MpiJob, SourceSurveyWithEdiFilesGivesTheOneProcessOutputsForAnyRanks) {
  if (!have_mpi) GTEST_SKIP() << "built without MPI";
  ScratchDir dir;
  const std::vector<std::string> survey = {"--model",  example,    "--source", "-1000,0,1000,0,10", "--source",
                                           "0,-1000,0,1000,10", "--at", "1000,3000", "--at", "-2500,1500",
                                           "--freqs", "10,0.1", "--csv", "x.csv", "--edi", "e", "--rotate", "30",
                                           "--columns", "all"};
  const RunResult ref = alone(survey, dir);
  ASSERT_EQ(ref.status, 0) << ref.err;
  const std::string table = read_file(dir.file("x.csv"));
  const auto edi = directory_files(dir.file("e"));
  ASSERT_EQ(edi.size(), 2u);
  ASSERT_THAT(table, HasSubstr("zxy_re"));
  auto clear = [&] {
    std::filesystem::remove(dir.file("x.csv"));
    std::filesystem::remove_all(dir.file("e"));
  };

  auto on_wire = survey;
  on_wire.insert(on_wire.end(), {"--at", "0,0"});
  clear();
  const RunResult refused = alone(on_wire, dir);
  ASSERT_EQ(refused.status, 4) << refused.err;
  const std::string refusal = "csamt1d-survey: receiver 3 at (0, 0) m lies within 0.02 m of source 1";
  ASSERT_THAT(refused.err, HasSubstr(refusal));

  for (int ranks : {1, 2, 3}) {
    SCOPED_TRACE(std::to_string(ranks) + " ranks");
    clear();
    const RunResult r = mpirun(ranks, survey, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("x.csv")), table);
    EXPECT_EQ(directory_files(dir.file("e")), edi);
    if (ranks == 1) {
      EXPECT_EQ(r.err, ref.err);
    }

    clear();
    const RunResult bad = mpirun(ranks, on_wire, dir);
    EXPECT_EQ(bad.status, 4) << bad.err;
    EXPECT_EQ(count(bad.err, refusal), 1u) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.csv")));
  }

  // A launcher's variable in the environment of a plain start, as inside a job
  // step: the same run, byte for byte.
  const struct {
    const std::vector<std::string>& args;
    const RunResult& expected;
  } plain[] = {{survey, ref}, {on_wire, refused}};
  for (const auto& p : plain) {
    clear();
    std::vector<std::string> a = {"PMI_SIZE=1", CSAMT_SURVEY_EXE};
    a.insert(a.end(), p.args.begin(), p.args.end());
    const RunResult r = run_program("env", a, dir);
    EXPECT_EQ(r.status, p.expected.status) << r.err;
    EXPECT_EQ(r.err, p.expected.err);
    if (p.expected.status == 0) {
      EXPECT_EQ(read_file(dir.file("x.csv")), table);
      EXPECT_EQ(directory_files(dir.file("e")), edi);
    }
  }
}

// --help and --version under mpirun: the text of one process, once (rank 0),
// status 0, and not a file written, whatever survey the rest of the command
// line asks for.
TEST(MpiJob, HelpAndVersionPrintOnceAndWriteNothing) {
  if (!have_mpi) GTEST_SKIP() << "built without MPI";
  for (const char* text : {"--help", "--version"}) {
    ScratchDir dir;
    const std::vector<std::string> args = {text, "--model", example, "--at", "1000,1000", "--csv", "out.csv"};
    const RunResult ref = alone({text}, dir);
    ASSERT_EQ(ref.status, 0) << ref.err;
    const RunResult r = mpirun(2, args, dir);
    EXPECT_EQ(r.status, 0) << text << "\n" << r.err;
    EXPECT_EQ(r.out, ref.out) << text;
    // The run's captured streams (.stdout, .stderr) and nothing else.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == ".stdout" || name == ".stderr") << text << " wrote " << name;
    }
  }
}

}  // namespace
