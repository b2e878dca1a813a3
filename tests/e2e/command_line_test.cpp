// The command lines of both programs that ask for text and nothing else:
// --help and --version print to standard output and exit 0 without reading
// or writing any file; csamt1d refuses every other argument with status 2 and
// a usage line, before it opens parame.in, result.out or imped.out.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_harness.hpp"
#include "runtime/fatal.hpp"

namespace csamt::e2e {
namespace {

namespace fs = std::filesystem;

const char* const three_layers = "3\n0.01    1.0     500.0\n0.1     1.5     300.0\n0.002   1.0\n";
const char* const stale_report = "stale report\n";
const char* const stale_summary = "stale summary\n";

// The project's version number: the first line of VERSION at the top of the
// source tree.
std::string project_version() {
  std::ifstream in(CSAMT_SOURCE_DIR "/VERSION");
  std::string line;
  std::getline(in, line);
  return line;
}

// Every file in `dir` with its content.
std::map<std::string, std::string> files_of(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    files[name] = dir.read(name).value_or("<not a regular file>");
  }
  return files;
}

// A directory where csamt1d has been run before: a model and the stale
// outputs of that run, which a run of the sweep would empty at its start.
void lay_out_an_earlier_run(const TempDir& dir) {
  dir.write("parame.in", three_layers);
  dir.write("result.out", stale_report);
  dir.write("imped.out", stale_summary);
}

// The files of a directory as they were `before`: each changed, created or
// removed one named, with the start of its content.
void expect_same_files(const std::map<std::string, std::string>& after,
                       const std::map<std::string, std::string>& before, const std::string& run) {
  const auto shown = [](const std::map<std::string, std::string>& files, const std::string& name) {
    const auto it = files.find(name);
    return it == files.end() ? std::string("<missing>") : '"' + it->second.substr(0, 60) + '"';
  };
  std::set<std::string> names;
  for (const auto& [name, content] : before) names.insert(name);
  for (const auto& [name, content] : after) names.insert(name);
  for (const std::string& name : names) {
    const auto a = after.find(name);
    const auto b = before.find(name);
    const bool same = a != after.end() && b != before.end() && a->second == b->second;
    EXPECT_TRUE(same) << run << ": " << name << " is " << shown(after, name) << ", was " << shown(before, name);
  }
}

struct Expected {
  std::vector<std::string> args;
  int status;
  std::string out;  // standard output exactly; for the help text, its first line
  std::string err;  // standard error exactly
};

void expect_files_untouched(const Expected& c, const RunResult& r, const TempDir& dir,
                            const std::map<std::string, std::string>& before) {
  std::string line;
  for (const std::string& a : c.args) line += " [" + a + "]";
  ASSERT_TRUE(r.exited) << line << ": signal " << r.signal;
  EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
  if (c.out.rfind("Usage:", 0) == 0) {
    EXPECT_EQ(lines_of(r.out).at(0), c.out) << line;
  } else {
    EXPECT_EQ(r.out, c.out) << line;
  }
  EXPECT_EQ(r.err, c.err) << line;
  expect_same_files(files_of(dir), before, line);
}

TEST(CommandLine, Csamt1dTextOptionsAndStrayArgumentsLeaveTheOutputsOfAnEarlierRun) {
  const std::string usage = "Usage: csamt1d [--help | --version]";
  const std::string version = "csamt1d " + project_version() + "\n";
  const auto stray = [&](const std::string& shown) {
    return "csamt1d: unexpected argument " + shown + " (the model is read from parame.in in the working directory)\n" +
           usage + "\n";
  };
  const Expected cases[] = {
      {{"--help"}, exit_ok, usage, ""},
      {{"-h"}, exit_ok, usage, ""},
      {{"--version"}, exit_ok, version, ""},
      {{"--version", "--help"}, exit_ok, usage, ""},  // the help text answers both
      {{"x"}, exit_usage, "", stray("'x'")},
      {{"parame.in"}, exit_usage, "", stray("'parame.in'")},
      {{"--help", "x"}, exit_usage, "", stray("'x'")},
      {{"x", "--version"}, exit_usage, "", stray("'x'")},
      {{"--"}, exit_usage, "", stray("'--'")},
      {{"-"}, exit_usage, "", stray("'-'")},
      {{""}, exit_usage, "", stray("''")},
      {{"--helpx"}, exit_usage, "", stray("'--helpx'")},
      {{"--version=1"}, exit_usage, "", stray("'--version=1'")},
      // A stray argument reaches the terminal escaped, never raw.
      {{"\x1b]0;owned\x07"}, exit_usage, "", stray("'\\x1b]0;owned\\x07'")},
  };
  for (const Expected& c : cases) {
    TempDir dir;
    lay_out_an_earlier_run(dir);
    const auto before = files_of(dir);
    expect_files_untouched(c, run_in(dir.path(), CSAMT1D_EXE, c.args), dir, before);
  }
}

TEST(CommandLine, Csamt1dHelpAndVersionNeedNoModel) {
  // An empty directory stays empty: the sweep would create result.out and
  // imped.out before it found parame.in missing (status 3).
  for (const char* arg : {"--help", "--version"}) {
    TempDir dir;
    const RunResult r = run_in(dir.path(), CSAMT1D_EXE, {arg});
    EXPECT_EQ(r.status, exit_ok) << arg << "\n" << r.err;
    expect_same_files(files_of(dir), {}, arg);
  }
}

TEST(CommandLine, SurveyHelpAndVersionWriteNoOutputOfTheSurveyAskedFor) {
  // The survey's options are all parsed (a bad value is still a usage error),
  // but with --help or --version nothing is read or written.
  const std::vector<std::string> survey_asked_for = {"--model", "m.in", "--at", "1000,1000", "--freqs", "1",
                                                     "--csv", "out.csv", "--plot", "out.svg", "--edi", "edi"};
  const std::string usage = "Usage: csamt1d-survey --model FILE RECEIVER... [OPTION]...";
  const std::string version = "csamt1d-survey " + project_version() + "\n";
  const Expected cases[] = {
      {{"--help"}, exit_ok, usage, ""},
      {{"-h"}, exit_ok, usage, ""},
      {{"--version"}, exit_ok, version, ""},
      {{"--version", "--help"}, exit_ok, usage, ""},
  };
  for (const Expected& c : cases) {
    for (const bool with_survey : {false, true}) {
      TempDir dir;
      dir.write("m.in", three_layers);
      dir.write("out.csv", "stale table\n");
      const auto before = files_of(dir);
      Expected run = c;
      if (with_survey) run.args.insert(run.args.end(), survey_asked_for.begin(), survey_asked_for.end());
      expect_files_untouched(run, run_in(dir.path(), CSAMT_SURVEY_EXE, run.args), dir, before);
    }
  }
}

TEST(CommandLine, TextThatCannotBeWrittenIsStatus7) {
  struct Case {
    const char* exe;
    const char* name;
    const char* arg;
  };
  const Case cases[] = {{CSAMT1D_EXE, "csamt1d", "--help"},
                        {CSAMT1D_EXE, "csamt1d", "--version"},
                        {CSAMT_SURVEY_EXE, "csamt1d-survey", "--help"},
                        {CSAMT_SURVEY_EXE, "csamt1d-survey", "--version"}};
  for (const Case& c : cases) {
    TempDir dir;
    lay_out_an_earlier_run(dir);
    const auto before = files_of(dir);
    RunLimits limits;
    limits.stdout_path = "/dev/full";
    const RunResult r = run_with(dir.path(), c.exe, {c.arg}, limits);
    EXPECT_EQ(r.status, exit_output_io) << c.name << " " << c.arg;
    EXPECT_EQ(r.err, std::string(c.name) + ": cannot write standard output: No space left on device\n")
        << c.name << " " << c.arg;
    expect_same_files(files_of(dir), before, std::string(c.name) + " " + c.arg);
  }
}

// csamt1d's help text has one line per exit status under "Exit status:";
// every status the program can end with is there, and nothing else.
TEST(CommandLine, Csamt1dHelpListsEveryExitStatus) {
  TempDir dir;
  const RunResult help = run_in(dir.path(), CSAMT1D_EXE, {"--help"});
  ASSERT_EQ(help.status, exit_ok);
  const auto lines = lines_of(help.out);
  auto it = std::find(lines.begin(), lines.end(), "Exit status:");
  ASSERT_NE(it, lines.end());
  std::set<int> listed;
  for (++it; it != lines.end() && it->rfind("  ", 0) == 0; ++it) {
    if (it->find_first_not_of(' ') == 2) listed.insert(std::atoi(it->c_str()));
  }
  const std::set<int> statuses = {exit_ok,  EXIT_FAILURE,        exit_usage,    exit_model_input,
                                  exit_guard, exit_fp_trap, exit_singular_pivot, exit_output_io};
  EXPECT_EQ(listed, statuses);
}

}  // namespace
}  // namespace csamt::e2e
