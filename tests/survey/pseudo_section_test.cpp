// Pseudo-sections of a 50-station profile from results made up for the
// purpose: well-formed XML (checked with the test's XML reader), one cell per
// station and frequency in every panel, labelled colour bars, stations
// labelled by distance, the period axis; and the picture renders (rsvg-convert,
// skipped where it is not installed).
#include "survey/pseudo_section.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "survey/run_program.hpp"
#include "survey/survey.hpp"
#include "survey/svg_plot.hpp"
#include "survey/xml_check.hpp"

namespace {

using namespace csamt::survey;
using ::testing::HasSubstr;

// 50 receivers 3 to 10 km from the origin along a line, 25 frequencies; an
// apparent resistivity that changes along the profile and with frequency.
SurveyResult profile() {
  SurveyResult r;
  for (int i = 0; i < 50; ++i) r.receivers.push_back({3000.0 + 7000.0 * i / 49.0, 1500.0});
  for (int j = 0; j < 25; ++j) r.freqs.push_back(std::pow(10.0, 4.0 - j / 4.0));
  for (const auto& rc : r.receivers) {
    for (double f : r.freqs) {
      csamt1d::Response resp;
      resp.x = rc.x;
      resp.y = rc.y;
      resp.freq = f;
      const double rho = 100.0 * (1.0 + 9.0 / (1.0 + f)) * (1.0 + rc.x / 10000.0);
      const csamt1d::cplx z =
          std::polar(std::sqrt(2.0 * csamt1d::pi * f * csamt1d::mu0 * rho), -csamt1d::pi / 4.0 + 0.05 * std::log10(f));
      resp.tensor = {0.0, z, -0.8 * z, 0.0, 0.0, 0.0};
      for (int e = 0; e < 4; ++e) {
        const csamt1d::cplx ze = e == 1 ? z : e == 2 ? -0.8 * z : 0.0;
        resp.sounding[static_cast<std::size_t>(e)] = csamt1d::sounding(ze, f);
      }
      r.responses.push_back(resp);
      r.messages.emplace_back();
    }
  }
  return r;
}

TEST(PseudoSection, FiftyStationProfileIsWellFormedWithEveryCellAndLabelledScales) {
  const SurveyResult res = profile();
  SectionQuantity scalar;
  scalar.label = "Scalar, source 1";
  for (const auto& r : res.responses) {
    scalar.rho.push_back(r.sounding[1].rho_a * 1.1);
    scalar.phase.push_back(r.sounding[1].phase_deg);
  }
  scalar.rho[7] = 0.0;  // a missing value (no reading) is drawn grey
  for (bool period : {false, true}) {
    const SvgPart part = pseudo_sections(section_data(res, {scalar}, period, "two wires <&>"));
    ASSERT_FALSE(part.body.empty());
    std::unique_ptr<csamt_test::XmlElement> root;
    try {
      root = csamt_test::XmlReader(part.body).parse();
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
    std::size_t panels = 0;
    std::set<std::string> quantities;
    for (const auto* g : root->all("g")) {
      if (g->attr("class") != "pseudo-section") continue;
      ++panels;
      quantities.insert(g->attr("data-quantity"));
      std::size_t cells = 0, grey = 0;
      for (const auto* rect : g->all("rect")) {
        if (rect->attr("class") != "cell") continue;
        ++cells;
        grey += rect->attr("fill") == "#d9d9d9";
      }
      EXPECT_EQ(cells, 50u * 25u);
      // The missing value is grey in both panels of its quantity, nowhere else.
      EXPECT_EQ(grey, g->attr("data-quantity") == "Scalar, source 1" ? 1u : 0u);
      // Stations ticked, labelled by distance in km (0 at the first, 7 at the last).
      std::size_t ticks = 0, labels = 0;
      for (const auto* l : g->all("line")) ticks += l->attr("class") == "station";
      std::vector<std::string> label_texts;
      for (const auto* t : g->all("text")) {
        if (t->attr("class") == "station-label") {
          ++labels;
          label_texts.push_back(t->text);
        }
      }
      EXPECT_EQ(ticks, 50u);
      EXPECT_GE(labels, 5u);
      EXPECT_LT(labels, 20u);  // not crowded
      EXPECT_EQ(label_texts.front(), "0");
      // A labelled colour bar.
      std::string bar_text;
      for (const auto* b : g->all("g")) {
        if (b->attr("class") == "colour-bar") bar_text = b->text;
      }
      if (g->attr("data-panel") == "rho") {
        EXPECT_THAT(bar_text, HasSubstr("Apparent resistivity (\u03a9\u00b7m)"));
        EXPECT_THAT(bar_text, HasSubstr("10"));
      } else {
        EXPECT_THAT(bar_text, HasSubstr("Phase (\u00b0)"));
        EXPECT_THAT(bar_text, HasSubstr("\u221245"));
      }
      EXPECT_THAT(g->text, HasSubstr(period ? "Period (s)" : "Frequency (Hz)"));
      EXPECT_THAT(g->text, HasSubstr("Distance along the profile (km)"));
    }
    EXPECT_EQ(panels, 6u);
    EXPECT_EQ(quantities, (std::set<std::string>{"Scalar, source 1", "Zxy", "Zyx (phase \u2212 180\u00b0)"}));
  }
}

TEST(PseudoSection, HighFrequenciesAtTheTopOrShortPeriods) {
  SurveyResult res = profile();
  const SvgPart f = pseudo_sections(section_data(res, {}, false, "t"));
  const SvgPart t = pseudo_sections(section_data(res, {}, true, "t"));
  // The first cell drawn at the top of a column is the highest frequency
  // (shortest period) either way: the two sections are the same picture with
  // other axis labels.
  auto first_cell_y = [](const std::string& svg) {
    const auto at = svg.find("class=\"cell\"");
    const auto y = svg.find("y=\"", at);
    return std::strtod(svg.c_str() + y + 3, nullptr);
  };
  EXPECT_EQ(first_cell_y(f.body), first_cell_y(t.body));
  // Fewer than two stations: no section.
  res.receivers.resize(1);
  res.responses.resize(res.freqs.size());
  EXPECT_TRUE(pseudo_sections(section_data(res, {}, false, "t")).body.empty());
}

// A zig-zag, repeated list of receivers on one line: each station at its
// place on the line (the order and repetitions of the list do not stretch
// the profile), its values moved with it; stations off a line are projected
// on the best-fit one and the picture says how far off the farthest lies;
// inaccurate rows are drawn as no value.
TEST(PseudoSection, StationsArePlacedByTheirProjectionOnTheProfileLine) {
  struct Case {
    const char* name;
    std::vector<Receiver> receivers;
    std::vector<double> position;  // m from receiver 1, in the receivers' order
    double off_line;
  };
  const double h = std::sqrt(0.5);
  const Case cases[] = {
      // Along x, listed 3, 1, 2, 1 km: positive towards the last receiver.
      {"zig-zag", {{3000, 0}, {1000, 0}, {2000, 0}, {1000, 0}}, {0, 2000, 1000, 2000}, 0.0},
      // Along y = x through (0, 0), the middle one 10 m off to either side.
      {"diagonal", {{0, 0}, {1000 * h + 10 * h, 1000 * h - 10 * h}, {2000 * h, 2000 * h}}, {0, 1000, 2000}, 20.0 / 3},
      {"along y", {{500, -1000}, {500, 3000}, {500, 1000}}, {0, 4000, 2000}, 0.0},
  };
  for (const Case& c : cases) {
    std::vector<double> x, y;
    for (const auto& r : c.receivers) {
      x.push_back(r.x);
      y.push_back(r.y);
    }
    const ProfileLine line = profile_line(x, y);
    ASSERT_EQ(line.position.size(), c.position.size()) << c.name;
    for (std::size_t i = 0; i < c.position.size(); ++i) {
      EXPECT_NEAR(line.position[i], c.position[i], 1e-9) << c.name << " receiver " << i + 1;
    }
    EXPECT_NEAR(line.off_line, c.off_line, 1e-9) << c.name;
  }

  // The zig-zag survey at one frequency, each receiver with its own
  // resistivity (receiver k: 10 k ohm m), the third inaccurate.
  SurveyResult res;
  res.receivers = cases[0].receivers;
  res.freqs = {10.0};
  for (std::size_t k = 0; k < res.receivers.size(); ++k) {
    csamt1d::Response resp;
    resp.freq = 10.0;
    const csamt1d::cplx z = std::polar(std::sqrt(2.0 * csamt1d::pi * 10.0 * csamt1d::mu0 * 10.0 * (k + 1.0)), -0.7);
    resp.tensor = {0.0, z, -z, 0.0, 0.0, 0.0};
    resp.sounding[csamt1d::xy] = csamt1d::sounding(z, 10.0);
    resp.sounding[csamt1d::yx] = csamt1d::sounding(-z, 10.0);
    res.responses.push_back(resp);
    EvaluationStatus st;
    if (k == 2) st.outcome = Outcome::inaccurate;
    res.status.push_back(st);
  }
  const SectionData d = section_data(res, {}, false, "zig-zag");
  ASSERT_EQ(d.distance, (std::vector<double>{0, 1000, 2000, 2000}));
  // Zxy by position: receiver 1 (10), receiver 3 (inaccurate: no value),
  // receivers 2 and 4 (20, 40) at 2 km.
  ASSERT_EQ(d.quantities.back().label.substr(0, 3), "Zyx");
  const std::vector<double>& rho = d.quantities[d.quantities.size() - 2].rho;
  ASSERT_EQ(rho.size(), 4u);
  EXPECT_NEAR(rho[0], 10.0, 1e-9);
  EXPECT_EQ(rho[1], 0.0);
  EXPECT_NEAR(rho[2], 20.0, 1e-9);
  EXPECT_NEAR(rho[3], 40.0, 1e-9);
  EXPECT_EQ(pseudo_sections(d).body.find("best-fit line"), std::string::npos);  // on the line: no note

  res.receivers[1].y = 30.0;  // 30 m off the line
  EXPECT_THAT(pseudo_sections(section_data(res, {}, false, "off")).body,
              HasSubstr("Stations placed by their projection on the profile's best-fit line; the farthest lies"));
}

TEST(PseudoSection, TheWholePictureRenders) {
  const SurveyResult res = profile();
  const std::string curves = svg_plot(res, "profile");
  const std::string picture =
      stack_svgs({curves, pseudo_sections(section_data(res, {}, false, "profile")).body}, "profile");
  ASSERT_NO_THROW(csamt_test::XmlReader(picture).parse());
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert not installed";
  csamt_test::ScratchDir dir;
  csamt_test::write_file(dir.file("p.svg"), picture);
  const std::string cmd = "rsvg-convert " + csamt_test::quoted(dir.file("p.svg")) + " -o " +
                          csamt_test::quoted(dir.file("p.png")) + " 2>" + csamt_test::quoted(dir.file("err"));
  ASSERT_EQ(std::system(cmd.c_str()), 0) << csamt_test::read_file(dir.file("err"));
  const std::string png = csamt_test::read_file(dir.file("p.png"));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
