// The csamt1d-survey executable end to end: its statuses and messages, the
// same numbers as csamt1d, the same files for any number of threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>

#include "csamt1d/csamt1d.hpp"
#include "runtime/fatal.hpp"
#include "survey/run_program.hpp"
#include "survey/survey.hpp"
#include "survey/xml_check.hpp"

namespace {

using csamt_test::run_program;
using csamt_test::RunResult;
using csamt_test::ScratchDir;
using ::testing::HasSubstr;

const std::string example = std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in";

RunResult survey(const std::vector<std::string>& args, const ScratchDir& dir) {
  return run_program(CSAMT_SURVEY_EXE, args, dir);
}

TEST(SurveyTool, BadCommandLinesExitTwoNamingTheOption) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--at", "1000,1000"}, "--model FILE is required"},
      {{"--model", example, "--at", "1000,1o00"}, "--at: '1o00' is not a number"},
      {{"--model", example, "--at", "1000,1000", "--freqs", "10,0"}, "--freqs: frequency 0 must be > 0 Hz"},
      {{"--model", example, "--line", "0,0,1000,0,0"}, "--line: the number of points N must be a whole number"},
      {{"--model", example, "--at", "1,1", "--colour", "red"}, "unknown option '--colour'"},
      {{"--model", example, "--at", "1,1", "--threads", "0"}, "--threads: N must be a whole number from 1"},
  };
  for (const Case& c : cases) {
    const RunResult r = survey(c.args, dir);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_THAT(r.err, HasSubstr(std::string("csamt1d-survey: ") + c.message));
    EXPECT_THAT(r.err, HasSubstr("Try 'csamt1d-survey --help'"));
    EXPECT_EQ(r.out, "");
  }
  const RunResult help = survey({"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("Usage: csamt1d-survey --model FILE"));
}

// The usage text has one line per exit status under "Exit status:"; every
// status the tool can end with must be there, and nothing else.
TEST(SurveyTool, HelpListsEveryExitStatus) {
  ScratchDir dir;
  const RunResult help = survey({"--help"}, dir);
  ASSERT_EQ(help.status, 0);
  const auto lines = csamt_test::lines_of(help.out);
  auto it = std::find(lines.begin(), lines.end(), "Exit status:");
  ASSERT_NE(it, lines.end());
  std::set<int> listed;
  for (++it; it != lines.end() && it->rfind("  ", 0) == 0; ++it) listed.insert(std::atoi(it->c_str()));
  const std::set<int> statuses = {csamt::exit_ok,          EXIT_FAILURE,        csamt::exit_usage,
                                  csamt::exit_model_input, csamt::exit_guard,   csamt::exit_fp_trap,
                                  csamt::exit_singular_pivot, csamt::exit_output_io, csamt::exit_refused_point,
                                  128 + SIGHUP,            128 + SIGINT,        128 + SIGTERM};
  EXPECT_EQ(listed, statuses);
}

// Exceptions out of the evaluations: only the integration's own refusal of a
// point is status 8.  A std::invalid_argument from elsewhere in the library (a
// routine called outside its range, a model error) is a fault of the program.
TEST(SurveyTool, RunFailuresMapToTheirStatus) {
  namespace sv = csamt::survey;
  struct Case {
    std::exception_ptr error;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {std::make_exception_ptr(csamt1d::IntegrationError("the direct integration cannot take the point")),
       csamt::exit_refused_point, "the direct integration cannot take the point"},
      {std::make_exception_ptr(std::invalid_argument("decomp: order 31 outside 1..30")), EXIT_FAILURE,
       "internal error: decomp: order 31 outside 1..30"},
      {std::make_exception_ptr(csamt1d::ModelError("layer 2: sigma must be > 0", 2)), EXIT_FAILURE,
       "internal error: layer 2: sigma must be > 0"},
      {std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                                 "cannot start a worker thread")),
       EXIT_FAILURE, "cannot start a worker thread: "},
      {std::make_exception_ptr(std::bad_alloc()), EXIT_FAILURE, "out of memory"},
  };
  for (const Case& c : cases) {
    try {
      std::rethrow_exception(c.error);
    } catch (const std::exception& e) {
      const sv::RunFailure f = sv::run_failure(e);
      EXPECT_EQ(f.status, c.status) << e.what();
      EXPECT_EQ(f.message.substr(0, c.message.size()), c.message);
    }
  }
}

