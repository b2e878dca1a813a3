// How a run of csamt1d-survey ends when its files, its input or its machine
// fail, seen from outside: the real executable in a fresh directory.  Output
// collisions, interrupted and failing runs that must leave the previous
// outputs whole, partial failures with the status column, closed standard
// streams, option slips, and names and values that must not reach the
// terminal raw.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/fatal.hpp"
#include "e2e/run_harness.hpp"
#include "survey/xml_check.hpp"

namespace csamt::e2e {
namespace {

namespace fs = std::filesystem;

const std::string three_layers = "3\n0.01    1.0     500.0\n0.1     1.5     300.0\n0.002   1.0\n";
// Underflows on the grid below some frequency only: an anisotropy coefficient
// of 1e73 (the tests run it with --integration grid where the frequency at
// which it fails matters).
const std::string late_underflow = "1\n1.0 1e73\n";

RunResult survey(const TempDir& dir, const std::vector<std::string>& args, const RunLimits& limits = {}) {
  return run_with(dir.path(), CSAMT_SURVEY_EXE, args, limits);
}

std::vector<std::string> cells_of(const std::string& row) {
  std::vector<std::string> v;
  std::string::size_type start = 0;
  for (;;) {
    const auto p = row.find(',', start);
    v.push_back(row.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return v;
    start = p + 1;
  }
}

// Files in `dir` other than those named: a temporary output left behind shows here.
std::vector<std::string> other_files(const TempDir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) v.push_back(name);
  }
  return v;
}

// --- output collision ----------------------------------------------------------

struct Collision {
  const char* name;
  std::vector<std::string> outputs;  // the output options
  const char* message;               // the first line on standard error
};

class OutputCollision : public ::testing::TestWithParam<Collision> {};

// Refused as a usage error before anything is read or written: the model is
// left as it was and no output appears.
TEST_P(OutputCollision, IsRefusedAndTheModelStaysIntact) {
  const Collision& c = GetParam();
  TempDir dir;
  dir.write("m.in", three_layers);
  fs::create_hard_link(dir / "m.in", dir / "hard.in");
  fs::create_symlink("m.in", dir / "soft.in");
  std::vector<std::string> args = {"--model", "m.in", "--at", "1000,1000", "--freqs", "1"};
  args.insert(args.end(), c.outputs.begin(), c.outputs.end());
  const RunResult r = survey(dir, args);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, exit_usage);
  EXPECT_EQ(lines_of(r.err).at(0), c.message);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("m.in"), three_layers);
  EXPECT_EQ(other_files(dir, {"m.in", "hard.in", "soft.in"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputCollision,
    ::testing::Values(
        Collision{"csv_is_the_model", {"--csv", "m.in"},
                  "csamt1d-survey: --csv 'm.in' is the model file 'm.in': the model would be overwritten by the output"},
        Collision{"plot_is_the_model", {"--plot", "m.in"},
                  "csamt1d-survey: --plot 'm.in' is the model file 'm.in': the model would be overwritten by the output"},
        Collision{"csv_is_a_hard_link_to_the_model", {"--csv", "hard.in"},
                  "csamt1d-survey: --csv 'hard.in' is the model file 'm.in': the model would be overwritten by the "
                  "output"},
        Collision{"plot_is_a_symbolic_link_to_the_model", {"--plot", "./soft.in"},
                  "csamt1d-survey: --plot './soft.in' is the model file 'm.in': the model would be overwritten by "
                  "the output"},
        Collision{"csv_and_plot_one_new_file", {"--csv", "o", "--plot", "o"},
                  "csamt1d-survey: --csv 'o' and --plot 'o' are the same file; give each output its own"},
        Collision{"csv_and_plot_spelled_differently", {"--csv", "o", "--plot", "./sub/../o"},
                  "csamt1d-survey: --csv 'o' and --plot './sub/../o' are the same file; give each output its own"},
        Collision{"both_on_standard_output", {"--csv", "-", "--plot", "-"},
                  "csamt1d-survey: --csv - and --plot - both write to standard output; give one of them a file"}),
    [](const ::testing::TestParamInfo<Collision>& info) { return std::string(info.param.name); });

// --- interrupted run ---------------------------------------------------------------

// Starts the survey in `dir` without waiting; standard output and error go to
// files outside it.
pid_t start(const TempDir& dir, const std::vector<std::string>& args, const std::string& out,
            const std::string& err) {
  std::vector<std::string> store{CSAMT_SURVEY_EXE};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string cwd = dir.path().string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(cwd.c_str()) != 0) {
      _exit(127);
    }
    execv(store[0].c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Waits up to `seconds` for the process; its wait status, or -1 (then killed).
int finish(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int ws = 0;
  while (waitpid(pid, &ws, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &ws, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ws;
}

// A signal in the middle of a long survey ends it within moments, with one
// line and status 128 + signal, and leaves the old CSV and SVG exactly as
// they were, with no temporary file beside them.
TEST(InterruptedRun, EndsPromptlyAndLeavesTheOldOutputs) {
  for (const auto& [sig, status, name] :
       {std::tuple{SIGINT, 130, "SIGINT"}, std::tuple{SIGTERM, 143, "SIGTERM"}}) {
    TempDir dir;
    TempDir capture;
    dir.write("m.in", three_layers);
    dir.write("out.csv", "the previous table\n");
    dir.write("out.svg", "<svg/>\n");
    const pid_t pid = start(dir,
                            {"--model", "m.in", "--line", "100,1000,5000,1000,400", "--threads", "2", "--csv",
                             "out.csv", "--plot", "out.svg"},
                            (capture / "out").string(), (capture / "err").string());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // well into the evaluations
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pid, sig), 0);
    const int ws = finish(pid, 10.0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    ASSERT_NE(ws, -1) << name << ": still running 10 s after the signal";
    ASSERT_TRUE(WIFEXITED(ws)) << name;
    EXPECT_EQ(WEXITSTATUS(ws), status) << name;
    EXPECT_LT(took, 2.0) << name;
    EXPECT_EQ(capture.read("err").value_or(""),
              std::string("csamt1d-survey: interrupted by ") + name + "; no output file was changed\n");
    EXPECT_EQ(dir.read("out.csv"), "the previous table\n") << name;
    EXPECT_EQ(dir.read("out.svg"), "<svg/>\n") << name;
    EXPECT_EQ(other_files(dir, {"m.in", "out.csv", "out.svg"}), std::vector<std::string>{}) << name;
  }
}

// --- failures that must not cost the previous outputs ----------------------------

TEST(FailedRun, LeavesThePreviousOutputsWhole) {
  TempDir dir;
  dir.write("m.in", three_layers);
  const std::string old_csv = "x,y,freq\n1,2,3\n";
  // The final write fails part-way (a file-size limit; a full disk alike).
  dir.write("out.csv", old_csv);
  RunLimits small;
  small.file_size_limit = 4000;
  RunResult r = survey(dir, {"--model", "m.in", "--line", "1000,100,1000,900,3", "--csv", "out.csv"}, small);
  EXPECT_EQ(r.status, exit_output_io);
  EXPECT_EQ(r.err, "csamt1d-survey: cannot write out.csv: File too large\n");
  EXPECT_EQ(dir.read("out.csv"), old_csv);
  EXPECT_EQ(other_files(dir, {"m.in", "out.csv"}), std::vector<std::string>{});

  // Stopping at the first failure (a trap): nothing is written.
  dir.write("late.in", late_underflow);
  r = survey(dir, {"--model", "late.in", "--at", "1000,1000", "--integration", "grid", "--csv", "out.csv", "--stop-on-failure"});
  EXPECT_EQ(r.status, exit_fp_trap);
  EXPECT_EQ(dir.read("out.csv"), old_csv);

  // A new output is not created by a failed run either.
  r = survey(dir, {"--model", "late.in", "--at", "1000,1000", "--integration", "grid", "--csv", "new.csv", "--stop-on-failure"});
  EXPECT_EQ(r.status, exit_fp_trap);
  EXPECT_FALSE(dir.read("new.csv").has_value());
}

// A symbolic link to the output stays a link, to the new table; a replaced
// file keeps its permission bits.
TEST(FailedRun, ReplacedOutputsKeepTheirLinkAndMode) {
  TempDir dir;
  dir.write("m.in", three_layers);
  fs::create_directory(dir / "tables");
  dir.write("tables/t.csv", "old\n");
  fs::permissions(dir / "tables/t.csv", fs::perms(0640));
  fs::create_symlink("tables/t.csv", dir / "link.csv");
  const RunResult r = survey(dir, {"--model", "m.in", "--at", "1000,1000", "--freqs", "1", "--csv", "link.csv"});
  ASSERT_EQ(r.status, exit_ok) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
  const std::string table = dir.read("tables/t.csv").value_or("");
  EXPECT_EQ(lines_of(table).size(), 2u);
  EXPECT_EQ(fs::status(dir / "tables/t.csv").permissions() & fs::perms::all, fs::perms(0640));
}

// Two surveys writing the same CSV at once: the file ends as one of them
// wrote it, whole, never a mix.
TEST(ConcurrentRuns, LeaveOneWholeFile) {
  TempDir dir;
  TempDir capture;
  dir.write("m.in", three_layers);
  // Tables of different lengths: with both files opened before either is
  // written, the shorter one written last would leave the longer one's tail.
  const std::vector<std::string> a = {"--model", "m.in", "--line", "1000,100,1000,900,4", "--freqs", "1000,1",
                                      "--threads", "2", "--csv", "same.csv"};
  const std::vector<std::string> b = {"--model", "m.in", "--line", "-700,300,-700,3000,2", "--freqs", "1000,1",
                                      "--threads", "2", "--csv", "same.csv"};
  // Each one's own table, for comparison.
  auto alone = [&](std::vector<std::string> args, const char* name) {
    args.back() = name;
    EXPECT_EQ(survey(dir, args).status, exit_ok);
    return dir.read(name).value_or("");
  };
  const std::string table_a = alone(a, "a.csv");
  const std::string table_b = alone(b, "b.csv");
  ASSERT_NE(table_a, table_b);
  for (int round = 0; round < 3; ++round) {
    const pid_t pa = start(dir, a, (capture / "oa").string(), (capture / "ea").string());
    const pid_t pb = start(dir, b, (capture / "ob").string(), (capture / "eb").string());
    const int wa = finish(pa, 120.0);
    const int wb = finish(pb, 120.0);
    ASSERT_TRUE(WIFEXITED(wa) && WEXITSTATUS(wa) == 0);
    ASSERT_TRUE(WIFEXITED(wb) && WEXITSTATUS(wb) == 0);
    const std::string got = dir.read("same.csv").value_or("");
    EXPECT_TRUE(got == table_a || got == table_b) << got.substr(0, 200);
  }
  EXPECT_EQ(other_files(dir, {"m.in", "a.csv", "b.csv", "same.csv"}), std::vector<std::string>{});
}

// Out of memory is a fault of the run, status 1, and costs no old output.
TEST(FailedRun, OutOfMemoryIsStatusOneAndLeavesTheOldTable) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not run under a data limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizers' shadow memory does not run under a data limit";
#endif
#endif
  TempDir dir;
  dir.write("m.in", three_layers);
  dir.write("out.csv", "old\n");
  RunLimits limits;
  limits.data_limit = 64'000'000;
  // Two million evaluations: their results alone need far more than 64 MB.
  const RunResult r =
      survey(dir, {"--model", "m.in", "--line", "1000,1000,2000,2000,1000000", "--freqs", "1,2", "--csv", "out.csv"},
             limits);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "csamt1d-survey: out of memory\n");
  EXPECT_EQ(dir.read("out.csv"), "old\n");

  // Running out while the model is read is the same fault, not a model error:
  // a megabyte of empty lines under an 8 MB limit.
  dir.write("lines.in", std::string(1000000, '\n'));
  limits.data_limit = 8'000'000;
  const RunResult m = survey(dir, {"--model", "lines.in", "--at", "1000,1000", "--csv", "out.csv"}, limits);
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(m.err, "csamt1d-survey: out of memory\n");
  EXPECT_EQ(dir.read("out.csv"), "old\n");
}

// No worker thread can be started (a process limit of one: the survey
// itself): a fault of the run, status 1, and the old table stays.
TEST(FailedRun, NoWorkerThreadIsStatusOneAndLeavesTheOldTable) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the survey as an unprivileged user";
  TempDir dir;
  dir.write("m.in", three_layers);
  dir.write("out.csv", "old\n");
  // The unprivileged user must be able to read the model and replace the table.
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir / "out.csv", fs::perms(0666));
  RunLimits limits;
  limits.process_limit = 1;
  const RunResult r = survey(dir, {"--model", "m.in", "--at", "1000,1000", "--freqs", "1", "--csv", "out.csv"}, limits);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "csamt1d-survey: cannot start a worker thread: Resource temporarily unavailable\n");
  EXPECT_EQ(dir.read("out.csv"), "old\n");
  EXPECT_EQ(other_files(dir, {"m.in", "out.csv"}), std::vector<std::string>{});
}

