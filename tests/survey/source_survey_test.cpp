// Surveys on sources of their own: the command line of sources, rotation,
// EDI files and extra columns; the tool end to end with two wires (CSV, EDI
// files read back, the picture), the default dipoles through the source path,
// and parallel sources refused receiver by receiver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "survey/options.hpp"
#include "survey/run_program.hpp"
#include "survey/xml_check.hpp"

namespace {

using csamt::survey::parse_options;
using csamt::survey::UsageError;
using csamt_test::run_program;
using csamt_test::RunResult;
using csamt_test::ScratchDir;
using ::testing::HasSubstr;

// run_program changes into the scratch directory before it starts the tool, so the model must be
// named by a path that does not depend on the test's own working directory.
const std::string example = std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in";

// Splits at white space with no quoting: runs of blanks give no empty words, and an argument that
// itself holds a blank cannot be written this way.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

std::string usage_error(const std::string& line) {
  try {
    parse_options(words(line));
  } catch (const UsageError& e) {
    return e.what();
  }
  // Reached when nothing was thrown. The text matches none of the expected messages, so a line
  // accepted by mistake fails its check and shows why. Exceptions other than UsageError pass
  // through and fail the test.
  return "(accepted)";
}

// A CSV table as rows of named cells.
std::vector<std::map<std::string, std::string>> read_csv(const std::string& text) {
  const auto lines = csamt_test::lines_of(text);
  std::vector<std::map<std::string, std::string>> rows;
  // read_file gives an empty string for a file that cannot be opened, so a missing CSV ends here
  // as no rows and the callers' size checks report it.
  if (lines.empty()) return rows;
  const auto head = csamt_test::split(lines[0], ',');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto cells = csamt_test::split(lines[i], ',');
    std::map<std::string, std::string> row;
    // Cells are paired with the header by position. split keeps empty cells, so "a,,c" still fills
    // three columns; a row shorter than the header lacks the keys at its end, and at() on one of
    // those throws.
    for (std::size_t k = 0; k < head.size() && k < cells.size(); ++k) row[head[k]] = cells[k];
    rows.push_back(row);
  }
  return rows;
}

double num(const std::map<std::string, std::string>& row, const std::string& key) {
  // An empty cell reads as 0 here, so the tests that care whether a number was written compare the
  // cell's text instead. An unknown column throws from at().
  return std::strtod(row.at(key).c_str(), nullptr);
}

TEST(SourceOptions, WiresDipolesAndWhatTheyEnable) {
  const auto o = parse_options(
      words("--model m --at 1,2 --source -1000,0,1000,0,12.5 --dipole 5,6,30 --rotate 15 --columns det,tipper "
            "--edi out --edi-floor 0.05,0.02 --section-axis period --plot p.SVG"));
  ASSERT_EQ(o.sources.size(), 2u);
  // std::get throws when the variant holds the other kind, so this also checks that the sources
  // keep the order of the command line, wire first and dipole second.
  const auto& w = std::get<csamt::sources::GroundedWire>(o.sources[0]);
  EXPECT_EQ(w.x0, -1000.0);
  EXPECT_EQ(w.x1, 1000.0);
  EXPECT_EQ(w.current, 12.5);
  const auto& d = std::get<csamt::sources::PointDipole>(o.sources[1]);
  EXPECT_EQ(d.azimuth_deg, 30.0);
  // The --dipole above has three numbers and no MOMENT, so this is the default.
  EXPECT_EQ(d.moment, 1.0);
  EXPECT_EQ(o.rotate_deg, 15.0);
  // The phase tensor group was not named in --columns, so it has to stay off while the two named
  // groups are on.
  EXPECT_TRUE(o.det_columns && o.tipper_columns && !o.phase_tensor_columns);
  EXPECT_EQ(o.edi_dir, "out");
  EXPECT_EQ(o.edi_floor_z, 0.05);
  EXPECT_EQ(o.edi_floor_t, 0.02);
  EXPECT_TRUE(o.section_period);
  EXPECT_TRUE(o.source_survey());
  // Without any of these the plain survey of the unit dipoles runs.
  EXPECT_FALSE(parse_options(words("--model m --at 1,2 --plot p.svg")).source_survey());
  // With --edi and no source named, the survey still gets two sources, as many as the impedance
  // tensor in an EDI file needs.
  EXPECT_EQ(csamt::survey::survey_sources(parse_options(words("--model m --at 1,2 --edi d"))).size(), 2u);

  struct Case {
    const char* line;
    const char* message;
  };
  // Each message is matched as a part of the whole text, so a case may give just the part that
  // tells its refusal from the others.
  for (const Case& c : {
           Case{"--model m --at 1,2 --source 0,0,0,0",
                "--source 0,0,0,0: grounded wire from (0, 0) to (0, 0) m: "
                "the electrodes must be apart"},
           Case{"--model m --at 1,2 --source 0,0,1", "--source: expected X0,Y0,X1,Y1[,CURRENT], got '0,0,1'"},
           Case{"--model m --at 1,2 --source 0,0,1,1,0", "the current must be finite and not 0 A"},
           Case{"--model m --at 1,2 --dipole 0,0", "--dipole: expected X,Y,AZIMUTH_DEG[,MOMENT], got '0,0'"},
           Case{"--model m --at 1,2 --dipole 0,0,0 --dipole 1,0,90 --dipole 2,0,45", "at most two sources"},
           Case{"--model m --at 1,2 --dipole 0,0,0 --edi d", "--edi needs the impedance tensor, which needs two"},
           Case{"--model m --at 1,2 --source 0,0,1,0 --rotate 5", "--rotate needs the impedance tensor"},
           Case{"--model m --at 1,2 --columns det,phase", "--columns: unknown column group 'phase'"},
           Case{"--model m --at 1,2 --section-axis depth", "--section-axis: expected frequency or period"},
           Case{"--model m --at 1,2 --edi-floor 0", "--edi-floor: an error floor lies between 0 and 1"},
           Case{"--model m --at 1,2 --rotate 1 --rotate 2", "--rotate given more than once"},
       }) {
    EXPECT_THAT(usage_error(c.line), HasSubstr(c.message)) << c.line;
  }
}

