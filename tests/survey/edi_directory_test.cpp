// The EDI directory of a source survey: replaced whole by each run, never
// reached through a link, never mixed of two runs, refused when it holds
// anything the tool does not write or when another input or output lies in
// it; a run killed while the files are written leaves the earlier set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "survey/edi_files.hpp"
#include "survey/output_file.hpp"
#include "survey/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using csamt_test::read_file;
using csamt_test::RunResult;
using csamt_test::ScratchDir;
using csamt_test::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

// A 100 ohm m half-space: the Hankel path, about a millisecond per
// evaluation, so that thousands of receivers cost little.
const std::string half_space = "1\n0.01 1\n";
// The same with an anisotropic top layer: the polar path.
const std::string anisotropic = "2\n0.01 2 100\n0.01 1\n";

const std::vector<std::string> two_dipoles = {"--dipole", "0,0,0", "--dipole", "0,0,90"};

// The tool under `timeout`, so that a run blocked on a FIFO ends the test
// instead of hanging it.
RunResult survey(std::vector<std::string> args, const ScratchDir& dir) {
  args.insert(args.begin(), {"60", CSAMT_SURVEY_EXE});
  return csamt_test::run_program("timeout", args, dir);
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A file's content as a short token for comparisons that print well.
std::string digest(const std::string& content) {
  return std::to_string(content.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(content) % 1000000007u);
}

using Files = std::map<std::string, std::string>;  // name -> digest of the content

// Names in a directory (sorted), with the digests of the files' contents.
Files snapshot(const fs::path& dir) {
  Files m;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    const bool regular = fs::is_regular_file(fs::symlink_status(p));
    m[p.filename().string()] = regular ? digest(read_file(p.string())) : "not a file";
  }
  return m;
}

Files files(const std::map<std::string, std::string>& contents) {
  Files m;
  for (const auto& [name, content] : contents) m[name] = digest(content);
  return m;
}

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> v;
  for (const auto& [name, content] : snapshot(dir)) v.push_back(name);
  return v;
}

// Entries of `dir` that a run leaves only while it writes: hidden names
// (".out.XXXXXX" beside the EDI directory, ".R001.edi.XXXXXX" in it).
std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> v;
  for (const std::string& n : names(dir)) {
    if (n[0] == '.' && n != ".stdout" && n != ".stderr") v.push_back(n);
  }
  return v;
}

std::vector<std::string> edi_names(std::size_t n, std::size_t width) {
  std::vector<std::string> v;
  for (std::size_t k = 1; k <= n; ++k) {
    const std::string digits = std::to_string(k);
    std::string name = "R";
    name.append(width - digits.size(), '0');
    name += digits;
    name += ".edi";
    v.push_back(name);
  }
  return v;
}

// A survey of `n` receivers along y = 100 m at `freq` into the EDI directory.
std::vector<std::string> line_survey(const std::string& model, std::size_t n, const std::string& freq,
                                     const std::string& edi) {
  return with({"--model", model, "--line", "1000,100,50000,100," + std::to_string(n), "--freqs", freq, "--edi", edi,
               "--threads", "2"},
              two_dipoles);
}

TEST(EdiFileNames, OnlyRDigitsDotEdi) {
  for (const char* yes : {"R001.edi", "R1.edi", "R0000123.edi"}) {
    EXPECT_TRUE(csamt::survey::is_edi_file_name(yes)) << yes;
  }
  for (const char* no : {"R.edi", "r001.edi", "R001.EDI", "R001.edi~", "R0a1.edi", ".R001.edi", "R001.edi.x",
                         "R001edi", "XR001.edi", "", ".", ".."}) {
    EXPECT_FALSE(csamt::survey::is_edi_file_name(no)) << no;
  }
}

