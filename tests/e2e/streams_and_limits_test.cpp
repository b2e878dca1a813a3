// csamt1d against a careless user, a hostile model file and a failing
// machine: closed standard streams, control bytes and huge tokens in the
// model, model files that are not small regular files, old Mac line ends, out
// of memory, and a write that fails for a reason the message must give (a
// file-size limit too, in both programs).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/fatal.hpp"
#include "e2e/run_harness.hpp"

namespace csamt::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string three_layers = "3\n0.01    1.0     500.0\n0.1     1.5     300.0\n0.002   1.0\n";
const std::vector<std::string> first_progress = {" ", "    frequency   10000.0"};

// The example's reference run, once: standard output and both files.
struct Reference {
  std::string out, result, imped;
};
const Reference& reference() {
  static const Reference ref = [] {
    TempDir dir;
    dir.write("parame.in", three_layers);
    const RunResult r = run_in(dir.path(), CSAMT1D_EXE);
    return Reference{r.status == 0 ? r.out : "", dir.read("result.out").value_or(""), dir.read("imped.out").value_or("")};
  }();
  return ref;
}

// --- closed standard streams -------------------------------------------------

// With descriptor 1 closed, result.out would otherwise be opened as
// descriptor 1 and receive the progress records; with 2 closed, an error
// message would go into an output file.
TEST(ClosedStreams, ProgressAndMessagesNeverLandInTheOutputFiles) {
  ASSERT_FALSE(reference().out.empty());
  struct Case {
    const char* name;
    std::vector<int> closed;
  };
  for (const Case& c : {Case{"stdout", {1}}, Case{"stderr", {2}}, Case{"all three", {0, 1, 2}}}) {
    TempDir dir;
    dir.write("parame.in", three_layers);
    RunLimits limits;
    limits.closed_fds = c.closed;
    const RunResult r = run_with(dir.path(), CSAMT1D_EXE, {}, limits);
    ASSERT_TRUE(r.exited) << c.name;
    EXPECT_EQ(r.status, exit_ok) << c.name;
    EXPECT_EQ(dir.read("result.out").value_or("<missing>"), reference().result) << c.name;
    EXPECT_EQ(dir.read("imped.out").value_or("<missing>"), reference().imped) << c.name;
  }
  // A bad model with standard error closed: the message is lost, not written
  // into result.out, and the status still says what happened.
  TempDir dir;
  dir.write("parame.in", "2\n0.01 abc 500\n0.002 1\n");
  RunLimits limits;
  limits.closed_fds = {2};
  const RunResult r = run_with(dir.path(), CSAMT1D_EXE, {}, limits);
  EXPECT_EQ(r.status, exit_model_input);
  EXPECT_EQ(dir.read("result.out").value_or("<missing>"), "");
  EXPECT_EQ(dir.read("imped.out").value_or("<missing>"), "");
}

// --- hostile model files --------------------------------------------------------

struct Hostile {
  const char* name;
  std::function<void(const TempDir&)> make;
  std::string message;  // the whole of standard error, without the line end
};

class HostileModelFile : public ::testing::TestWithParam<Hostile> {};

// Refused at once with one line that shows every byte safely: status 3, the
// two progress records of pass 1, both output files empty, no hang.
TEST_P(HostileModelFile, IsRefusedWithASafeOneLineMessage) {
  const Hostile& c = GetParam();
  TempDir dir;
  c.make(dir);
  RunLimits limits;
  limits.timeout_s = 30;
  const RunResult r = run_with(dir.path(), CSAMT1D_EXE, {}, limits);
  ASSERT_FALSE(r.timed_out);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.status, exit_model_input);
  EXPECT_EQ(r.err, c.message + "\n");
  EXPECT_EQ(r.out_lines(), first_progress);
  EXPECT_EQ(dir.read("result.out").value_or("<missing>"), "");
  EXPECT_EQ(dir.read("imped.out").value_or("<missing>"), "");
}