// --- partial failures -------------------------------------------------------------

// The status is the 44th column: the 43 number columns come before it, the
// integration and its 16 estimates after it.
constexpr std::size_t status_column = 43;
constexpr std::size_t csv_columns = 65;

struct Row {
  std::vector<std::string> cells;
  const std::string& status() const { return cells.at(status_column); }
};

std::vector<Row> rows_of(const std::string& csv) {
  std::vector<Row> rows;
  for (const std::string& line : lines_of(csv)) rows.push_back(Row{cells_of(line)});
  return rows;
}

// Three receivers at csamt1d's nine frequencies over an earth that underflows
// at the low ones; the second receiver lies at the source.  Every evaluation
// that can be made is made: the failed rows keep x, y, freq, their numbers are
// empty and the status names the reason; the exit status is that of the first
// failure; each trap is reported by exactly one trap line and one context line,
// whole, for any number of threads.  The survey runs csamt1d's grid
// integration, so that its first failing frequency is csamt1d's.
TEST(PartialFailures, OtherEvaluationsGoOnAndTheStatusColumnNamesTheReason) {
  TempDir dir;
  dir.write("late.in", late_underflow);
  std::map<std::string, std::string> table_of;
  for (const char* threads : {"1", "8"}) {
    const std::string csv = std::string("t") + threads + ".csv";
    const RunResult r = survey(dir, {"--model", "late.in", "--at", "1000,1000", "--at", "0.005,0.005", "--at",
                                     "500,20", "--threads", threads, "--csv", csv, "--plot", "p.svg",
                                     "--integration", "grid"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, exit_fp_trap) << r.err;
    const std::vector<Row> rows = rows_of(dir.read(csv).value_or(""));
    ASSERT_EQ(rows.size(), 1u + 27u);
    EXPECT_EQ(rows[0].status(), "status");
    std::size_t traps = 0, refused = 0;
    for (std::size_t k = 1; k < rows.size(); ++k) {
      const Row& row = rows[k];
      ASSERT_EQ(row.cells.size(), csv_columns);
      const bool ok = row.status() == "ok";
      for (std::size_t c = 3; c < row.cells.size(); ++c) {
        if (c == status_column || c == status_column + 1) continue;  // the status and the integration
        EXPECT_EQ(row.cells[c].empty(), !ok) << "row " << k << " column " << c;
      }
      EXPECT_EQ(row.cells[status_column + 1], "grid");
      EXPECT_FALSE(row.cells[0].empty() || row.cells[1].empty() || row.cells[2].empty());
      if (k >= 10 && k <= 18) {
        EXPECT_EQ(row.status(), "refused receiver");
        ++refused;
      } else if (!ok) {
        EXPECT_EQ(row.status(), "trap underflow");
        ++traps;
      }
    }
    EXPECT_EQ(refused, 9u);
    ASSERT_GT(traps, 0u);
    // A receiver keeps failing below the first frequency that fails.
    for (std::size_t first : {1u, 19u}) {
      bool failed = false;
      for (std::size_t k = first; k < first + 9; ++k) {
        if (rows[k].status() != "ok") failed = true;
        EXPECT_EQ(rows[k].status() != "ok", failed) << "row " << k;
      }
    }

    std::size_t trap_lines = 0, context_lines = 0, refusal_lines = 0, summary_lines = 0;
    const std::vector<std::string> err = lines_of(r.err);
    for (std::size_t k = 0; k < err.size(); ++k) {
      const std::string& line = err[k];
      if (line.rfind("ieee exception code 204, underflow       ,at pc", 0) == 0 && line.size() == 52) {
        ++trap_lines;
        ASSERT_LT(k + 1, err.size());
        EXPECT_EQ(err[k + 1].rfind("while evaluating receiver ", 0), 0u) << err[k + 1];
      } else if (line.rfind("while evaluating receiver ", 0) == 0) {
        ++context_lines;
      } else if (line == "csamt1d-survey: receiver 2 at (0.005, 0.005) m lies within 0.01 m of the source") {
        ++refusal_lines;
      } else if (line.rfind("csamt1d-survey: " + std::to_string(traps + 9) + " of 27 evaluations failed (the "
                            "first: receiver 1 at (1000, 1000) m, ",
                            0) == 0) {
        ++summary_lines;
      } else {
        ADD_FAILURE() << "unexpected line: " << line;
      }
    }
    EXPECT_EQ(trap_lines, traps);
    EXPECT_EQ(context_lines, traps);
    EXPECT_EQ(refusal_lines, 1u);
    EXPECT_EQ(summary_lines, 1u);
    EXPECT_EQ(r.out, "");
    table_of[threads] = dir.read(csv).value_or("");

    // The plot draws each receiver's Zxy through its successful frequencies
    // only; the refused receiver's column has no points.
    std::unique_ptr<csamt_test::XmlElement> svg;
    ASSERT_NO_THROW(svg = csamt_test::XmlReader(dir.read("p.svg").value_or("")).parse());
    std::size_t curves = 0;
    for (const auto* col : svg->all("g")) {
      if (col->attr("class") != "receiver") continue;
      const std::size_t receiver = std::stoul(col->attr("data-receiver"));
      std::size_t ok_rows = 0;
      for (std::size_t k = 1 + 9 * (receiver - 1); k < 1 + 9 * receiver; ++k) ok_rows += rows[k].status() == "ok";
      for (const auto* p : col->all("path")) {
        if (p->attr("class") != "curve" || p->attr("data-element") != "xy" || p->attr("data-panel") != "rho") continue;
        const std::string d = p->attr("d");
        EXPECT_EQ(static_cast<std::size_t>(std::count(d.begin(), d.end(), 'M') + std::count(d.begin(), d.end(), 'L')),
                  ok_rows)
            << "receiver " << receiver;
        ++curves;
      }
    }
    EXPECT_EQ(curves, 3u) << "one Zxy curve per receiver";
  }
  EXPECT_EQ(table_of["1"], table_of["8"]);

  // csamt1d at (1000, 1000) stops in the pass of the first frequency at which
  // the survey's first receiver fails: completed passes = rows before it.
  dir.write("parame.in", late_underflow);
  const RunResult c = run_in(dir.path(), CSAMT1D_EXE);
  ASSERT_EQ(c.status, exit_fp_trap);
  const std::size_t passes = lines_of(dir.read("imped.out").value_or("")).size() / 7;
  const std::vector<Row> rows = rows_of(table_of["1"]);
  ASSERT_LT(passes, 9u);
  EXPECT_EQ(rows[1 + passes].status(), "trap underflow");
  EXPECT_EQ(rows[passes].status(), passes == 0 ? "status" : "ok");

  // The rows that succeeded are those of a survey of them alone, bit for bit:
  // a trap on a thread leaves nothing behind for its next evaluation.
  std::string freqs;
  for (std::size_t k = 19; k < 28 && rows[k].status() == "ok"; ++k) freqs += (freqs.empty() ? "" : ",") + rows[k].cells[2];
  const RunResult alone = survey(
      dir, {"--model", "late.in", "--at", "500,20", "--freqs", freqs, "--integration", "grid", "--csv", "alone.csv"});
  ASSERT_EQ(alone.status, exit_ok) << alone.err;
  const std::vector<Row> ref = rows_of(dir.read("alone.csv").value_or(""));
  for (std::size_t k = 1; k < ref.size(); ++k) EXPECT_EQ(rows[18 + k].cells, ref[k].cells) << "row " << k;
}

// Each reason of a failed evaluation: its status text, its report lines and
// the exit status, with the evaluations beside it computed.
TEST(PartialFailures, EachReasonHasItsStatusReportAndExitStatus) {
  struct Case {
    const char* name;
    std::string model;
    std::vector<std::string> args;
    std::vector<std::string> statuses;  // the status column, row by row
    std::string report;                 // the first report line of each failure
    int status;
  };
  const Case cases[] = {
      // k0^2 = omega^2 mu0 eps0 overflows at 1e300 Hz on the grid (the
      // estimating paths refuse k0 r > 200 before forming it); 10 Hz is an
      // ordinary sounding.
      {"overflow", three_layers, {"--at", "1000,1000", "--freqs", "10,1e300", "--integration", "grid"},
       {"ok", "trap overflow"},
       "ieee exception code 212, overflow        ,at pc*****", exit_fp_trap},
      // A first layer of 1e40 S/m makes every mode matrix numerically singular.
      {"singular_matrix", "2\n1e40 1.0 100.0\n0.01 1.0\n", {"--at", "1000,1000", "--freqs", "10000,1"},
       {"singular matrix", "singular matrix"}, "STOP 4444", exit_singular_pivot},
      {"refused_receiver", three_layers, {"--at", "0,0.0099", "--at", "1000,1000", "--freqs", "10"},
       {"refused receiver", "ok"},
       "csamt1d-survey: receiver 1 at (0, 0.0099) m lies within 0.01 m of the source", exit_guard},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("m.in", c.model);
    std::vector<std::string> args = {"--model", "m.in", "--csv", "out.csv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = survey(dir, args);
    EXPECT_EQ(r.status, c.status) << c.name;
    const std::vector<Row> rows = rows_of(dir.read("out.csv").value_or(""));
    ASSERT_EQ(rows.size(), 1 + c.statuses.size()) << c.name;
    std::size_t failed = 0;
    for (std::size_t k = 0; k < c.statuses.size(); ++k) {
      EXPECT_EQ(rows[k + 1].status(), c.statuses[k]) << c.name << " row " << k + 1;
      failed += c.statuses[k] != "ok";
    }
    const std::vector<std::string> err = lines_of(r.err);
    EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), c.report)), failed) << c.name << r.err;
    EXPECT_EQ(err.back().rfind("csamt1d-survey: " + std::to_string(failed) + " of " +
                                   std::to_string(c.statuses.size()) + " evaluations failed",
                               0),
              0u)
        << c.name << ": " << err.back();
  }
}

