// The survey's outputs from results made up for the purpose: the CSV table and
// the SVG sounding curves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "survey/csv.hpp"
#include "survey/progress.hpp"
#include "survey/run_program.hpp"
#include "survey/survey.hpp"
#include "survey/svg_plot.hpp"
#include "survey/xml_check.hpp"

namespace {

using csamt::survey::SurveyResult;
using ::testing::HasSubstr;

// A sounding that looks like a two-layer earth: Zxy and Zyx of plane-wave form
// with a resistivity that changes with frequency, Zxx and Zyy `diag` times Zxy.
SurveyResult made_up(std::size_t receivers, const std::vector<double>& freqs, double diag) {
  SurveyResult r;
  r.freqs = freqs;
  // Receiver i stands at x = 100 (i + 1) m, so no two receivers share an x and a row paired with
  // the wrong receiver fails the CSV test.
  for (std::size_t i = 0; i < receivers; ++i) r.receivers.push_back({100.0 * static_cast<double>(i + 1), 50.0});
  // Receivers outside, frequencies inside: the response of receiver i at frequency j has index i *
  // freqs.size() + j, the row order the CSV test relies on.
  for (std::size_t i = 0; i < receivers; ++i) {
    for (double f : freqs) {
      csamt1d::Response resp;
      resp.x = r.receivers[i].x;
      resp.y = r.receivers[i].y;
      resp.freq = f;
      const double rho = 100.0 + 900.0 / (1.0 + f) + 10.0 * static_cast<double>(i);
      const double omega_mu0 = 2.0 * csamt1d::pi * f * csamt1d::mu0;
      // The inverse of rho_a = |Z|^2 / (omega mu0), so the sounding of zxy gives back rho. The
      // phase is -45 degrees at 1 Hz and turns by 0.1 rad per decade.
      const csamt1d::cplx zxy = std::polar(std::sqrt(omega_mu0 * rho), -csamt1d::pi / 4.0 + 0.1 * std::log10(f));
      // In the order zxx, zxy, zyx, zyy, a, b. A diagonal element's apparent resistivity is diag^2
      // times that of Zxy: 0.04 of it for 0.2, but 1e-8 of it for 1e-4.
      resp.tensor = {diag * zxy, zxy, -zxy, -diag * zxy, {0.01, 0.02}, {-0.03, 0.04}};
      resp.fields.x = {{1e-9, -2e-9}, {3.5, 0.0}, {0.0, 0.0}, {-1.0, 1.0}, {0.25, -0.5}};
      resp.fields.y = {{2.0, 3.0}, {4.0, 5.0}, {6.0, 7.0}, {8.0, 9.0}, {10.0, 11.0}};
      resp.sounding = {csamt1d::sounding(resp.tensor.zxx, f), csamt1d::sounding(resp.tensor.zxy, f),
                       csamt1d::sounding(resp.tensor.zyx, f), csamt1d::sounding(resp.tensor.zyy, f)};
      resp.integration = i == 0 ? csamt1d::Integration::polar : i == 1 ? csamt1d::Integration::hankel : csamt1d::Integration::grid;
      // All sixteen estimates differ, so a shifted or swapped error column cannot pass unnoticed.
      resp.field_errors = {{1e-15, 2e-15, 3e-12, 4e-12, 5e-12}, {6e-15, 7e-15, 8e-12, 9e-12, 1e-11}};
      resp.tensor_errors = {1e-7, 2e-7, 3e-7, 4e-7, 5e-7, 6e-7};
      r.responses.push_back(resp);
      // One default entry per response keeps messages parallel to responses; the CSV test expects
      // the status ok for such rows.
      r.messages.emplace_back();
    }
  }
  return r;
}

TEST(SurveyCsv, OneRowPerReceiverAndFrequencyAtFullPrecision) {
  // 0.1 + 0.2 is not the double nearest 0.3: it takes 17 significant digits to read back
  // unchanged.
  const std::vector<double> freqs = {1000.0, 0.1 + 0.2, 1e-4};
  const SurveyResult res = made_up(2, freqs, 0.05);
  std::ostringstream out;
  csamt::survey::write_csv(out, res);
  const auto lines = csamt_test::lines_of(out.str());
  ASSERT_EQ(lines.size(), 1u + 2u * 3u);
  const auto header = csamt_test::split(lines[0], ',');
  // csamt1d-survey's 43 number columns and the status, then the integration,
  // its 16 estimates and the 4 reliability columns.
  ASSERT_EQ(header.size(), 65u);
  EXPECT_EQ(header[43], "status");
  EXPECT_EQ(lines[0].substr(0, 40), "x,y,freq,x_ex_re,x_ex_im,x_ey_re,x_ey_im");
  EXPECT_THAT(lines[0], HasSubstr(",y_hz_re,y_hz_im,zxx_re,zxx_im,zxy_re,zxy_im,zyx_re,zyx_im,zyy_re,zyy_im,"
                                  "a_re,a_im,b_re,b_im,rho_xx,phase_xx,rho_xy,phase_xy,rho_yx,phase_yx,rho_yy,"
                                  "phase_yy,status,integration,err_x_ex,err_x_ey,err_x_hx,err_x_hy,err_x_hz,err_y_ex,"
                                  "err_y_ey,err_y_hx,err_y_hy,err_y_hz,err_zxx,err_zxy,err_zyx,err_zyy,err_a,err_b,"
                                  "rel_err_z,rel_err_tipper,r_over_delta,zone"));
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const auto cells = csamt_test::split(lines[k], ',');
    // An assertion that stops the test, since the checks below index cells up to 60.
    ASSERT_EQ(cells.size(), 65u) << lines[k];
    EXPECT_EQ(cells[43], "ok");
    const auto& resp = res.responses[k - 1];
    // Receiver-frequency order; every value reads back to the same double.
    auto same = [&](std::size_t col, double v) {
      // Comparing bits leaves no tolerance and also tells 0.0 from -0.0, which == would not.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(cells[col].c_str(), nullptr)), std::bit_cast<std::uint64_t>(v))
          << header[col] << " = " << cells[col];
    };
    same(0, resp.x);
    same(1, resp.y);
    same(2, resp.freq);
    same(3, resp.fields.x.ex.real());
    same(4, resp.fields.x.ex.imag());
    // The last field column: 3 coordinates, then 2 sources times 5 components times 2 parts fill
    // columns 3 to 22. The tensor follows in 23 to 34, the soundings in 35 to 42.
    same(22, resp.fields.y.hz.imag());
    same(25, resp.tensor.zxy.real());
    same(34, resp.tensor.b.imag());
    same(35, resp.sounding[csamt1d::xx].rho_a);
    same(38, resp.sounding[csamt1d::xy].phase_deg);
    same(42, resp.sounding[csamt1d::yy].phase_deg);
    EXPECT_EQ(cells[44], resp.integration == csamt1d::Integration::grid     ? "grid"
                         : resp.integration == csamt1d::Integration::hankel ? "hankel"
                                                                             : "polar");
    // Estimates are single numbers, not complex pairs: ten for the fields in columns 45 to 54, six
    // for the tensor in 55 to 60.
    same(45, resp.field_errors.x.ex);
    same(54, resp.field_errors.y.hz);
    same(55, resp.tensor_errors.zxx);
    same(60, resp.tensor_errors.b);
  }
  // lines[2] is the first receiver at the second frequency; here the text itself is checked, not
  // only the value it reads back to.
  EXPECT_EQ(csamt_test::split(lines[2], ',')[2], "0.30000000000000004");
}