std::function<void(const TempDir&)> file(std::string content) {
  return [content](const TempDir& d) { d.write("parame.in", content); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileModelFile,
    ::testing::Values(
        Hostile{"window_title_sequence", file("2\n0.01 \033]0;PWNED\007 5\n0.002 1\n"),
                "csamt1d: parame.in, line 2: expected lamda of layer 1 (a real number), found \"\\x1b]0;PWNED\\x07\""},
        Hostile{"backspaces", file("1\n0.01\b\b\b\b1.00 1\n"),
                "csamt1d: parame.in, line 2: expected sigmat of layer 1 (a real number), found "
                "\"0.01\\x08\\x08\\x08\\x081.00\""},
        Hostile{"nul_inside_a_token", file("1\n0.01 1\0" "5\n"s),
                "csamt1d: parame.in, line 2: expected lamda of layer 1 (a real number), found \"1\\x005\""},
        Hostile{"byte_order_mark", file("\xef\xbb\xbf" "1\n0.01 1\n"),
                "csamt1d: parame.in, line 1: expected the layer count (an integer), found \"\\xef\\xbb\\xbf1\" "
                "(\\xef\\xbb\\xbf is a UTF-8 byte-order mark, invisible in most editors)"},
        Hostile{"invalid_utf8", file("1\n0.01 \xff\xfe\n"),
                "csamt1d: parame.in, line 2: expected lamda of layer 1 (a real number), found \"\\xff\\xfe\""},
        Hostile{"long_layer_count", file(std::string(900000, '9') + "\n"),
                "csamt1d: parame.in, line 1: the layer count " + std::string(40, '9') + "... is outside 1..33"},
        Hostile{"long_token", file("1\n" + std::string(900000, 'x') + " 1\n"),
                "csamt1d: parame.in, line 2: expected sigmat of layer 1 (a real number), found \"" +
                    std::string(40, 'x') + "\"..."},
        Hostile{"larger_than_a_megabyte", file(three_layers + std::string(2u << 20, ' ')),
                "csamt1d: parame.in: the model file holds " + std::to_string(three_layers.size() + (2u << 20)) +
                    " bytes or more; a model is a few hundred bytes, and at most 1048576 are read"},
        Hostile{"fifo_without_writer",
                [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "parame.in").c_str(), 0644), 0); },
                "csamt1d: parame.in: cannot read the model file: it is a FIFO, not a regular file"},
        Hostile{"endless_device", [](const TempDir& d) { fs::create_symlink("/dev/zero", d / "parame.in"); },
                "csamt1d: parame.in: cannot read the model file: it is a character device, not a regular file"}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// Old Mac OS line ends (CR alone), DOS ones and a mix give the run of the
// same model written with LF.
TEST(LineEnds, CarriageReturnsAloneEndLinesToo) {
  ASSERT_FALSE(reference().imped.empty());
  std::string mac = three_layers, dos, mixed = "3\r\n0.01 1.0 500.0\r0.1 1.5 300.0\n0.002 1.0";
  for (char& c : mac) c = c == '\n' ? '\r' : c;
  for (char c : three_layers) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& model : {mac, dos, mixed}) {
    TempDir dir;
    dir.write("parame.in", model);
    const RunResult r = run_in(dir.path(), CSAMT1D_EXE);
    EXPECT_EQ(r.status, exit_ok) << r.err;
    EXPECT_EQ(dir.read("imped.out").value_or(""), reference().imped);
  }
}

// --- out of memory -------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// A megabyte of empty lines is a valid size, but its line table needs more
// than an 8 MB data limit allows: "out of memory", status 1, nothing else.
TEST(OutOfMemory, IsReportedAsSuchWithStatusOne) {
  if (sanitized) GTEST_SKIP() << "the sanitizers' shadow memory does not run under a data limit";
  TempDir dir;
  RunLimits limits;
  limits.data_limit = 8'000'000;
  dir.write("parame.in", three_layers);
  const RunResult fine = run_with(dir.path(), CSAMT1D_EXE, {}, limits);
  ASSERT_EQ(fine.status, exit_ok) << "the limit must leave room for a normal run: " << fine.err;

  dir.write("parame.in", std::string(1000000, '\n'));
  const RunResult r = run_with(dir.path(), CSAMT1D_EXE, {}, limits);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "csamt1d: out of memory\n");
}

// --- write failures keep their reason ---------------------------------------------

// A file-size limit makes result.out refuse its bytes part-way through the run
// (a full disk does the same with "No space left on device").  With 33 layers
// a pass writes more than the stream's buffer holds, so the failing write
// happens inside the pass, long before the check at its end: the message must
// still name the file and the reason.
TEST(WriteFailure, TheMessageGivesTheReason) {
  std::string model = "33\n";
  for (int i = 1; i < 33; ++i) model += "0.01 1.0 10.0\n";
  model += "0.002 1.0\n";
  for (long long limit : {1024LL, 3072LL}) {
    TempDir dir;
    dir.write("parame.in", model);
    RunLimits limits;
    limits.file_size_limit = limit;
    const RunResult r = run_with(dir.path(), CSAMT1D_EXE, {}, limits);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, exit_output_io) << limit;
    EXPECT_EQ(r.err, "csamt1d: cannot write result.out: File too large\n") << limit;
    EXPECT_EQ(dir.read("result.out").value_or("").size(), static_cast<std::size_t>(limit));
  }
}

// --- the file-size limit ------------------------------------------------------------

// Names in `dir` (sub-directories' entries as "sub/name"), sorted: what a run
// left there, temporaries included.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::recursive_directory_iterator(dir)) v.push_back(fs::relative(e.path(), dir).string());
  std::sort(v.begin(), v.end());
  return v;
}