TEST(SurveyTool, RefusalsOfModelReceiverAndOutput) {
  ScratchDir dir;
  // Model file: the reader's message, naming the file.
  RunResult r = survey({"--model", "missing.in", "--at", "1000,1000"}, dir);
  EXPECT_EQ(r.status, 3);
  EXPECT_THAT(r.err, HasSubstr("missing.in"));
  csamt_test::write_file(dir.file("bad.in"), "2\n0.01 1.0 500.0\n0.002 x\n");
  r = survey({"--model", "bad.in", "--at", "1000,1000"}, dir);
  EXPECT_EQ(r.status, 3);
  EXPECT_THAT(r.err, HasSubstr("bad.in"));

  // The guard names the receiver; stopping at the first failure, before
  // anything is computed or written.
  r = survey({"--model", example, "--at", "1000,1000", "--at", "0.006,-0.005", "--csv", "out.csv",
              "--stop-on-failure"},
             dir);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "csamt1d-survey: receiver 2 at (0.006, -0.005) m lies within 0.01 m of the source\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv")));
  // Otherwise the other receivers are computed and the refused one has its
  // rows with the reason.  The guard is the circle of 0.01 m: (0.01, -0.005),
  // 0.0112 m out though both offsets are within 0.01 m, is evaluated.
  r = survey({"--model", example, "--at", "0.01,-0.005", "--at", "0.006,-0.005", "--freqs", "10", "--csv",
              "out.csv"},
             dir);
  EXPECT_EQ(r.status, 4);
  EXPECT_THAT(r.err, HasSubstr("csamt1d-survey: receiver 2 at (0.006, -0.005) m lies within 0.01 m of the source"));
  const auto rows = csamt_test::lines_of(csamt_test::read_file(dir.file("out.csv")));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_THAT(rows[1], ::testing::StartsWith("0.01,-0.005,10,"));
  EXPECT_THAT(rows[1], ::testing::HasSubstr(",ok,polar,"));
  // A refused row: no numbers, the reason, the integration, no estimates.
  EXPECT_EQ(rows[2], "0.006,-0.005,10" + std::string(40, ',') + ",refused receiver,polar" + std::string(20, ','));

  // An output that cannot be written is reported before the evaluations.
  r = survey({"--model", example, "--at", "1000,1000", "--csv", dir.file("no/such/dir/out.csv")}, dir);
  EXPECT_EQ(r.status, 7);
  EXPECT_THAT(r.err, HasSubstr("cannot write"));
  EXPECT_THAT(r.err, HasSubstr("no/such/dir/out.csv"));
}