// Stopping at the first failure: one trap line, one context line, the status
// of that failure, no output.
TEST(PartialFailures, StopOnFailureReportsOneFailureOnly) {
  TempDir dir;
  dir.write("late.in", late_underflow);
  const RunResult r = survey(dir, {"--model", "late.in", "--line", "1000,1000,3000,3000,6", "--threads", "6",
                                   "--integration", "grid", "--csv", "out.csv", "--stop-on-failure"});
  EXPECT_EQ(r.status, exit_fp_trap);
  const std::vector<std::string> err = lines_of(r.err);
  ASSERT_EQ(err.size(), 2u) << r.err;
  EXPECT_EQ(err[0].substr(0, 47), "ieee exception code 204, underflow       ,at pc");
  EXPECT_EQ(err[1].rfind("while evaluating receiver ", 0), 0u);
  EXPECT_FALSE(dir.read("out.csv").has_value());
}

// --- closed standard streams --------------------------------------------------

// Standard error closed while failures are reported: the reports go nowhere,
// not into the CSV, which stays a clean table.  Standard output closed with
// the table sent there: the run still ends normally.
TEST(ClosedStreams, MessagesNeverLandInTheTable) {
  TempDir dir;
  dir.write("late.in", late_underflow);
  RunLimits limits;
  limits.closed_fds = {2};
  const RunResult r = survey(dir, {"--model", "late.in", "--at", "1000,1000", "--integration", "grid", "--csv", "out.csv"}, limits);
  EXPECT_EQ(r.status, exit_fp_trap);
  const std::vector<Row> rows = rows_of(dir.read("out.csv").value_or(""));
  ASSERT_EQ(rows.size(), 10u);
  for (const Row& row : rows) EXPECT_EQ(row.cells.size(), csv_columns);

  dir.write("m.in", three_layers);
  limits.closed_fds = {0, 1};
  const RunResult q = survey(dir, {"--model", "m.in", "--at", "1000,1000", "--freqs", "1"}, limits);
  EXPECT_EQ(q.status, exit_ok) << q.err;
  EXPECT_EQ(other_files(dir, {"late.in", "m.in", "out.csv"}), std::vector<std::string>{});
}