// A rerun replaces the directory whole: no file of the earlier run survives,
// whatever the number of receivers and so the width of the names; the
// directory keeps its permission bits, and a new one gets 0777 less the umask.
TEST(EdiDirectory, ARerunLeavesOnlyItsOwnFiles) {
  ScratchDir dir;
  write_file(dir.file("m.in"), half_space);
  ASSERT_EQ(survey(line_survey("m.in", 1000, "10", "out"), dir).status, 0);
  EXPECT_EQ(names(dir.path() / "out"), edi_names(1000, 4));
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(fs::status(dir.path() / "out").permissions(), static_cast<fs::perms>(0777 & ~mask));
  fs::permissions(dir.path() / "out", static_cast<fs::perms>(0750));

  const RunResult r = survey(line_survey("m.in", 5, "10", "out"), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names(dir.path() / "out"), edi_names(5, 3));
  EXPECT_EQ(fs::status(dir.path() / "out").permissions(), static_cast<fs::perms>(0750));
  EXPECT_THAT(read_file(dir.file("out/R005.edi")), HasSubstr("NFREQ=1"));
  ASSERT_EQ(survey(line_survey("m.in", 3, "10,20", "out"), dir).status, 0);
  EXPECT_EQ(names(dir.path() / "out"), edi_names(3, 3));
  EXPECT_THAT(read_file(dir.file("out/R003.edi")), HasSubstr("NFREQ=2"));
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
  // A new directory below missing parents, named with a trailing slash.
  ASSERT_EQ(survey(line_survey("m.in", 2, "10", "new/sub/edi/"), dir).status, 0);
  EXPECT_EQ(names(dir.path() / "new/sub/edi"), edi_names(2, 3));
  EXPECT_EQ(temporaries(dir.path() / "new/sub"), std::vector<std::string>{});
}