TEST(SourceOptions, APlotFileNameNotEndingInSvgIsRefused) {
  // Accepted are the ending in capitals, a directory name with a dot of its own, and "-", which
  // has no ending at all.
  for (const char* ok : {"p.svg", "dir.x/P.SVG", "-"}) {
    EXPECT_NO_THROW(csamt::survey::check_plot_name(parse_options(words(std::string("--model m --at 1,2 --plot ") + ok))))
        << ok;
  }
  // A different ending, the bare word without its dot, and a name where .svg is present but not
  // last.
  for (const char* bad : {"out.png", "svg", "out.svg.pdf"}) {
    try {
      csamt::survey::check_plot_name(parse_options(words(std::string("--model m --at 1,2 --plot ") + bad)));
      // Without this line a bad name that is accepted would leave the try block quietly and the
      // test would pass.
      ADD_FAILURE() << bad << " accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("--plot ") + bad + ": the plot is an SVG picture; give a file name ending in .svg");
    }
  }
  // The tool refuses it before anything is computed or written.
  ScratchDir dir;
  const RunResult r = run_program(CSAMT_SURVEY_EXE, {"--model", example, "--at", "1,2", "--plot", "out.png"}, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("give a file name ending in .svg"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
}

TEST(SourceSurveyTool, TwoWiresWriteCsvEdiFilesAndThePicture) {
  ScratchDir dir;
  // Two wires of 500 m cross at right angles over the origin. The line has 2 points and there is
  // one frequency, so the CSV has 2 x 1 = 2 rows, one per receiver.
  const RunResult r = run_program(CSAMT_SURVEY_EXE, {"--model",   example,
                                                     "--source",  "-250,0,250,0,10",
                                                     "--source",  "0,-250,0,250,10",
                                                     "--line",    "2000,1500,2600,2300,2",
                                                     "--freqs",   "30",
                                                     "--rotate",  "20",
                                                     "--columns", "all",
                                                     "--csv",     "s.csv",
                                                     "--edi",     "edi",
                                                     "--plot",    "s.svg",
                                                     "--threads", "2"},
                                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = read_csv(csamt_test::read_file(dir.file("s.csv")));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    // Two wires take at least 4 evaluations, two for each on average; the two point dipoles of the
    // next test take exactly 2 together.
    EXPECT_GE(num(row, "evaluations"), 4.0);
    EXPECT_LT(num(row, "quadrature_error"), 1e-5);
    EXPECT_GT(num(row, "source_sine"), 0.1);
    // The scalar reading of each wire is of the size of the tensor's.
    EXPECT_GT(num(row, "s1_rho"), 10.0);
    EXPECT_NEAR(num(row, "pt_skew_deg"), 0.0, 10.0);
    // The determinant impedance lies between the off-diagonal elements.
    const double lo = std::min(num(row, "rho_xy"), num(row, "rho_yx"));
    const double hi = std::max(num(row, "rho_xy"), num(row, "rho_yx"));
    // The 10% margin makes this a check of size, not of exact value: with rho_xy = 100 and rho_yx
    // = 200, a rho_det from 90 to 220 passes.
    EXPECT_GE(num(row, "rho_det"), 0.9 * lo);
    EXPECT_LE(num(row, "rho_det"), 1.1 * hi);
  }
  // One EDI file per receiver whose impedance is the CSV's, converted.
  for (std::size_t k = 0; k < 2; ++k) {
    // Files are numbered from 1 and rows from 0: R001.edi belongs to rows[0]. This pairing holds
    // because each receiver has a single row at the one frequency.
    const std::string edi = csamt_test::read_file(dir.file("edi/R00" + std::to_string(k + 1) + ".edi"));
    ASSERT_FALSE(edi.empty());
    EXPECT_THAT(edi, HasSubstr("Source 1: grounded wire (-250, 0) m to (250, 0) m, 10 A"));
    // Finds the block by its head, skips the rest of that line and reads the first number below
    // it, which is the value at the run's one frequency. The ">" matters: it keeps "ZROT" from
    // matching inside "ZXYR ROT=ZROT".
    auto value_after = [&edi](const std::string& head) {
      const auto at = edi.find(">" + head);
      const auto line_end = edi.find('\n', at);
      return std::strtod(edi.c_str() + line_end + 1, nullptr);
    };
    // From ohm (E/H) to the EDI unit, mV/km per nT: E gains a factor 1e6 and B = mu0 H a factor
    // 1e9, leaving 1 / (1e3 mu0), about 796. An impedance of 0.01 ohm becomes about 7.96.
    const double to_edi = 1.0 / (1e3 * csamt1d::mu0);
    EXPECT_NEAR(value_after("ZXYR ROT=ZROT"), num(rows[k], "zxy_re") * to_edi,
                1e-7 * std::fabs(num(rows[k], "zxy_re") * to_edi));
    // The imaginary part changes sign while the real part above keeps its own: the EDI file holds
    // the conjugate of the CSV's impedance, as a change of sign in the time factor exp(iwt) gives.
    EXPECT_NEAR(value_after("ZXYI ROT=ZROT"), -num(rows[k], "zxy_im") * to_edi,
                1e-7 * std::fabs(num(rows[k], "zxy_im") * to_edi));
    EXPECT_NEAR(value_after("ZROT"), 20.0, 1e-12);
  }
  const std::string svg = csamt_test::read_file(dir.file("s.svg"));
  std::unique_ptr<csamt_test::XmlElement> root;
  // root is declared before the macro because ASSERT_NO_THROW runs its statement in a block of its
  // own; a variable declared inside would be gone before the count below.
  ASSERT_NO_THROW(root = csamt_test::XmlReader(svg).parse());
  std::size_t sections = 0;
  for (const auto* g : root->all("g")) sections += g->attr("class") == "pseudo-section";
  EXPECT_EQ(sections, 2u * 4u);  // scalar of each wire, Zxy, Zyx; resistivity and phase each
  EXPECT_THAT(svg, HasSubstr("source 1: grounded wire (-250, 0) m to (250, 0) m, 10 A"));
}

// The unit dipoles at the origin through the source path give the plain
// survey's tensor (the same fields, the solve written out differently).
TEST(SourceSurveyTool, DefaultDipolesThroughTheSourcePathGiveThePlainTensor) {
  ScratchDir dir;
  const std::vector<std::string> common = {"--model", example, "--at", "1500,-700", "--freqs", "100"};
  auto plain_args = common, source_args = common;
  for (const char* a : {"--csv", "plain.csv"}) plain_args.push_back(a);
  // No source is named here. Asking for the extra columns is what sends this run down the source
  // path, with the unit dipoles as its default sources.
  for (const char* a : {"--csv", "src.csv", "--columns", "pt"}) source_args.push_back(a);
  const RunResult p = run_program(CSAMT_SURVEY_EXE, plain_args, dir);
  const RunResult s = run_program(CSAMT_SURVEY_EXE, source_args, dir);
  ASSERT_EQ(p.status, 0) << p.err;
  ASSERT_EQ(s.status, 0) << s.err;
  const auto plain = read_csv(csamt_test::read_file(dir.file("plain.csv")));
  const auto src = read_csv(csamt_test::read_file(dir.file("src.csv")));
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(src.size(), 1u);
  EXPECT_EQ(plain[0].count("x_ex_re"), 1u);
  EXPECT_EQ(src[0].at("s1_ex_re"), plain[0].at("x_ex_re"));  // the same field, bit for bit
  EXPECT_EQ(src[0].at("s2_hz_im"), plain[0].at("y_hz_im"));
  // The modulus of Zxy sets one absolute tolerance for all the columns compared. A tolerance
  // relative to each value would be too strict for an element that nearly cancels to zero.
  const double scale = std::hypot(num(plain[0], "zxy_re"), num(plain[0], "zxy_im"));
  for (const char* c : {"zxx_re", "zxx_im", "zxy_re", "zyx_im", "zyy_re", "a_re", "b_im"}) {
    EXPECT_NEAR(num(src[0], c), num(plain[0], c), 1e-12 * scale) << c;
  }
  // One evaluation for each dipole: a point source needs no quadrature along its length.
  EXPECT_EQ(num(src[0], "evaluations"), 2.0);
}

// The source survey's tensor carries its integration and error bounds like
// the plain survey's: from the same unit-dipole fields, bounded by their
// relative estimate as vectors, so at least the plain survey's componentwise
// bounds; turned with the tensor, as |dZ'xy| <= c^2 |dZxy| + s^2 |dZyx| +
// c s (|dZxx| + |dZyy|) for Z'xy = c^2 Zxy - s^2 Zyx + c s (Zyy - Zxx).
TEST(SourceSurveyTool, IntegrationAndTensorErrorColumnsAsInThePlainSurvey) {
  ScratchDir dir;
  const std::vector<std::string> common = {"--model", example, "--at", "1500,-700", "--freqs", "100"};
  // The default pair written out: azimuth 0 points along x and 90 along y, so these sources match
  // the x and y dipoles of the plain survey.
  const std::vector<std::string> dipoles = {"--dipole", "0,0,0", "--dipole", "0,0,90"};
  auto plain_args = common, src_args = common, turned_args = common;
  for (const char* a : {"--csv", "plain.csv"}) plain_args.push_back(a);
  src_args.insert(src_args.end(), dipoles.begin(), dipoles.end());
  turned_args.insert(turned_args.end(), dipoles.begin(), dipoles.end());
  for (const char* a : {"--csv", "src.csv"}) src_args.push_back(a);
  for (const char* a : {"--csv", "turned.csv", "--rotate", "30"}) turned_args.push_back(a);
  for (const auto* args : {&plain_args, &src_args, &turned_args}) {
    const RunResult r = run_program(CSAMT_SURVEY_EXE, *args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const auto plain = read_csv(csamt_test::read_file(dir.file("plain.csv")));
  const auto src = read_csv(csamt_test::read_file(dir.file("src.csv")));
  const auto turned = read_csv(csamt_test::read_file(dir.file("turned.csv")));
  ASSERT_EQ(src.size(), 1u);
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_EQ(src[0].at("integration"), plain[0].at("integration"));
  EXPECT_FALSE(src[0].at("integration").empty());
  for (const char* c : {"err_zxx", "err_zxy", "err_zyx", "err_zyy", "err_a", "err_b"}) {
    EXPECT_GE(num(src[0], c), num(plain[0], c)) << c;
    EXPECT_LT(num(src[0], c), 100.0 * num(plain[0], c)) << c;  // the same order, not a blanket bound
  }
  // pi/6 is the 30 degrees of --rotate, so c^2 = 0.75, s^2 = 0.25 and c s is about 0.433. Four
  // bounds of 1 each would turn into 0.75 + 0.25 + 0.433 x 2 = 1.866.
  const double c = std::cos(csamt1d::pi / 6.0), s = std::sin(csamt1d::pi / 6.0);
  const double want = c * c * num(src[0], "err_zxy") + s * s * num(src[0], "err_zyx") +
                      c * s * (num(src[0], "err_zxx") + num(src[0], "err_zyy"));
  EXPECT_NEAR(num(turned[0], "err_zxy"), want, 1e-9 * want);
  // One number each for Z and the tipper, and the offset in skin depths.
  const double zmax = std::max({std::hypot(num(src[0], "zxx_re"), num(src[0], "zxx_im")),
                                std::hypot(num(src[0], "zxy_re"), num(src[0], "zxy_im")),
                                std::hypot(num(src[0], "zyx_re"), num(src[0], "zyx_im")),
                                std::hypot(num(src[0], "zyy_re"), num(src[0], "zyy_im"))});
  // The largest bound and the largest modulus are taken separately and may come from different
  // elements, so rel_err_z is not the worst ratio of a single element.
  const double emax = std::max({num(src[0], "err_zxx"), num(src[0], "err_zxy"), num(src[0], "err_zyx"),
                                num(src[0], "err_zyy")});
  EXPECT_NEAR(num(src[0], "rel_err_z"), emax / zmax, 1e-12 * emax / zmax);
  EXPECT_EQ(src[0].at("r_over_delta"), plain[0].at("r_over_delta"));
  EXPECT_EQ(src[0].at("zone"), plain[0].at("zone"));
}

TEST(SourceSurveyTool, ParallelSourcesAreReportedPerReceiverAndNotWritten) {
  ScratchDir dir;
  // Both dipoles stand at the origin at azimuth 30, the second with twice the moment. Its fields
  // are twice the first's, so the pair holds no second direction to solve the tensor from, however
  // strong the sources are.
  const RunResult r = run_program(CSAMT_SURVEY_EXE,
                                  {"--model", example, "--dipole", "0,0,30", "--dipole", "0,0,30,2", "--at", "1200,900",
                                   "--freqs", "10", "--csv", "p.csv", "--edi", "edi"},
                                  dir);
  EXPECT_EQ(r.status, 4);
  EXPECT_THAT(r.err, HasSubstr("receiver 1 at (1200, 900) m, 10 Hz: the two sources' magnetic fields are parallel"));
  const auto rows = read_csv(csamt_test::read_file(dir.file("p.csv")));
  ASSERT_EQ(rows.size(), 1u);
  // The text is compared because num() would read a blank and a written zero alike.
  EXPECT_EQ(rows[0].at("zxy_re"), "");
  EXPECT_FALSE(rows[0].at("s1_rho").empty());  // the scalar readings stay
  EXPECT_THAT(csamt_test::read_file(dir.file("edi/R001.edi")), HasSubstr("1.00000000E+32"));
}

// A row whose evaluation fails (here a trap of the grid at an absurd frequency) is written
// with empty numbers and its reason, the others whole; the EDI record of that
// frequency holds the EMPTY value; the run ends with the failure's status.
TEST(SourceSurveyTool, AFailedRowKeepsTheOthersAndEndsWithItsStatus) {
  ScratchDir dir;
  // Without --stop-on-failure the run goes on past the failure. One receiver at two frequencies
  // gives two rows in the order of --freqs, so rows[0] is 10 Hz and rows[1] the failing one.
  const RunResult r = run_program(CSAMT_SURVEY_EXE,
                                  {"--model", example, "--dipole", "0,0,0", "--dipole", "0,0,90", "--at", "1000,1000",
                                   "--freqs", "10,1e300", "--integration", "grid", "--csv", "f.csv", "--edi", "edi"},
                                  dir);
  EXPECT_EQ(r.status, 5) << r.err;
  // An evaluation in this message is one receiver at one frequency, unlike the evaluations column,
  // which counts the work within a row.
  EXPECT_THAT(r.err, HasSubstr("1 of 2 evaluations failed"));
  const auto rows = read_csv(csamt_test::read_file(dir.file("f.csv")));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("status"), "ok");
  EXPECT_FALSE(rows[0].at("zxy_re").empty());
  EXPECT_THAT(rows[1].at("status"), HasSubstr("trap"));
  EXPECT_EQ(rows[1].at("integration"), "grid");  // the path it was given to
  EXPECT_EQ(rows[1].at("err_zxy"), "");
  EXPECT_EQ(rows[1].at("s1_ex_re"), "");
  EXPECT_EQ(rows[1].at("evaluations"), "");
  const std::string edi = csamt_test::read_file(dir.file("edi/R001.edi"));
  EXPECT_THAT(edi, HasSubstr("1.00000000E+32"));
  // The failed frequency keeps its place in the file and is counted, so the records stay in step
  // with the frequency list.
  EXPECT_THAT(edi, HasSubstr("NFREQ=2"));
}

TEST(SourceSurveyTool, ReceiverOnAWireIsRefusedBeforeAnyEvaluation) {
  ScratchDir dir;
  // Receiver 2 lies 0.005 m beside the middle of the first wire and 500 m from either electrode,
  // so the distance must be taken to the whole wire and not to its ends. Receiver 1 is far from
  // both wires and shows that the message names the right one.
  const RunResult r = run_program(CSAMT_SURVEY_EXE,
                                  {"--model", example, "--source", "0,0,1000,0", "--source", "0,0,0,1000", "--at",
                                   "3000,3000", "--at", "500,0.005", "--freqs", "10", "--csv", "x.csv"},
                                  dir);
  EXPECT_EQ(r.status, 4);
  EXPECT_THAT(r.err, HasSubstr("receiver 2 at (500, 0.005) m lies within 0.02 m of source 1 (grounded wire"));
}

}  // namespace