// --- option slips and help ---------------------------------------------------------

TEST(OptionSlips, AreRefusedNotGuessed) {
  TempDir dir;
  dir.write("m.in", three_layers);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--at", "+-1,1000"}, "csamt1d-survey: --at: '+-1' is not a number"},
      {{"--at", "1000,-+5"}, "csamt1d-survey: --at: '-+5' is not a number"},
      {{"--at", "1000,1000", "--threads", "+-2"}, "csamt1d-survey: --threads: N must be a whole number from 1 to 4096, got '+-2'"},
      {{"--at", "1000,1000", "--csv", "--plot", "p.svg"},
       "csamt1d-survey: --csv needs a value FILE, got the option '--plot' (write --csv=--plot if that is the value)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--model", "m.in"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = survey(dir, args);
    EXPECT_EQ(r.status, exit_usage) << c.message;
    EXPECT_EQ(lines_of(r.err).at(0), c.message);
  }
  EXPECT_EQ(other_files(dir, {"m.in"}), std::vector<std::string>{});
  // A file that really is named --plot, said so.
  EXPECT_EQ(survey(dir, {"--model", "m.in", "--at", "1000,1000", "--freqs", "1", "--csv=--plot"}).status, exit_ok);
  EXPECT_EQ(survey(dir, {"--model", "m.in", "--at", "1000,1000", "--freqs", "1", "--plot", "./--plot.svg"}).status,
            exit_ok);
  EXPECT_EQ(lines_of(dir.read("--plot").value_or("")).size(), 2u);
  EXPECT_TRUE(dir.read("--plot.svg").has_value());
}