// Whatever sits in the directory besides the tool's own regular files is
// refused before any work, and nothing in it or behind it is touched: a link
// planted under a file's name, a FIFO, a directory, somebody's notes.
TEST(EdiDirectory, EntriesItDoesNotWriteAreRefusedAndLeftAlone) {
  ScratchDir dir;
  write_file(dir.file("m.in"), half_space);
  struct Case {
    const char* what;
    void (*plant)(const ScratchDir&);
    const char* message;
  };
  const Case cases[] = {
      {"link", [](const ScratchDir& d) { fs::create_symlink(d.file("victim"), d.file("out/R002.edi")); },
       "R002.edi (a symbolic link)"},
      {"fifo", [](const ScratchDir& d) { ASSERT_EQ(::mkfifo(d.file("out/R001.edi").c_str(), 0666), 0); },
       "R001.edi (a FIFO)"},
      {"directory", [](const ScratchDir& d) { fs::create_directory(d.file("out/R003.edi")); },
       "R003.edi (a directory)"},
      {"notes", [](const ScratchDir& d) { write_file(d.file("out/notes.txt"), "mine\n"); }, "notes.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.file("out"));
    fs::create_directory(dir.file("out"));
    write_file(dir.file("victim"), "the runner's file\n");
    write_file(dir.file("out/R004.edi"), "an earlier run's file\n");
    c.plant(dir);
    const auto before = snapshot(dir.path() / "out");
    const RunResult r = survey(with(line_survey("m.in", 3, "10", "out"), {"--csv", "t.csv"}), dir);
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_THAT(r.err, HasSubstr("csamt1d-survey: cannot write out: it holds what this program does not write: "));
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(snapshot(dir.path() / "out"), before);
    EXPECT_EQ(read_file(dir.file("victim")), "the runner's file\n");
    EXPECT_FALSE(fs::exists(dir.file("t.csv")));  // refused before any work
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
  }
}

// The directory itself as a link, or a file where the directory should be.
TEST(EdiDirectory, ALinkOrAFileAsTheDirectoryIsRefused) {
  ScratchDir dir;
  write_file(dir.file("m.in"), half_space);
  fs::create_directory(dir.file("elsewhere"));
  write_file(dir.file("elsewhere/R001.edi"), "kept\n");
  fs::create_directory_symlink(dir.file("elsewhere"), dir.file("link"));
  RunResult r = survey(line_survey("m.in", 2, "10", "link"), dir);
  EXPECT_EQ(r.status, 7);
  EXPECT_THAT(r.err, HasSubstr("cannot write link: it is a symbolic link"));
  EXPECT_EQ(snapshot(dir.path() / "elsewhere"), files({{"R001.edi", "kept\n"}}));
  EXPECT_TRUE(fs::is_symlink(dir.file("link")));

  write_file(dir.file("plain"), "a file\n");
  r = survey(line_survey("m.in", 2, "10", "plain"), dir);
  EXPECT_EQ(r.status, 7);
  EXPECT_THAT(r.err, HasSubstr("cannot write plain: Not a directory"));
  EXPECT_EQ(read_file(dir.file("plain")), "a file\n");
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// The model, the table or the picture in the EDI directory (or the table's
// standard output redirected into it) would be deleted with the earlier
// files: a usage error before anything is read or written.  So is "-".
TEST(EdiDirectory, InputsAndOutputsInsideItCollide) {
  ScratchDir dir;
  write_file(dir.file("m.in"), half_space);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--model", "out/R001.edi", "--edi", "out"},
       "--model 'out/R001.edi' lies in the EDI directory --edi 'out', which is replaced whole: the model file would "
       "be deleted"},
      {{"--model", "m.in", "--edi", "./out/", "--csv", "out/R002.edi"},
       "--csv 'out/R002.edi' lies in the EDI directory --edi './out/'"},
      {{"--model", "m.in", "--edi", "out", "--plot", "out/sub/p.svg"}, "--plot 'out/sub/p.svg' lies in the EDI"},
      {{"--model", "m.in", "--edi", "out", "--csv", "./out"}, "--csv './out' is the EDI directory --edi 'out'"},
      {{"--model", "m.in", "--edi", "out", "--csv", "new.csv", "--plot", "out"}, "--plot 'out' is the EDI directory"},
      {{"--model", "m.in", "--edi", "-"}, "--edi -: the EDI files (one per receiver) go into a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::remove_all(dir.file("out"));
    fs::create_directories(dir.file("out/sub"));
    fs::copy_file(dir.file("m.in"), dir.file("out/R001.edi"));
    write_file(dir.file("out/R002.edi"), "old\n");
    const auto before = snapshot(dir.path() / "out");
    const RunResult r = survey(with(with(c.args, {"--at", "1000,100"}), two_dipoles), dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("csamt1d-survey: " + std::string(c.message)));
    EXPECT_EQ(snapshot(dir.path() / "out"), before);
    EXPECT_FALSE(fs::exists(dir.file("-")));
    EXPECT_FALSE(fs::exists(dir.file("new.csv")));
  }
  // A new EDI directory and a table in it that does not exist yet either.
  fs::remove_all(dir.file("out"));
  RunResult r = survey(with({"--model", "m.in", "--edi", "out", "--csv", "out/t.csv", "--at", "1000,100"}, two_dipoles),
                       dir);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_FALSE(fs::exists(dir.file("out")));
  // Standard output redirected into it.
  fs::create_directory(dir.file("out"));
  const std::string cmd = "cd " + csamt_test::quoted(dir.path().string()) + " && " +
                          csamt_test::quoted(CSAMT_SURVEY_EXE) +
                          " --model m.in --edi out --csv - --at 1000,100 --dipole 0,0,0 --dipole 0,0,90"
                          " >out/R003.edi 2>err.txt";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_THAT(read_file(dir.file("err.txt")), HasSubstr("--csv - is redirected into the EDI directory --edi 'out'"));
}

// The INFO block names the path the evaluations took, as the library
// resolves it: the Hankel path on an isotropic earth, the polar one on an
// anisotropic earth, the grid when asked for (its words unchanged).
TEST(EdiDirectory, InfoNamesTheIntegrationPathUsed) {
  ScratchDir dir;
  write_file(dir.file("iso.in"), half_space);
  write_file(dir.file("aniso.in"), anisotropic);
  const auto iso = csamt1d::Model::read_file(dir.file("iso.in"));
  const auto aniso = csamt1d::Model::read_file(dir.file("aniso.in"));
  ASSERT_EQ(csamt1d::resolve_integration(iso, 1000, 100, 10, csamt1d::Integration::automatic),
            csamt1d::Integration::hankel);
  ASSERT_EQ(csamt1d::resolve_integration(aniso, 1000, 100, 10, csamt1d::Integration::automatic),
            csamt1d::Integration::polar);
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  const Case cases[] = {
      {{"--model", "iso.in"}, "Integration: hankel (its error estimates carried into the variances)"},
      {{"--model", "aniso.in"}, "Integration: polar (its error estimates carried into the variances)"},
      {{"--model", "iso.in", "--integration", "grid"},
       "Integration: grid (no error estimate of its own; the variances are the floors and the wire quadrature's)"},
  };
  for (const Case& c : cases) {
    const RunResult r =
        survey(with(with(c.args, {"--at", "1000,100", "--freqs", "10", "--edi", "e"}), two_dipoles), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string edi = read_file(dir.file("e/R001.edi"));
    EXPECT_THAT(edi, HasSubstr(c.line));
    EXPECT_THAT(edi, Not(HasSubstr("automatic")));
  }
}

// A write that fails (here on the file-size limit, 1 kB, below one EDI file,
// with SIGXFSZ ignored so that the write returns EFBIG) ends the run with
// status 7 naming the file; the earlier set stays and no temporary directory
// is left.
TEST(EdiDirectory, AFailedWriteLeavesTheEarlierSet) {
  ScratchDir dir;
  write_file(dir.file("m.in"), half_space);
  ASSERT_EQ(survey(line_survey("m.in", 4, "10", "out"), dir).status, 0);
  const Files before = snapshot(dir.path() / "out");
  std::vector<std::string> args = {"-c", "trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\"", CSAMT_SURVEY_EXE};
  for (const std::string& a : line_survey("m.in", 3, "20", "out")) args.push_back(a);
  const RunResult r = csamt_test::run_program("/bin/sh", args, dir);
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_THAT(r.err, HasSubstr("csamt1d-survey: cannot write out/R001.edi: File too large"));
  EXPECT_EQ(snapshot(dir.path() / "out"), before);
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// The temporary directory of a run stopped by a signal (the handler calls
// remove_temporary_outputs) goes with the files in it; the target stays.
TEST(OutputDirectory, TemporaryDirectoryIsRemovedByTheStopRoutine) {
  ScratchDir dir;
  fs::create_directory(dir.file("out"));
  write_file(dir.file("out/R001.edi"), "old\n");
  csamt::survey::OutputDirectory d(dir.file("out"), csamt::survey::is_edi_file_name, "EDI files");
  d.begin();
  d.add("R001.edi", "new\n");
  d.add("R002.edi", "new\n");
  ASSERT_EQ(temporaries(dir.path()).size(), 1u);
  csamt::survey::remove_temporary_outputs();
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
  EXPECT_EQ(snapshot(dir.path() / "out"), files({{"R001.edi", "old\n"}}));
}

// A file planted in the target while the run computes is found at the swap:
// the run fails (OutputError), the target keeps everything, no temporary
// directory is left.  Without the planted file the same swap succeeds.
TEST(OutputDirectory, TargetIsCheckedAgainAtTheSwap) {
  ScratchDir dir;
  fs::create_directory(dir.file("out"));
  write_file(dir.file("out/R001.edi"), "old\n");
  {
    csamt::survey::OutputDirectory d(dir.file("out"), csamt::survey::is_edi_file_name, "EDI files");
    d.begin();
    d.add("R001.edi", "new\n");
    fs::create_symlink(dir.file("elsewhere"), dir.file("out/R002.edi"));
    try {
      d.commit();
      ADD_FAILURE() << "committed over a planted link";
    } catch (const csamt::survey::OutputError& e) {
      EXPECT_THAT(e.what(), HasSubstr("R002.edi (a symbolic link)"));
    }
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(names(dir.path() / "out"), (std::vector<std::string>{"R001.edi", "R002.edi"}));
    EXPECT_EQ(read_file(dir.file("out/R001.edi")), "old\n");
  }
  fs::remove(dir.file("out/R002.edi"));
  csamt::survey::OutputDirectory d(dir.file("out"), csamt::survey::is_edi_file_name, "EDI files");
  d.begin();
  d.add("R001.edi", "new\n");
  d.add("R002.edi", "new too\n");
  d.commit();
  EXPECT_EQ(snapshot(dir.path() / "out"), files({{"R001.edi", "new\n"}, {"R002.edi", "new too\n"}}));
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// SIGTERM while a 5000-receiver rerun writes its EDI files: the directory
// then holds the earlier run's files or this run's, all of them and nothing
// else, and no temporary directory is left.  The signal is sent when the
// write has begun (a temporary directory beside the target holding `after`
// files, or a file of the target replaced in place).
TEST(EdiDirectory, KilledWhileWritingLeavesOneWholeSet) {
  ScratchDir dir;
  write_file(dir.file("m.in"), half_space);
  constexpr std::size_t n = 5000;
  std::map<std::string, Files> sets;  // by frequency
  for (const char* f : {"10", "20"}) {
    const std::string ref = std::string("ref") + f;
    const RunResult r = survey(line_survey("m.in", n, f, ref), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    sets[f] = snapshot(dir.path() / ref);
    ASSERT_EQ(sets[f].size(), n);
  }
  fs::copy(dir.file("ref10"), dir.file("out"));
  std::size_t interrupted = 0;
  // n + 1: never reached, the signal comes when the target's R0001.edi is new,
  // after the swap, while the earlier files are removed.
  const std::size_t afters[] = {1, 1, n / 2, n, n + 1, n + 1};
  for (std::size_t t = 0; t < std::size(afters); ++t) {
    SCOPED_TRACE("trial " + std::to_string(t));
    const std::string freq = t % 2 == 0 ? "20" : "10";
    const auto before = snapshot(dir.path() / "out");
    struct stat first {};
    ASSERT_EQ(::stat(dir.file("out/R0001.edi").c_str(), &first), 0);
    const std::vector<std::string> args = line_survey("m.in", n, freq, "out");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(CSAMT_SURVEY_EXE));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(CSAMT_SURVEY_EXE, argv.data());
      ::_exit(127);
    }
    int status = 0;
    bool done = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        done = true;
        break;
      }
      bool writing = false;
      for (const std::string& tmp : temporaries(dir.path())) {
        std::error_code ec;
        std::size_t files = 0;
        for (fs::directory_iterator it(dir.path() / tmp, ec), end; !ec && it != end; it.increment(ec)) ++files;
        writing = writing || files >= afters[t];
      }
      struct stat now {};
      writing = writing || ::stat(dir.file("out/R0001.edi").c_str(), &now) != 0 || now.st_ino != first.st_ino ||
                !temporaries(dir.path() / "out").empty();
      if (writing) {
        ::kill(pid, SIGTERM);
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!done) {
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 128 + SIGTERM) << WEXITSTATUS(status);
    interrupted += WEXITSTATUS(status) == 128 + SIGTERM;
    const auto after = snapshot(dir.path() / "out");
    std::size_t fresh = 0;
    for (const auto& [name, content] : after) fresh += content == sets[freq][name];
    ASSERT_TRUE(after == before || after == sets[freq])
        << "a mix: " << after.size() << " files, " << fresh << " of them of the new run";
    if (afters[t] > n) {
      EXPECT_EQ(after, sets[freq]);  // signalled after the swap
    }
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(temporaries(dir.path() / "out"), std::vector<std::string>{});
  }
  // The signal came while the files were written at least once (the first
  // trials stop it after the first file of 5000).
  EXPECT_GE(interrupted, 1u);
}

}  // namespace