// Under `ulimit -f` (SIGXFSZ at its default action, as a shell leaves it) a
// write past the limit fails with EFBIG instead of killing csamt1d: status 7
// and the file with the reason, whether the write fails inside the first pass
// or only at the final flush of result.out (a limit one byte short of the
// whole report).  csamt1d writes its files in place: result.out holds what
// fitted, and no other file appears.
TEST(FileSizeLimit, CsamtOneReportsTheFileAndTheReason) {
  const std::size_t whole = reference().result.size();
  ASSERT_GT(whole, 4096u);
  for (const long long limit : {1024LL, static_cast<long long>(whole) - 1}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    dir.write("parame.in", three_layers);
    RunLimits limits;
    limits.file_size_limit = limit;
    const RunResult r = run_with(dir.path(), CSAMT1D_EXE, {}, limits);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, exit_output_io);
    EXPECT_EQ(r.err, "csamt1d: cannot write result.out: File too large\n");
    EXPECT_EQ(dir.read("result.out").value_or("").size(), static_cast<std::size_t>(limit));
    EXPECT_EQ(dir.read("parame.in"), three_layers);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"imped.out", "parame.in", "result.out"}));
  }
}

// The survey under the same limit: status 7, the output and the reason named,
// the failing output's previous content intact and no temporary file left,
// for a table that fails part-way and one that fails at its final flush, a
// plot, standard output sent to a file, and EDI files.
TEST(FileSizeLimit, SurveyReportsTheFileKeepsTheOldOneAndLeavesNoTemporary) {
  const std::vector<std::string> small = {"--model", "m.in", "--at", "1000,1000", "--at", "2000,500", "--freqs", "100,1"};
  // The whole table of `small`, for a limit one byte short of it.
  std::size_t table = 0;
  {
    TempDir dir;
    dir.write("m.in", three_layers);
    auto a = small;
    a.insert(a.end(), {"--csv", "t.csv"});
    ASSERT_EQ(run_in(dir.path(), CSAMT_SURVEY_EXE, a).status, exit_ok);
    table = dir.read("t.csv").value_or("").size();
    ASSERT_GT(table, 1000u);
  }
  auto with = [](std::vector<std::string> a, std::initializer_list<std::string> more) {
    a.insert(a.end(), more);
    return a;
  };
  const std::vector<std::string> sources = {"--model", "m.in", "--source", "-1000,0,1000,0,10", "--source",
                                            "0,-1000,0,1000,10", "--at", "1000,3000", "--freqs",
                                            "10,1,0.1,0.01,0.001,3,30,300,0.3,0.03"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    long long limit;
    std::string failing;  // the output that fails, as the message names it
    bool to_stdout = false;
  };
  const Case cases[] = {
      {"table part-way", {"--model", "m.in", "--line", "1000,100,1000,9000,200", "--freqs", "1000,10,0.1", "--csv",
                          "old.csv"}, 30 * 1024, "old.csv"},
      {"table at its final flush", with(small, {"--csv", "old.csv"}), static_cast<long long>(table) - 1, "old.csv"},
      {"plot", with(small, {"--csv", "new.csv", "--plot", "old.svg"}), 20000, "old.svg"},
      {"standard output", with(small, {"--csv", "-"}), static_cast<long long>(table) - 1, "standard output", true},
      {"EDI file", with(sources, {"--edi", "e"}), 4096, "e/R001.edi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir capture;
    dir.write("m.in", three_layers);
    dir.write("old.csv", "the previous table\n");
    dir.write("old.svg", "<svg/>\n");
    // The EDI directory of an earlier run of the survey at one frequency.
    auto earlier = sources;
    earlier[earlier.size() - 1] = "10";
    earlier.insert(earlier.end(), {"--edi", "e"});
    ASSERT_EQ(run_in(dir.path(), CSAMT_SURVEY_EXE, earlier).status, exit_ok);
    const std::optional<std::string> old_edi = dir.read("e/R001.edi");
    ASSERT_TRUE(old_edi.has_value());
    const std::vector<std::string> before = names_in(dir.path());
    RunLimits limits;
    limits.file_size_limit = c.limit;
    if (c.to_stdout) limits.stdout_path = (capture / "out").string();
    const RunResult r = run_with(dir.path(), CSAMT_SURVEY_EXE, c.args, limits);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, exit_output_io) << r.err;
    EXPECT_EQ(r.err, "csamt1d-survey: cannot write " + c.failing + ": File too large\n");
    EXPECT_EQ(dir.read("old.csv"), "the previous table\n");
    EXPECT_EQ(dir.read("old.svg"), "<svg/>\n");
    EXPECT_EQ(dir.read("e/R001.edi"), old_edi);
    // Nothing new but the plot's table, written whole before the plot failed.
    std::vector<std::string> after = names_in(dir.path());
    after.erase(std::remove(after.begin(), after.end(), "new.csv"), after.end());
    EXPECT_EQ(after, before);
  }
}

// --- the harness itself ---------------------------------------------------------------

// A child that cannot start its program is a failure of the test's set-up,
// told apart from any exit status the program could give (127 included).
TEST(Harness, ASetUpFailureIsReportedAsSuchNotAsAStatus) {
  TempDir dir;
  try {
    const RunResult r = run_in(dir.path(), (dir / "no-such-program").string());
    ADD_FAILURE() << "a program that does not exist gave status " << r.status;
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("failed before its program ran, at exec: No such file or directory"));
  }
}

}  // namespace
}  // namespace csamt::e2e