TEST(OptionSlips, HelpThatCannotBeWrittenFails) {
  TempDir dir;
  RunLimits limits;
  limits.stdout_path = "/dev/full";
  const RunResult r = survey(dir, {"--help"}, limits);
  EXPECT_EQ(r.status, exit_output_io);
  EXPECT_EQ(r.err, "csamt1d-survey: cannot write standard output: No space left on device\n");
  const RunResult ok = survey(dir, {"--help"});
  EXPECT_EQ(ok.status, exit_ok);
  EXPECT_EQ(ok.out.rfind("Usage: csamt1d-survey", 0), 0u);
}

// --- names and values that must not reach the terminal raw -------------------------

TEST(TerminalSafety, OptionValuesAndFileNamesAreEscaped) {
  TempDir dir;
  dir.write("m.in", three_layers);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--model", "m.in", "--at", "\033]0;PWNED\007,1"}, "csamt1d-survey: --at: '\\x1b]0;PWNED\\x07' is not a number"},
      {{"--model", "m.in", "--at", "1,1", "--col\bour"}, "csamt1d-survey: unknown option '--col\\x08our'"},
      {{"--model", "\033[2J\xff.in", "--at", "1,1"},
       "csamt1d-survey: \\x1b[2J\\xff.in: cannot open the model file: No such file or directory"},
      {{"--model", "m.in", "--at", "1,1", "--csv", "no/such/\033[1mdir/o.csv"},
       "csamt1d-survey: cannot write no/such/\\x1b[1mdir/o.csv: No such file or directory"},
      {{"--model", "m.in", "--at", std::string(100000, '7') + ",1"},
       "csamt1d-survey: --at: '7777777777777777777777777777777777777777'... is not a number"},
  };
  for (const Case& c : cases) {
    const RunResult r = survey(dir, c.args);
    EXPECT_NE(r.status, exit_ok);
    EXPECT_EQ(lines_of(r.err).at(0), c.message);
    for (char ch : r.err) EXPECT_TRUE(ch == '\n' || (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f));
  }
}

// A model path with bytes that are not UTF-8 in an SVG that declares UTF-8:
// still a well-formed file, checked by an XML parser of its own.
TEST(TerminalSafety, SvgOfAModelPathThatIsNotUtf8IsWellFormed) {
  TempDir dir;
  const std::string name = "earth-\xff\xfe\x1b.in";
  dir.write(name, three_layers);
  const RunResult r = survey(dir, {"--model", name, "--at", "1000,1000", "--freqs", "10,1", "--plot", "p.svg"});
  ASSERT_EQ(r.status, exit_ok) << r.err;
  const std::string svg = dir.read("p.svg").value_or("");
  EXPECT_NE(svg.find("earth-\\xff\\xfe\\x1b.in"), std::string::npos);
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3 to parse the SVG";
  const std::string cmd = "/usr/bin/python3 -c \"import sys, xml.dom.minidom as m; m.parse(sys.argv[1])\" '" +
                          (dir / "p.svg").string() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace csamt::e2e
