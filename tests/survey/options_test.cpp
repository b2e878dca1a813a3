// Command lines of csamt1d-survey: what good ones mean, and how bad ones are
// refused (message naming the option).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "survey/options.hpp"

namespace {

using csamt::survey::Options;
using csamt::survey::parse_options;
using csamt::survey::UsageError;
using ::testing::HasSubstr;

// Splits at white space with no quoting, so an argument in these tests cannot hold a blank or be
// empty. An empty value has to be written as "--model=" or as an empty item between commas.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Returns the refusal's text, or "(accepted)" when the line parses, so that one table can hold
// good and bad lines. An exception of another type is not caught and fails the test.
std::string usage_error(const std::string& line) {
  try {
    parse_options(words(line));
  } catch (const UsageError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(SurveyOptions, GoodCommandLines) {
  {
    const Options o = parse_options(words("--model m.in --at 1000,1000"));
    EXPECT_EQ(o.integration, csamt1d::Integration::automatic);  // the default
    // An option takes its value either as the next word or after "=".
    EXPECT_EQ(parse_options(words("--model m.in --at 1,1 --integration grid")).integration,
              csamt1d::Integration::grid);
    EXPECT_EQ(parse_options(words("--model m.in --at 1,1 --integration=accurate")).integration,
              csamt1d::Integration::accurate);
    EXPECT_EQ(o.model_path, "m.in");
    ASSERT_EQ(o.receivers.size(), 1u);
    EXPECT_EQ(o.receivers[0].x, 1000.0);
    EXPECT_EQ(o.receivers[0].y, 1000.0);
    // Without frequencies: csamt1d's own sweep, 10 kHz down to 0.1 mHz.
    EXPECT_EQ(o.freqs, csamt::survey::default_frequencies());
    // From 10000 down to 0.0001 Hz is eight decades; one frequency per decade with both ends makes
    // nine.
    ASSERT_EQ(o.freqs.size(), 9u);
    EXPECT_EQ(o.freqs.front(), 10000.0);
    EXPECT_EQ(o.freqs.back(), 0.0001);
    // Zero stands for no --threads on the line. It cannot be confused with a request, since an
    // explicit "--threads 0" is refused.
    EXPECT_EQ(o.threads, 0u);
    EXPECT_TRUE(o.csv_path.empty());
    EXPECT_TRUE(o.plot_path.empty());
  }
  {
    // --opt=value, receivers and frequencies in command-line order, signs.
    const Options o = parse_options(words(
        "--at=-5,+2.5e3 --model=a.in --line 0,100,300,-200,4 --freqs 10,1e-3 --freqs=7 --csv out.csv "
        "--plot p.svg --threads 3"));
    // One receiver from --at and four from --line. The --at value starts with a minus sign, which
    // the "=" form carries without trouble.
    ASSERT_EQ(o.receivers.size(), 5u);
    EXPECT_EQ(o.receivers[0].x, -5.0);
    EXPECT_EQ(o.receivers[0].y, 2500.0);
    // The line: both ends exactly, evenly spaced between.
    EXPECT_EQ(o.receivers[1].x, 0.0);
    EXPECT_EQ(o.receivers[1].y, 100.0);
    // Four points make three steps: x moves by 300/3 = 100 and y by -300/3 = -100, so the second
    // point of the line is (100, 0).
    EXPECT_EQ(o.receivers[2].x, 100.0);
    EXPECT_EQ(o.receivers[2].y, 0.0);
    EXPECT_EQ(o.receivers[3].x, 200.0);
    EXPECT_EQ(o.receivers[4].x, 300.0);
    EXPECT_EQ(o.receivers[4].y, -200.0);
    // Repeated --freqs add to the list, and the order typed is kept: 7 stays after 0.001 and is
    // not sorted in.
    EXPECT_EQ(o.freqs, (std::vector<double>{10.0, 1e-3, 7.0}));
    EXPECT_EQ(o.csv_path, "out.csv");
    EXPECT_EQ(o.plot_path, "p.svg");
    EXPECT_EQ(o.threads, 3u);
  }
  {
    // A line through the source has its midpoint exactly on it.
    const Options o = parse_options(words("--model m --line -1000,-500,1000,500,21"));
    // Of 21 points, index 10 is the middle: -1000 + 10 * 100 = 0. The comparison is exact, so a
    // rounding residue, however small, fails here.
    EXPECT_EQ(o.receivers[10].x, 0.0);
    EXPECT_EQ(o.receivers[10].y, 0.0);
    EXPECT_EQ(o.receivers[20].x, 1000.0);
  }
  {
    // With one point there are no steps, and a spacing of length / (N - 1) would divide by zero.
    // The line must give its start point alone.
    const Options o = parse_options(words("--model m --line 10,0,10,0,1"));
    ASSERT_EQ(o.receivers.size(), 1u);
    EXPECT_EQ(o.receivers[0].x, 10.0);
  }
  EXPECT_TRUE(parse_options(words("--help")).help);
  // Help is granted although this line names no receiver, which would otherwise be refused. The
  // short form -h works like --help.
  EXPECT_TRUE(parse_options(words("--model m -h")).help);
  // --version, like --help, needs no model or receiver; a bad value is still refused.
  EXPECT_TRUE(parse_options(words("--version")).version);
  EXPECT_FALSE(parse_options(words("--version")).help);
  EXPECT_THROW(parse_options(words("--version --at 1,x")), UsageError);
}

TEST(SurveyOptions, IntegrationChoices) {
  using I = csamt1d::Integration;
  EXPECT_EQ(parse_options(words("--model m --at 1,1")).integration, I::automatic);
  const std::pair<const char*, I> table[] = {
      {"auto", I::automatic}, {"hankel", I::hankel}, {"accurate", I::accurate}, {"grid", I::grid}, {"polar", I::polar}};
  for (const auto& [word, value] : table) {
    // The std::string is needed because two plain character pointers cannot be joined with +.
    EXPECT_EQ(parse_options(words(std::string("--model m --at 1,1 --integration ") + word)).integration, value)
        << word;
  }
  try {
    parse_options(words("--model m --at 1,1 --integration fast"));
    ADD_FAILURE() << "no UsageError";
  } catch (const csamt::survey::UsageError& e) {
    // The message has to list the accepted words, so that a user who mistypes one sees the
    // choices. A new choice means changing this text as well as the table above.
    EXPECT_NE(std::string(e.what()).find("auto, hankel, polar, grid or accurate"), std::string::npos) << e.what();
  }
}

TEST(SurveyOptions, DecadesRunFromTheTopFrequencyDown) {
  // One per decade over the csamt1d range is csamt1d's sweep, bit for bit.
  const auto f = csamt::survey::decade_frequencies(0.0001, 10000.0, 1);
  const auto d = csamt::survey::default_frequencies();
  ASSERT_EQ(f.size(), d.size());
  // The sizes are asserted equal first, since the loop indexes both lists. Comparing the bits as
  // integers leaves no room for a rounding difference, and a failure prints values that show how
  // far apart they are.
  for (std::size_t i = 0; i < f.size(); ++i) EXPECT_EQ(std::bit_cast<std::uint64_t>(f[i]), std::bit_cast<std::uint64_t>(d[i]));

  const auto g = csamt::survey::decade_frequencies(1.0, 1000.0, 3);
  // Three decades at three per decade, plus the starting frequency, make 3 * 3 + 1 = 10. Both ends
  // must come out exact, while the inner points are compared with a tolerance because they involve
  // a cube root.
  ASSERT_EQ(g.size(), 10u);
  EXPECT_EQ(g.front(), 1000.0);
  EXPECT_EQ(g.back(), 1.0);
  EXPECT_NEAR(g[1], 1000.0 / std::cbrt(10.0), 1e-9);
  for (std::size_t i = 1; i < g.size(); ++i) EXPECT_LT(g[i], g[i - 1]);

  // FMIN off the grid is not reached; FMIN = FMAX is one frequency.
  EXPECT_EQ(csamt::survey::decade_frequencies(2.0, 1000.0, 1), (std::vector<double>{1000.0, 100.0, 10.0}));
  EXPECT_EQ(csamt::survey::decade_frequencies(5.0, 5.0, 4), (std::vector<double>{5.0}));
  // Two decades at two per decade give 2 * 2 + 1 = 5 frequencies.
  EXPECT_EQ(parse_options(words("--model m --at 1,1 --decades 1,100,2")).freqs.size(), 5u);
}

TEST(SurveyOptions, BadCommandLinesNameTheOption) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Each line is good apart from one fault, so the message can be traced to it. The size limits
  // are met in two ways: a million points pass the check on N but fail once multiplied by three
  // frequencies, and 200 decades at 1000 each ask for 200001 frequencies, over the limit of
  // 100000. Numbers have limits as well: 1e999 overflows a double, and 1e-310 lies below its
  // normal range. Repeating --integration is refused even with the same value.
  const Case cases[] = {
      {"--at 1000,1000", "--model FILE is required"},
      {"--model m", "no receivers"},
      {"--model m --at 1000,abc", "--at: 'abc' is not a number"},
      {"--model m --at 1000", "--at: expected X,Y, got '1000'"},
      {"--model m --at 1,2,3", "--at: expected X,Y"},
      {"--model m --at 1,", "--at: '' is not a number"},
      {"--model m --at 1e999,0", "--at: '1e999' is not a number"},
      {"--model m --at nan,0", "--at: 'nan' is not a number"},
      {"--model m --at 1,1 --freqs 1e-310", "--freqs: '1e-310' is too small"},
      {"--model m --at 1,1 --freqs 0", "--freqs: frequency 0 must be > 0 Hz"},
      {"--model m --at 1,1 --freqs 10,-1", "--freqs: frequency -1 must be > 0 Hz"},
      {"--model m --at 1,1 --freqs 10,,1", "--freqs: '' is not a number"},
      {"--model m --at 1,1 --freqs 1kHz", "--freqs: '1kHz' is not a number"},
      {"--model m --line 0,0,100,0,0", "--line: the number of points N must be a whole number from 1"},
      {"--model m --line 0,0,100,0,2.5", "--line: the number of points N must be a whole number"},
      {"--model m --line 0,0,100,0", "--line: expected X0,Y0,X1,Y1,N"},
      {"--model m --line 0,x,100,0,3", "--line: 'x' is not a number"},
      {"--model m --at 1,1 --decades 0,100,2", "--decades: frequency 0 must be > 0 Hz"},
      {"--model m --at 1,1 --decades 100,1,2", "--decades: FMAX must not be below FMIN"},
      {"--model m --at 1,1 --decades 1,100,0", "--decades: PER_DECADE must be a whole number"},
      {"--model m --at 1,1 --decades 1,100", "--decades: expected FMIN,FMAX,PER_DECADE"},
      {"--model m --at 1,1 --threads 0", "--threads: N must be a whole number from 1"},
      {"--model m --at 1,1 --threads many", "--threads: N must be a whole number"},
      {"--model m --at 1,1 --frequency 10", "unknown option '--frequency'"},
      {"--model m --at 1,1 -t 4", "unexpected argument '-t'"},
      {"--model m --at 1,1 extra", "unexpected argument 'extra'"},
      {"--model m --at 1,1 --csv", "--csv needs a value FILE"},
      {"--model= --at 1,1", "--model needs a value FILE"},
      {"--model a --model b --at 1,1", "--model given more than once"},
      {"--model m --at 1,1 --integration exact", "--integration: expected auto, hankel, polar, grid or accurate, found \"exact\""},
      {"--model m --at 1,1 --integration Grid", "--integration: expected auto, hankel, polar, grid or accurate, found \"Grid\""},
      {"--model m --at 1,1 --integration grid --integration grid", "--integration given more than once"},
      {"--model m --line 1,1,9,9,1000000 --freqs 1,2,3", "too large a survey: 1000000 receivers x 3 frequencies"},
      {"--model m --at 1,1 --decades 1e-100,1e100,1000", "--decades: more than 100000 frequencies"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(usage_error(c.line), HasSubstr(c.message)) << c.line;
  }
}

TEST(SurveyOptions, UsageTextListsEveryOption) {
  const std::string u = csamt::survey::usage_text();
  // Each entry includes the value's placeholder, so rewording one in the usage text fails here.
  // The loop checks what stands in this list, so a new option needs an entry of its own.
  for (const char* opt : {"--model FILE", "--at X,Y", "--line X0,Y0,X1,Y1,N", "--freqs F1,F2,...",
                          "--decades FMIN,FMAX,PER_DECADE", "--csv FILE", "--plot FILE.svg", "--threads N",
                          "--integration auto|hankel|polar|grid|accurate", "--help", "--version"}) {
    EXPECT_THAT(u, HasSubstr(opt));
  }
}

}  // namespace

namespace {

// Slips a user makes: a doubled sign, a forgotten value before the next
// option.  Refused, never guessed; a file named like an option can still be
// given on purpose.
TEST(SurveyOptions, SlipsAreRefusedNotGuessed) {
  struct Case {
    const char* line;
    const char* message;  // "(accepted)" when the line is good
  };
  // One leading sign is part of a number, two are not. A following word that starts with two
  // dashes is taken as the next option, which reveals the forgotten value; joining it with "=" or
  // writing it as a path, ./--plot, says that it is meant. "--at -1,+1000" shows that a single
  // dash still begins a value.
  const Case cases[] = {
      {"--model m.in --at +-1,1000", "--at: '+-1' is not a number"},
      {"--model m.in --at 1000,-+1", "--at: '-+1' is not a number"},
      {"--model m.in --at 1000,++1", "--at: '++1' is not a number"},
      {"--model m.in --at 1,1 --line 0,0,1,1,+-3", "--line: the number of points N must be a whole number"},
      {"--model m.in --at 1,1 --csv --plot p.svg", "--csv needs a value FILE, got the option '--plot'"},
      {"--model --at 1,1", "--model needs a value FILE, got the option '--at'"},
      {"--model m.in --at 1,1 --csv=--plot", "(accepted)"},
      {"--model m.in --at 1,1 --csv ./--plot", "(accepted)"},
      {"--model m.in --at -1,+1000", "(accepted)"},
  };
  // The good lines go through the same check, because usage_error returns "(accepted)" for them.
  for (const Case& c : cases) EXPECT_THAT(usage_error(c.line), HasSubstr(c.message)) << c.line;
  // Acceptance alone would not show where the word went, so the stored path is checked too.
  EXPECT_EQ(parse_options(words("--model m.in --at 1,1 --csv=--plot")).csv_path, "--plot");
  EXPECT_TRUE(parse_options(words("--model m.in --at 1,1 --stop-on-failure")).stop_on_failure);
  EXPECT_FALSE(parse_options(words("--model m.in --at 1,1")).stop_on_failure);
}

// Values echoed in messages are escaped and cut like model tokens.
TEST(SurveyOptions, EchoedValuesAreSafeForTheTerminal) {
  // Whole messages are compared here, so nothing may be added around the escaped value.
  EXPECT_EQ(usage_error("--model m.in --at 1,\x1b[2J"), "--at: '\\x1b[2J' is not a number");
  EXPECT_EQ(usage_error("--model m.in --at 1,1 --\x07x"), "unknown option '--\\x07x'");
  const std::string longest = usage_error("--model m.in --at 1," + std::string(5000, 'z'));
  // Of 5000 characters 40 are shown. The dots stand outside the closing quote, so they cannot be
  // read as part of the value.
  EXPECT_EQ(longest, "--at: '" + std::string(40, 'z') + "'... is not a number");

  // Every option that echoes its value: the escape sequence shows as text, and
  // no ESC byte reaches the terminal.
  const std::string red = "\x1b[31m";
  // Some values are bad from their first character; others begin with a good number and go wrong
  // at the sequence. The options differ in how they read their values, so each has to escape what
  // it echoes.
  for (const std::string& line : {"--model m --at 1,1 --columns det," + red, "--model m --at 1,1 --section-axis " + red,
                                  "--model m --at 1,1 --integration " + red, "--model m --at 1,1 --edi-floor 2" + red,
                                  "--model m --at 1,1 --edi-floor 0.5,0.5,0.5" + red,
                                  "--model m --at 1,1 --dipole 1" + red, "--model m --at 1,1 --source 0,0" + red}) {
    const std::string message = usage_error(line);
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
    // Looking for the escaped text as well as for the missing ESC byte rules out a message that
    // just drops the value, and also a line that was accepted.
    EXPECT_THAT(message, HasSubstr("\\x1b[31m")) << line;
  }
  try {
    // The picture's file name is judged by a separate call on the parsed options, so a caller has
    // to make that call too.
    csamt::survey::check_plot_name(parse_options(words("--model m --at 1,1 --plot p" + red + ".png")));
    ADD_FAILURE() << "a .png plot accepted";
  } catch (const UsageError& e) {
    EXPECT_THAT(e.what(), HasSubstr("--plot p\\x1b[31m.png: the plot is an SVG picture"));
  }
}

// Positions, strengths and angles are taken within their stated ranges (the
// ends included, either sign) and refused beyond them, naming the option, the
// value and the range.  A moment of 1e308 would overflow every field of the
// evaluation, a dipole 1e300 m away underflow them.
TEST(SurveyOptions, PositionsStrengthsAndAnglesBeyondTheirRangesAreRefused) {
  struct Case {
    const char* options;  // after --model m
    const char* message;  // "(accepted)" when taken
  };
  // Values sit at the limits and just past them: 1e7 is taken and 1.0000001e7 refused, 1e-6 taken
  // and 9.9e-7 refused, while 0 is allowed for a coordinate. A --dipole is x, y, azimuth and an
  // optional moment; a --source is two electrode positions and an optional current. In the case
  // 0,0,0,0.00099 every coordinate is in range by itself, and the separate rule on the distance,
  // at least 0.001 m, refuses it. Messages repeat the value as typed but print the limits in the
  // program's own form, such as 1e-06.
  const Case cases[] = {
      {"--at 1e7,-1e7", "(accepted)"},
      {"--at 1000,1e-6 --at 0,-1e-6", "(accepted)"},
      {"--at 1000,1e-305", "--at: the coordinate '1e-305' must be 0 or between 1e-06 and 1e+07 m in size"},
      {"--at 1000,-9.9e-7", "--at: the coordinate '-9.9e-7' must be 0 or between 1e-06 and 1e+07 m in size"},
      {"--at 1,1 --dipole 1000,1e-300,0", "--dipole: the coordinate '1e-300' must be 0 or between 1e-06 and 1e+07 m"},
      {"--at 1.0000001e7,0", "--at: the coordinate '1.0000001e7' must be 0 or between 1e-06 and 1e+07 m in size"},
      {"--at 0,-2e7", "--at: the coordinate '-2e7' must be 0 or between 1e-06 and 1e+07 m in size"},
      {"--line -1e7,0,1e7,0,3", "(accepted)"},
      {"--line -1e308,0,1e308,0,3", "--line: the coordinate '-1e308' must be 0 or between 1e-06 and 1e+07 m in size"},
      {"--line 0,0,0,1e300,3", "--line: the coordinate '1e300' must be 0 or between 1e-06 and 1e+07 m in size"},
      {"--at 1,1 --dipole 1e7,-1e7,-360,-1e9 --dipole 0,0,360,1e-6", "(accepted)"},
      {"--at 1,1 --dipole 1e300,0,0", "--dipole: the coordinate '1e300' must be 0 or between 1e-06 and 1e+07 m"},
      {"--at 1,1 --dipole 0,0,0,1e308", "--dipole: the moment '1e308' must be between 1e-06 and 1e+09 A m in size"},
      {"--at 1,1 --dipole 0,0,0,-1e10", "--dipole: the moment '-1e10' must be between 1e-06 and 1e+09 A m"},
      {"--at 1,1 --dipole 0,0,0,1e-300", "--dipole: the moment '1e-300' must be between 1e-06 and 1e+09 A m"},
      {"--at 1,1 --dipole 0,0,1e308", "--dipole: the azimuth '1e308' must be at most 360 degrees in size"},
      {"--at 1,1 --dipole 0,0,-360.5", "--dipole: the azimuth '-360.5' must be at most 360 degrees in size"},
      {"--at 1,1 --source -1e7,1e7,1e7,-1e7,-1e9 --source 0,0,0.001,0,1e-6", "(accepted)"},
      {"--at 1,1 --source -1000,0,1000,0,1e308", "--source: the current '1e308' must be between 1e-06 and 1e+09 A"},
      {"--at 1,1 --source -1000,0,1000,0,1e-7", "--source: the current '1e-7' must be between 1e-06 and 1e+09 A"},
      {"--at 1,1 --source -2e7,0,1000,0", "--source: the coordinate '-2e7' must be 0 or between 1e-06 and 1e+07 m"},
      {"--at 1,1 --source -1e308,0,1e308,0", "--source: the coordinate '-1e308' must be 0 or between 1e-06 and 1e+07 m"},
      {"--at 1,1 --source 0,0,1e-300,0", "--source: the coordinate '1e-300' must be 0 or between 1e-06 and 1e+07 m"},
      {"--at 1,1 --source 0,0,0,0.00099", "--source 0,0,0,0.00099: the electrodes must be at least 0.001 m apart"},
      {"--at 1,1 --rotate -360", "(accepted)"},
      {"--at 1,1 --rotate 1e308", "--rotate: the angle '1e308' must be at most 360 degrees in size"},
      {"--at 1,1 --rotate=400", "--rotate: the angle '400' must be at most 360 degrees in size"},
      {"--at 1,1 --threads 4096", "(accepted)"},
      {"--at 1,1 --threads 4097", "--threads: N must be a whole number from 1 to 4096, got '4097'"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(usage_error(std::string("--model m ") + c.options), HasSubstr(c.message)) << c.options;
  }
  // Values at the ends of the ranges must be stored as given: an azimuth of -360 is not turned
  // into 0, and a negative moment keeps its sign.
  const Options o = parse_options(words("--model m --at 1,1 --dipole 1e7,-1e7,-360,-1e9 --dipole 0,0,360,1e-6"));
  // The count is asserted first because the next line indexes the list; repeated --dipole options
  // each add a source.
  ASSERT_EQ(o.sources.size(), 2u);
  // A source is a variant, and std::get throws if it holds another type, so this line also checks
  // that --dipole makes a PointDipole.
  const auto& d = std::get<csamt::sources::PointDipole>(o.sources[0]);
  EXPECT_EQ(d.x, 1e7);
  EXPECT_EQ(d.azimuth_deg, -360.0);
  EXPECT_EQ(d.moment, -1e9);
}

}  // namespace