// One case: the input of made_up, then the expected picture. Eight curves are four elements in two
// panels; four are Zxy and Zyx alone.
struct PlotShape {
  std::size_t receivers;
  double diag;
  std::size_t columns;
  std::size_t curves_per_column;
};

TEST(SurveySvg, WellFormedWithTheExpectedCurvesAndLabelledAxes) {
  const std::vector<double> freqs = {10000.0, 1000.0, 100.0, 10.0, 1.0, 0.1};
  // The second case has a diagonal too small to be drawn, the third more receivers than the four
  // columns shown.
  for (const PlotShape& shape : {PlotShape{1, 0.2, 1, 8}, PlotShape{3, 1e-4, 3, 4}, PlotShape{20, 0.2, 4, 8}}) {
    const SurveyResult res = made_up(shape.receivers, freqs, shape.diag);
    // The title holds characters that XML reserves; it must be escaped in the picture and come
    // back unchanged from the reader.
    const std::string svg = csamt::survey::svg_plot(res, "model <a&b>.in");
    std::unique_ptr<csamt_test::XmlElement> root;
    // FAIL returns from the test, so root is not null below.
    try {
      root = csamt_test::XmlReader(svg).parse();
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
    EXPECT_EQ(root->name, "svg");
    EXPECT_EQ(root->attr("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_THAT(root->all("title").at(0)->text, HasSubstr("model <a&b>.in"));

    std::vector<const csamt_test::XmlElement*> columns;
    for (const auto* g : root->all("g")) {
      if (g->attr("class") == "receiver") columns.push_back(g);
    }
    ASSERT_EQ(columns.size(), shape.columns);
    for (const auto* col : columns) {
      std::size_t curves = 0, rho = 0, points = 0;
      for (const auto* p : col->all("path")) {
        // Paths of another class, such as error bars, would upset the curve and point counts.
        if (p->attr("class") != "curve") continue;
        ++curves;
        if (p->attr("data-panel") == "rho") ++rho;
        const std::string d = p->attr("d");
        for (char c : d) points += (c == 'M' || c == 'L');
        EXPECT_EQ(d.front(), 'M');
      }
      EXPECT_EQ(curves, shape.curves_per_column);
      EXPECT_EQ(rho, shape.curves_per_column / 2);
      EXPECT_EQ(points, curves * freqs.size());  // every frequency drawn on every curve
      // Labelled axes in both panels, decade ticks on the frequency axes.
      std::size_t freq_labels = 0, rho_labels = 0, phase_labels = 0, decades = 0;
      for (const auto* t : col->all("text")) {
        freq_labels += t->text == "Frequency (Hz)";
        rho_labels += t->text == "Apparent resistivity (\u03a9\u00b7m)";
        phase_labels += t->text == "Phase (\u00b0)";
        // A decade label starts with "10" and has a child element, so a plain "100" is not
        // counted.
        decades += t->text.rfind("10", 0) == 0 && !t->children.empty();
      }
      EXPECT_EQ(freq_labels, 2u);
      EXPECT_EQ(rho_labels, 1u);
      EXPECT_EQ(phase_labels, 1u);
      // A lower bound, because the count does not ask which axis a label belongs to.
      EXPECT_GE(decades, 2u * 6u);  // 10^-1 .. 10^4 under both panels
    }
    // The legend names every element drawn.
    std::string legend;
    for (const auto* g : root->all("g")) {
      if (g->attr("class") == "legend") legend = g->text;
    }
    EXPECT_THAT(legend, HasSubstr("Zxy"));
    EXPECT_THAT(legend, HasSubstr("Zyx"));
    EXPECT_EQ(legend.find("Zxx") != std::string::npos, shape.curves_per_column == 8);
  }
}

TEST(SurveySvg, LongSurveysShowReceiversSpreadOverTheLine) {
  using csamt::survey::plotted_receivers;
  EXPECT_EQ(plotted_receivers(3), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(plotted_receivers(4), (std::vector<std::size_t>{0, 1, 2, 3}));
  // Four evenly spaced indices, rounded to nearest: 19/3 = 6.33 gives 6 and 38/3 = 12.67 gives 13.
  // Both ends of the line are kept.
  EXPECT_EQ(plotted_receivers(20), (std::vector<std::size_t>{0, 6, 13, 19}));
  EXPECT_EQ(plotted_receivers(5), (std::vector<std::size_t>{0, 1, 3, 4}));
}

TEST(SurveyProgress, LineShowsCountAndTimeLeft) {
  // With nothing done there is no rate to extrapolate, so no time is given.
  EXPECT_EQ(csamt::survey::progress_line(0, 820, 0.0), "  0/820 receiver-frequency evaluations (0%)");
  // 205 evaluations in 10 s leave 615 at the same rate: 30 s.
  EXPECT_EQ(csamt::survey::progress_line(205, 820, 10.0),
            "  205/820 receiver-frequency evaluations (25%), about 30 s left");
  EXPECT_EQ(csamt::survey::progress_line(820, 820, 125.0),
            "  820/820 receiver-frequency evaluations (100%), done in 2 min 05 s");
  EXPECT_EQ(csamt::survey::duration_text(7260.0), "2 h 01 min");
}

}  // namespace