TEST(SurveyTool, TrapNamesTheReceiverAndFrequency) {
  ScratchDir dir;
  // An anisotropy coefficient of 1e73 underflows on the grid below some
  // frequency only.
  csamt_test::write_file(dir.file("late.in"), "1\n1.0 1e73\n");
  const RunResult r = survey({"--model", "late.in", "--at", "1000,1000", "--freqs", "10,0.0001", "--threads", "1",
                              "--integration", "grid", "--csv", "out.csv", "--stop-on-failure"},
                             dir);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("ieee exception code 204, underflow       ,at pc"));
  EXPECT_THAT(r.err, HasSubstr("\nwhile evaluating receiver 1 at (1000, 1000) m, 1e-04 Hz\n"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv")));
}

// With --integration grid the survey at csamt1d's point and frequencies gives
// imped.out's values bit for bit (frequencies given as imped.out writes them).
TEST(SurveyTool, ReproducesCsamt1dImpedOut) {
  const auto& imped = csamt_test::csamt1d_example_imped();
  ASSERT_EQ(imped.size(), 9u) << "csamt1d did not run on examples/parame.in";
  std::string freqs;
  for (const auto& rec : imped) freqs += (freqs.empty() ? "" : ",") + rec.freq_text;
  ScratchDir dir;
  const RunResult r = survey(
      {"--model", example, "--at", "1000,1000", "--freqs", freqs, "--integration", "grid", "--csv", "out.csv"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no progress when standard error is not a terminal
  const auto lines = csamt_test::lines_of(csamt_test::read_file(dir.file("out.csv")));
  ASSERT_EQ(lines.size(), 10u);
  const auto header = csamt_test::split(lines[0], ',');
  const auto column = [&header](const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const char* names[6] = {"zxx", "zxy", "zyx", "zyy", "a", "b"};
  for (std::size_t k = 0; k < imped.size(); ++k) {
    const auto cells = csamt_test::split(lines[k + 1], ',');
    ASSERT_EQ(cells.size(), header.size());
    auto value = [&](const std::string& name) { return std::strtod(cells.at(column(name)).c_str(), nullptr); };
    EXPECT_EQ(value("freq"), imped[k].freq);
    EXPECT_EQ(value("x"), 1000.0);
    EXPECT_EQ(cells.at(column("integration")), "grid");
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(value(std::string(names[i]) + "_re")),
                std::bit_cast<std::uint64_t>(imped[k].re[i]))
          << imped[k].freq_text << " " << names[i];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(value(std::string(names[i]) + "_im")),
                std::bit_cast<std::uint64_t>(imped[k].im[i]))
          << imped[k].freq_text << " " << names[i];
    }
  }
  // Without --freqs or --decades the survey runs csamt1d's own sweep.
  const RunResult d = survey({"--model", example, "--at", "1000,1000", "--integration=grid", "--csv", "default.csv"}, dir);
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(csamt_test::read_file(dir.file("default.csv")), csamt_test::read_file(dir.file("out.csv")));
}

TEST(SurveyTool, SameFilesForAnyNumberOfThreads) {
  ScratchDir dir;
  const std::vector<std::string> common = {"--model", example, "--line", "-300,150,4000,2500,20",
                                           "--freqs", "3000,10,0.05"};
  auto with = [&](const char* threads, const char* csv, const char* svg) {
    auto args = common;
    for (const char* a : {"--threads", threads, "--csv", csv, "--plot", svg}) args.push_back(a);
    return survey(args, dir);
  };
  const RunResult one = with("1", "t1.csv", "t1.svg");
  const RunResult eight = with("8", "t8.csv", "t8.svg");
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(eight.status, 0) << eight.err;
  const std::string csv1 = csamt_test::read_file(dir.file("t1.csv"));
  EXPECT_EQ(csamt_test::lines_of(csv1).size(), 1u + 20u * 3u);
  EXPECT_EQ(csv1, csamt_test::read_file(dir.file("t8.csv")));
  const std::string svg1 = csamt_test::read_file(dir.file("t1.svg"));
  EXPECT_EQ(svg1, csamt_test::read_file(dir.file("t8.svg")));
  EXPECT_NO_THROW(csamt_test::XmlReader(svg1).parse());
}

// The Hankel path in a survey: receivers of one frequency are evaluated in
// chunks that share their kernel samples; every number is bit for bit that of
// the receiver evaluated alone, for any number of threads (and so any
// chunking), and the responses say which integration was used.
TEST(SurveyTool, SharedHankelChunksGiveTheNumbersOfOneReceiverAtATime) {
  const csamt1d::Model iso({{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  std::vector<csamt::survey::Receiver> rcv;
  for (int i = 0; i < 23; ++i) rcv.push_back({-300.0 + 190.0 * i, 150.0 + 105.0 * i});
  rcv.push_back({0.0, 25.0});  // on an axis, near the source
  const std::vector<double> freqs = {3000.0, 0.05};
  const auto one = csamt::survey::run_survey(iso, rcv, freqs, 1);
  const auto many = csamt::survey::run_survey(iso, rcv, freqs, 7);
  ASSERT_EQ(one.responses.size(), rcv.size() * freqs.size());
  for (std::size_t r = 0; r < rcv.size(); ++r) {
    for (std::size_t j = 0; j < freqs.size(); ++j) {
      const csamt1d::Response alone = csamt1d::evaluate(iso, rcv[r].x, rcv[r].y, freqs[j]);
      for (const auto* s : {&one, &many}) {
        const csamt1d::Response& got = s->at(r, j);
        SCOPED_TRACE("receiver " + std::to_string(r + 1) + ", " + std::to_string(freqs[j]) + " Hz");
        EXPECT_EQ(got.integration, csamt1d::Integration::hankel);
        EXPECT_EQ(got.x, rcv[r].x);
        EXPECT_EQ(got.freq, freqs[j]);
        const csamt1d::cplx a[] = {got.fields.x.ex, got.fields.x.hy, got.fields.y.ey, got.fields.y.hz,
                                   got.tensor.zxy, got.tensor.zyx, got.tensor.a};
        const csamt1d::cplx b[] = {alone.fields.x.ex, alone.fields.x.hy, alone.fields.y.ey, alone.fields.y.hz,
                                   alone.tensor.zxy, alone.tensor.zyx, alone.tensor.a};
        for (int k = 0; k < 7; ++k) EXPECT_EQ(a[k], b[k]) << k;
        EXPECT_EQ(got.field_errors.x.ex, alone.field_errors.x.ex);
        EXPECT_EQ(got.tensor_errors.zxy, alone.tensor_errors.zxy);
        EXPECT_EQ(got.sounding[csamt1d::xy].rho_a, alone.sounding[csamt1d::xy].rho_a);
      }
    }
  }
}

// The polar path in a survey of an anisotropic earth: its receivers of one
// frequency share kernel samples in chunks like the Hankel path's, and every
// number is bit for bit that of the receiver alone for 1 and 7 workers, near
// receivers (k0 r below 1e-5, no branch-point split) amid far ones included.
TEST(SurveyTool, SharedPolarChunksGiveTheNumbersOfOneReceiverAtATime) {
  const csamt1d::Model aniso({{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}});
  std::vector<csamt::survey::Receiver> rcv;
  for (int i = 0; i < 19; ++i) rcv.push_back({-300.0 + 290.0 * i, 150.0 + 160.0 * i});
  const std::vector<double> freqs = {3000.0, 0.1};
  const auto one = csamt::survey::run_survey(aniso, rcv, freqs, 1);
  const auto many = csamt::survey::run_survey(aniso, rcv, freqs, 7);
  int on_polar = 0;
  for (std::size_t r = 0; r < rcv.size(); ++r) {
    for (std::size_t j = 0; j < freqs.size(); ++j) {
      SCOPED_TRACE("receiver " + std::to_string(r + 1) + ", " + std::to_string(freqs[j]) + " Hz");
      ASSERT_TRUE(one.ok(r * freqs.size() + j));
      ASSERT_TRUE(many.ok(r * freqs.size() + j));
      const csamt1d::Response& a = one.at(r, j);
      const csamt1d::Response& b = many.at(r, j);
      EXPECT_EQ(a.integration,
                csamt1d::resolve_integration(aniso, rcv[r].x, rcv[r].y, freqs[j], csamt1d::Integration::automatic));
      if (a.integration == csamt1d::Integration::polar) on_polar += 1;
      std::vector<const csamt1d::Response*> others = {&b};
      // Alone (the costly part: one evaluation each) at every sixth receiver.
      csamt1d::Response alone;
      if (r % 6 == 0) {
        alone = csamt1d::evaluate(aniso, rcv[r].x, rcv[r].y, freqs[j]);
        others.push_back(&alone);
      }
      for (const csamt1d::Response* o : others) {
        EXPECT_EQ(o->integration, a.integration);
        const csamt1d::cplx p[] = {a.fields.x.ex, a.fields.x.hy, a.fields.y.ey, a.fields.y.hz,
                                   a.tensor.zxy,  a.tensor.zyx,  a.tensor.b};
        const csamt1d::cplx q[] = {o->fields.x.ex, o->fields.x.hy, o->fields.y.ey, o->fields.y.hz,
                                   o->tensor.zxy,  o->tensor.zyx,  o->tensor.b};
        for (int k = 0; k < 7; ++k) EXPECT_EQ(p[k], q[k]) << k;
        EXPECT_EQ(a.field_errors.y.hx, o->field_errors.y.hx);
        EXPECT_EQ(a.tensor_errors.zyx, o->tensor_errors.zyx);
      }
    }
  }
  // The automatic choice takes the polar path for this earth everywhere.
  EXPECT_EQ(on_polar, 2 * 19);
}

// A chunk of the Hankel path with one receiver that fails (here: within 0.01 m
// of the source, with the Hankel path forced) is evaluated again receiver by
// receiver: that one is refused, the others of its chunk keep their numbers.
TEST(SurveyTool, AFailingReceiverOfAHankelChunkFailsAlone) {
  const csamt1d::Model iso({{0.01, 1.0, 500.0}, {0.002, 1.0, 0.0}});
  std::vector<csamt::survey::Receiver> rcv;
  for (int i = 0; i < 12; ++i) rcv.push_back({100.0 + 300.0 * i, 40.0});
  rcv[5] = {0.0, 0.005};
  const auto s = csamt::survey::run_survey(iso, rcv, {100.0}, 1, {}, false, csamt1d::Integration::hankel);
  ASSERT_EQ(s.status.size(), rcv.size());
  for (std::size_t r = 0; r < rcv.size(); ++r) {
    SCOPED_TRACE("receiver " + std::to_string(r + 1));
    if (r == 5) {
      EXPECT_EQ(s.status[r].outcome, csamt::survey::Outcome::refused_receiver);
      EXPECT_THAT(s.status[r].message, HasSubstr("receiver 6"));
      continue;
    }
    ASSERT_TRUE(s.ok(r));
    const auto alone = csamt1d::evaluate(iso, rcv[r].x, rcv[r].y, 100.0, nullptr, csamt1d::Integration::hankel);
    EXPECT_EQ(s.at(r, 0).fields.x.ex, alone.fields.x.ex);
    EXPECT_EQ(s.at(r, 0).tensor.zyx, alone.tensor.zyx);
    EXPECT_EQ(s.at(r, 0).integration, csamt1d::Integration::hankel);
  }
}

// The CSV's integration column names the path by its method: hankel on an
// isotropic earth, polar on an anisotropic one, by default, on request and
// under the alias accurate; an explicit --integration hankel on an
// anisotropic earth is refused with the refused-point status, and so is a
// receiver beyond the polar path's 1e6 m (the row says which path refused it).
TEST(SurveyTool, IntegrationColumnNamesTheOneUsed) {
  ScratchDir dir;
  const std::string iso = dir.file("iso.in");
  {
    std::ofstream m(iso);
    m << "2\n0.01 1 500\n0.002 1\n";
  }
  auto column_of = [](const std::string& csv, const std::string& name) {
    const auto lines = csamt_test::lines_of(csv);
    std::vector<std::string> header, row;
    std::stringstream h(lines.at(0)), r(lines.at(1));
    for (std::string c; std::getline(h, c, ',');) header.push_back(c);
    for (std::string c; std::getline(r, c, ',');) row.push_back(c);
    const auto at = std::find(header.begin(), header.end(), name) - header.begin();
    return row.at(static_cast<std::size_t>(at));
  };
  const RunResult a = survey({"--model", iso, "--at", "700,300", "--freqs", "10", "--csv", "iso.csv"}, dir);
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(column_of(csamt_test::read_file(dir.file("iso.csv")), "integration"), "hankel");
  const RunResult b = survey({"--model", example, "--at", "700,300", "--freqs", "10", "--csv", "an.csv"}, dir);
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(column_of(csamt_test::read_file(dir.file("an.csv")), "integration"), "polar");
  // A far receiver at 3 kHz on the same anisotropic earth: the polar path, by
  // default and on request.
  const RunResult p = survey({"--model", example, "--at", "5000,300", "--freqs", "3000", "--csv", "p.csv"}, dir);
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(column_of(csamt_test::read_file(dir.file("p.csv")), "integration"), "polar");
  const RunResult q = survey(
      {"--model", example, "--at", "700,300", "--freqs", "10", "--integration", "polar", "--csv", "q.csv"}, dir);
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_EQ(column_of(csamt_test::read_file(dir.file("q.csv")), "integration"), "polar");
  for (const char* model : {"iso", "example"}) {
    SCOPED_TRACE(model);
    const std::string path = std::string(model) == "iso" ? iso : example;
    const RunResult alias = survey(
        {"--model", path, "--at", "700,300", "--freqs", "10", "--integration", "accurate", "--csv", "alias.csv"}, dir);
    ASSERT_EQ(alias.status, 0) << alias.err;
    const RunResult automatic = survey({"--model", path, "--at", "700,300", "--freqs", "10", "--csv", "auto.csv"}, dir);
    ASSERT_EQ(automatic.status, 0) << automatic.err;
    // The same table, bit for bit, and the path by its method.
    EXPECT_EQ(csamt_test::read_file(dir.file("alias.csv")), csamt_test::read_file(dir.file("auto.csv")));
    EXPECT_EQ(column_of(csamt_test::read_file(dir.file("alias.csv")), "integration"),
              std::string(model) == "iso" ? "hankel" : "polar");
  }
  const RunResult far = survey({"--model", example, "--at", "2e6,0", "--freqs", "10", "--csv", "far.csv"}, dir);
  EXPECT_EQ(far.status, csamt::exit_refused_point);
  EXPECT_THAT(far.err, HasSubstr("1e6 m"));
  EXPECT_EQ(column_of(csamt_test::read_file(dir.file("far.csv")), "integration"), "polar");
  EXPECT_EQ(column_of(csamt_test::read_file(dir.file("far.csv")), "status"), "refused point");
  const RunResult c =
      survey({"--model", example, "--at", "700,300", "--freqs", "10", "--integration", "hankel", "--csv", "x.csv"},
             dir);
  EXPECT_EQ(c.status, csamt::exit_refused_point);
  EXPECT_THAT(c.err, HasSubstr("isotropic"));
}

}  // namespace
