/*
 * Draws a survey's sounding curves and, under them, coloured sections of apparent resistivity and
 * phase against distance and frequency or period, as one SVG text. survey_picture runs the chain:
 * section_data projects the receivers with profile_line, masks unplotted rows and sorts stations
 * by distance; pseudo_sections turns that into markup; stack_svgs puts it below the curves. Values
 * are stored station by station, with value i * nf + j for station i and frequency j, and the
 * sorting and the drawing must both keep to that layout. An apparent resistivity of 0 marks a
 * missing value throughout. An empty part body means there are no sections to draw.
 */
#include "survey/pseudo_section.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "survey/survey.hpp"
#include "survey/svg_plot.hpp"

namespace csamt::survey {
namespace {

// Pixel lengths to a hundredth of a pixel; the rounding can leave hairline gaps between
// neighbouring cells, which the cell sizes allow for.
std::string px(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Needed for text that comes from outside, such as titles and labels, in element content and in
// quoted attributes alike. Strings that already hold markup, like those from decade_label, must
// not pass through it.
std::string xml_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // XML 1.0 forbids most control characters even when escaped, so they become question
        // marks. The cast matters: where char is signed, bytes of a UTF-8 sequence are negative
        // and would otherwise count as control characters.
        out += (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') ? '?' : c;
    }
  }
  return out;
}

// Only a leading hyphen is changed, so "-3" gets a true minus sign while the sign inside an
// exponent stays as it is.
std::string minus(const std::string& s) { return !s.empty() && s[0] == '-' ? "\u2212" + s.substr(1) : s; }

// Returns markup with the exponent raised by 6 px. The shift is not undone, so anything placed
// after it in the same text element would be raised too.
std::string decade_label(int k) {
  return "10<tspan dy=\"-6\" font-size=\"9\">" + minus(std::to_string(k)) + "</tspan>";
}

// Colour scale from conductive (red) to resistive (blue), as MT sections are
// usually drawn; the same ramp serves the phase, low to high.
std::string colour(double u) {
  // Evenly spaced RGB stops, interpolated linearly. For u = 0.5, p is 4.5, so the result lies
  // halfway between stops 4 and 5: (239, 234, 196), or #efeac4.
  static const double stops[][3] = {{165, 0, 38},    {215, 48, 39},   {244, 109, 67},  {253, 174, 97}, {254, 224, 144},
                                    {224, 243, 248}, {171, 217, 233}, {116, 173, 209}, {69, 117, 180}, {49, 54, 149}};
  // Must equal the number of rows in stops, since it bounds the index below.
  constexpr int n = 10;
  // Values outside the scale take the end colours. NaN passes through the clamp and has no valid
  // conversion to int, so callers test for finite values first.
  u = std::clamp(u, 0.0, 1.0);
  const double p = u * (n - 1);
  // The cap keeps i + 1 inside the table: u = 1 gives p = 9, hence i = 8 and f = 1, which is
  // exactly the last stop.
  const int i = std::min(static_cast<int>(p), n - 2);
  const double f = p - i;
  char buf[16];
  int c[3];
  for (int k = 0; k < 3; ++k) c[k] = static_cast<int>(std::lround(stops[i][k] + f * (stops[i + 1][k] - stops[i][k])));
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c[0], c[1], c[2]);
  return buf;
}

// Layout in pixels. A column must hold the left margin, the panel, the gap, the bar and the bar's
// labels: the first panel starts at x = 98 and ends at 528, its bar ends at 556 and the rotated
// bar title sits at 606, short of the second column at 640.
constexpr double panel_w = 430.0, panel_h = 250.0;
constexpr double left = 78.0, top_title = 70.0, bar_gap = 14.0, bar_w = 14.0, col_w = 620.0, row_h = 340.0;
constexpr const char* no_data = "#d9d9d9";

// Cell edges between stations (halfway) with the end cells as wide as half
// the neighbouring spacing; a single distinct position gets a unit width.
std::vector<double> edges(const std::vector<double>& c) {
  std::vector<double> e(c.size() + 1);
  for (std::size_t i = 1; i < c.size(); ++i) e[i] = 0.5 * (c[i - 1] + c[i]);
  const double first = c.size() > 1 ? c[1] - c[0] : 1.0;
  const double last = c.size() > 1 ? c[c.size() - 1] - c[c.size() - 2] : 1.0;
  // The fallback to 1 covers coincident stations at an end. It keeps the outer edges apart, so the
  // scaling to pixels never divides by zero.
  e[0] = c[0] - 0.5 * (first > 0.0 ? first : 1.0);
  e[c.size()] = c.back() + 0.5 * (last > 0.0 ? last : 1.0);
  return e;
}

// The caller chooses the unit, so that a whole axis shares one: 2500 becomes "2.5" in kilometres
// and "2500" in metres.
std::string distance_text(double m, bool km) {
  char buf[32];
  if (km) {
    std::snprintf(buf, sizeof buf, "%.3g", m / 1000.0);
  } else {
    std::snprintf(buf, sizeof buf, "%.0f", m);
  }
  return minus(buf);
}

}  // namespace

// x and y must have the same length. Positions come back in receiver order, relative to receiver
// 1, and may be unsorted; with fewer than two receivers they are all zero.
ProfileLine profile_line(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = x.size();
  ProfileLine line;
  line.position.assign(n, 0.0);
  if (n < 2) return line;
  double mx = 0.0, my = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    mx += x[i];
    my += y[i];
  }
  // Moments are taken about the mean, because the best-fit line passes through the centroid and
  // not necessarily through receiver 1.
  mx /= static_cast<double>(n);
  my /= static_cast<double>(n);
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = x[i] - mx, dy = y[i] - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  // The direction of largest spread: the principal axis of the second
  // moments, at 0.5 atan2(2 sxy, sxx - syy) from x (x itself for coincident
  // receivers).
  const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
  // The axis has no sign of its own, so the vector may point either way until it is oriented
  // below. For receivers at (0, 0) and (0, 100), sxx - syy is -5000 and sxy is 0, so the angle is
  // 90 degrees and the vector points along y.
  double ux = std::cos(angle), uy = std::sin(angle);
  // Captures ux and uy by reference: once the direction has been flipped, the same lambda yields
  // the final positions.
  const auto along = [&](std::size_t i) { return (x[i] - x[0]) * ux + (y[i] - y[0]) * uy; };
  // Positive from receiver 1 towards the last one (towards the one farthest
  // along when the last projects onto receiver 1).
  double towards = along(n - 1);
  // Happens when a line returns to its start. With receivers at x = 0, -100, 0 the farthest one
  // gives -100, the direction flips, and the positions become 0, 100, 0.
  if (towards == 0.0) {
    for (std::size_t i = 1; i < n; ++i) {
      if (std::fabs(along(i)) > std::fabs(towards)) towards = along(i);
    }
  }
  if (towards < 0.0) {
    ux = -ux;
    uy = -uy;
  }
  for (std::size_t i = 0; i < n; ++i) {
    line.position[i] = along(i);
    // The cross product with the unit vector is the distance from the line, measured from the
    // centroid; its absolute value does not depend on the flip.
    line.off_line = std::max(line.off_line, std::fabs((x[i] - mx) * uy - (y[i] - my) * ux));
  }
  return line;
}

// The quantities in extra come first, followed by Zxy and Zyx. On return each quantity holds
// exactly one value per station and frequency, whatever length it came with.
SectionData section_data(const SurveyResult& res, std::vector<SectionQuantity> extra, bool period_axis,
                         const std::string& title) {
  SectionData d;
  std::vector<double> xs, ys;
  for (const auto& r : res.receivers) {
    xs.push_back(r.x);
    ys.push_back(r.y);
  }
  const ProfileLine line = profile_line(xs, ys);
  const std::vector<double>& position = line.position;
  d.off_line = line.off_line;
  d.freqs = res.freqs;
  d.period_axis = period_axis;
  d.title = title;
  d.quantities = std::move(extra);
  const std::size_t nf = res.freqs.size();
  // Inaccurate rows (and failed ones) are drawn as no value.
  for (SectionQuantity& q : d.quantities) {
    // Here i runs over receiver-frequency pairs, not receivers. Zeroing the resistivity is enough
    // to blank both panels, since the drawing tests it for the phase too.
    for (std::size_t i = 0; i < q.rho.size() && i < res.responses.size(); ++i) {
      if (!res.plotted(i)) q.rho[i] = 0.0;
    }
  }
  for (int e : {static_cast<int>(csamt1d::xy), static_cast<int>(csamt1d::yx)}) {
    SectionQuantity q;
    q.label = e == csamt1d::xy ? "Zxy" : "Zyx (phase \u2212 180\u00b0)";
    for (std::size_t i = 0; i < res.responses.size(); ++i) {
      const auto& r = res.responses[i];
      const auto& s = r.sounding[static_cast<std::size_t>(e)];
      q.rho.push_back(res.plotted(i) ? s.rho_a : 0.0);
      // Over a layered earth Zyx is the negative of Zxy, so taking off 180 degrees puts both on
      // one phase scale. A Zyx phase of -135 becomes -315, and the wrap below brings it to 45.
      double p = e == csamt1d::yx ? s.phase_deg - 180.0 : s.phase_deg;
      if (p <= -180.0) p += 360.0;
      q.phase.push_back(p);
    }
    d.quantities.push_back(std::move(q));
  }
  d.phase_note = "exp(\u2212i\u03c9t)";
  // Stations in the order of their positions (stable: repeated receivers
  // keep their order), each quantity's values moved with them.
  std::vector<std::size_t> order(position.size());
  // order[n] is the receiver that ends up as the n-th station, so the values are gathered through
  // it rather than scattered.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return position[a] < position[b]; });
  for (std::size_t i : order) d.distance.push_back(position[i]);
  for (SectionQuantity& q : d.quantities) {
    SectionQuantity sorted;
    sorted.label = q.label;
    for (std::size_t i : order) {
      for (std::size_t j = 0; j < nf; ++j) {
        // k is the index in the unsorted array. With three frequencies and receiver 2 leftmost,
        // the first sorted row takes values 6, 7 and 8. Indices past the end give 0, which for the
        // resistivity means no value.
        const std::size_t k = i * nf + j;
        sorted.rho.push_back(k < q.rho.size() ? q.rho[k] : 0.0);
        sorted.phase.push_back(k < q.phase.size() ? q.phase[k] : 0.0);
      }
    }
    q = std::move(sorted);
  }
  return d;
}

// Expects distances in ascending order and positive frequencies. One row is drawn per quantity,
// resistivity on the left and phase on the right, with colour scales shared by all rows so that
// they can be compared.
SvgPart pseudo_sections(const SectionData& d) {
  SvgPart part;
  const std::size_t ns = d.distance.size(), nf = d.freqs.size();
  // The default part has an empty body, which survey_picture takes as the sign to return the
  // curves alone.
  if (ns < 2 || nf == 0 || d.quantities.empty()) return part;

  // Vertical axis in log units lv: log10 f (down: decreasing) or log10 T = -log10 f
  // (down: increasing); a decade k of lv is labelled 10^k either way.
  std::vector<double> lv(nf);
  // 100 Hz gives 2 on a frequency axis and -2 on a period axis, where the label 10 to the -2 is
  // its period in seconds.
  for (std::size_t j = 0; j < nf; ++j) lv[j] = d.period_axis ? -std::log10(d.freqs[j]) : std::log10(d.freqs[j]);
  std::vector<std::size_t> order(nf);
  for (std::size_t j = 0; j < nf; ++j) order[j] = j;
  // Top of the panel first: highest frequency (or shortest period).
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return d.period_axis ? lv[a] < lv[b] : lv[a] > lv[b]; });
  // Row k from the top shows frequency order[k]. Only the axis values are sorted here; the
  // quantities keep their original frequency order and are read through order.
  std::vector<double> sorted_lv;
  for (std::size_t j : order) sorted_lv.push_back(lv[j]);
  // Cell edges in log units: halfway between frequencies, the ends half a step out.
  std::vector<double> ye(nf + 1);
  // For 1000, 100 and 10 Hz the sorted values are 3, 2, 1 and the edges, ends included, are 3.5,
  // 2.5, 1.5, 0.5.
  for (std::size_t k = 1; k < nf; ++k) ye[k] = 0.5 * (sorted_lv[k - 1] + sorted_lv[k]);
  const double step = nf > 1 ? std::fabs(sorted_lv[1] - sorted_lv[0]) : 1.0;
  const double step_end = nf > 1 ? std::fabs(sorted_lv[nf - 1] - sorted_lv[nf - 2]) : 1.0;
  // A repeated frequency at either end would give a step of 0; a whole decade stands in, so the
  // axis keeps some height.
  const double s0 = step > 0.0 ? step : 1.0, s1 = step_end > 0.0 ? step_end : 1.0;
  const double dir = d.period_axis ? 1.0 : -1.0;  // sign of lv's change going down
  ye[0] = sorted_lv[0] - dir * 0.5 * s0;
  ye[nf] = sorted_lv[nf - 1] + dir * 0.5 * s1;
  const double y_lo = ye[0], y_hi = ye[nf];  // top and bottom in log units
  // Works for both directions: on a frequency axis numerator and denominator are both negative.
  // With edges from 3.5 to 0.5, a value of 2 falls at half the panel height.
  auto ypos = [&](double v, double top) { return top + (v - y_lo) / (y_hi - y_lo) * panel_h; };

  const std::vector<double> xe = edges(d.distance);
  const double x_lo = xe.front(), x_hi = xe.back();
  // Chosen once from the full span, so all distance labels and the axis title agree on the unit.
  const bool km = d.distance.back() - d.distance.front() >= 2000.0;
  auto xpos = [&](double v, double x0) { return x0 + (v - x_lo) / (x_hi - x_lo) * panel_w; };

  // Colour range of the apparent resistivity: whole decades over every quantity.
  double rmin = std::numeric_limits<double>::infinity(), rmax = 0.0;
  for (const auto& q : d.quantities) {
    for (double v : q.rho) {
      if (v > 0.0 && std::isfinite(v)) {
        rmin = std::min(rmin, v);
        rmax = std::max(rmax, v);
      }
    }
  }
  // Used when nothing can be drawn in colour; the bar then runs from 1 to 10 and the scale still
  // has a non-zero length.
  int rlo = 0, rhi = 1;
  if (rmax > 0.0) {
    // Values from 35 to 800 give decades 1 to 3, a bar from 10 to 1000. If every value is exactly
    // 100, both bounds are 2 and the upper one is raised to 3, as the colour scale divides by
    // their difference.
    rlo = static_cast<int>(std::floor(std::log10(rmin)));
    rhi = static_cast<int>(std::ceil(std::log10(rmax)));
    if (rhi <= rlo) rhi = rlo + 1;
  }

  const double width = 2.0 * col_w + 20.0;
  const double height = top_title + row_h * static_cast<double>(d.quantities.size()) + 10.0;
  std::string s;
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px(width) + "\" height=\"" + px(height) +
       "\" viewBox=\"0 0 " + px(width) + " " + px(height) +
       "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" font-size=\"11\">\n";
  s += "<rect x=\"0\" y=\"0\" width=\"" + px(width) + "\" height=\"" + px(height) + "\" fill=\"white\"/>\n";
  s += "<text x=\"20\" y=\"28\" font-size=\"15\" font-weight=\"bold\">Pseudo-sections: " + xml_escape(d.title) +
       "</text>\n";
  s += "<text x=\"20\" y=\"46\" fill=\"#444\">" + std::to_string(ns) + " stations along the profile, " +
       std::to_string(nf) + " frequencies; apparent resistivity |Z|\u00b2/(\u03c9\u03bc\u2080), phase arg(Z) " +
       xml_escape(d.phase_note) + "; grey: no value or inaccurate</text>\n";
  if (d.off_line >= 0.5) {  // below, the %.0f label reads 0 m
    s += "<text x=\"20\" y=\"60\" fill=\"#444\">Stations placed by their projection on the profile's best-fit "
         "line; the farthest lies " +
         distance_text(d.off_line, d.off_line >= 2000.0) + (d.off_line >= 2000.0 ? " km" : " m") +
         " off it</text>\n";
  }

  // Stations labelled so that labels stay at least 44 px apart.
  const double min_label_gap = 44.0;

  for (std::size_t qi = 0; qi < d.quantities.size(); ++qi) {
    const SectionQuantity& q = d.quantities[qi];
    // Upper edge of the panel frame, leaving 30 px above it for the heading and station ticks: 100
    // for the first row, 440 for the second.
    const double top = top_title + 30.0 + row_h * static_cast<double>(qi);
    for (int panel = 0; panel < 2; ++panel) {
      const bool rho_panel = panel == 0;
      const double x0 = 20.0 + left + col_w * panel;
      s += "<g class=\"pseudo-section\" data-quantity=\"" + xml_escape(q.label) + "\" data-panel=\"" +
           (rho_panel ? "rho" : "phase") + "\" shape-rendering=\"crispEdges\">\n";
      s += "<text x=\"" + px(x0 + panel_w / 2) + "\" y=\"" + px(top - 22) +
           "\" text-anchor=\"middle\" font-weight=\"bold\">" + xml_escape(q.label) + ": " +
           (rho_panel ? "apparent resistivity" : "phase") + "</text>\n";
      // Cells.
      for (std::size_t i = 0; i < ns; ++i) {
        const double xa = xpos(xe[i], x0), xb = xpos(xe[i + 1], x0);
        // Edges coincide only where a station shares its position with both neighbours. Stations
        // at 0, 0, 0, 100 have the edges -0.5, 0, 0, 50, 150, so the second has no width and is
        // skipped while the first and third are drawn.
        if (!(xb > xa)) continue;  // coincident stations: the first one drawn
        for (std::size_t k = 0; k < nf; ++k) {
          const std::size_t j = order[k];
          const std::size_t idx = i * nf + j;
          const double rho = idx < q.rho.size() ? q.rho[idx] : 0.0;
          const double ph = idx < q.phase.size() ? q.phase[idx] : 0.0;
          // Both panels use the same test, so a cell is grey in both or in neither.
          const bool ok = rho > 0.0 && std::isfinite(rho) && std::isfinite(ph);
          std::string fill = no_data;
          if (ok) {
            // Position on the logarithmic scale: with decades 1 to 3, a resistivity of 200 gives
            // (2.30 - 1) / 2 = 0.65.
            fill = rho_panel ? colour((std::log10(rho) - rlo) / (rhi - rlo))
                             : colour((ph - phase_range_lo) / (phase_range_hi - phase_range_lo));
          }
          const double ya = ypos(ye[k], top), yb = ypos(ye[k + 1], top);
          // The extra 0.3 px makes neighbours overlap, closing the gaps that rounded coordinates
          // would leave.
          s += "<rect class=\"cell\" x=\"" + px(xa) + "\" y=\"" + px(ya) + "\" width=\"" + px(xb - xa + 0.3) +
               "\" height=\"" + px(yb - ya + 0.3) + "\" fill=\"" + fill + "\"/>\n";
        }
      }
      // Drawn after the cells, so that they do not cover the frame.
      s += "<rect x=\"" + px(x0) + "\" y=\"" + px(top) + "\" width=\"" + px(panel_w) + "\" height=\"" + px(panel_h) +
           "\" fill=\"none\" stroke=\"black\"/>\n";
      // Station ticks along the top, distance labels under the panel.
      double last_label = -1e300;
      for (std::size_t i = 0; i < ns; ++i) {
        const double x = xpos(d.distance[i], x0);
        s += "<line class=\"station\" x1=\"" + px(x) + "\" y1=\"" + px(top - 6) + "\" x2=\"" + px(x) + "\" y2=\"" +
             px(top) + "\" stroke=\"black\"/>\n";
        // Labels are thinned from left to right against the last one drawn, not the last station:
        // at 0, 30 and 50 px the first and third are labelled. Every station keeps its tick above
        // the panel.
        if (x - last_label >= min_label_gap || i == 0) {
          s += "<text class=\"station-label\" x=\"" + px(x) + "\" y=\"" + px(top + panel_h + 16) +
               "\" text-anchor=\"middle\">" + distance_text(d.distance[i], km) + "</text>\n";
          s += "<line x1=\"" + px(x) + "\" y1=\"" + px(top + panel_h) + "\" x2=\"" + px(x) + "\" y2=\"" +
               px(top + panel_h + 4) + "\" stroke=\"black\"/>\n";
          last_label = x;
        }
      }
      s += "<text class=\"axis-label\" x=\"" + px(x0 + panel_w / 2) + "\" y=\"" + px(top + panel_h + 34) +
           "\" text-anchor=\"middle\">Distance along the profile (" + (km ? "km" : "m") + ") from receiver 1</text>\n";
      // Vertical axis: decades.
      const double dlo = std::min(y_lo, y_hi), dhi = std::max(y_lo, y_hi);
      // The tolerance keeps a decade that rounding puts just outside the edge. Edges 3.5 and 0.5
      // give ticks at 1, 2 and 3; a band that contains no whole decade gets none.
      for (int k = static_cast<int>(std::ceil(dlo - 1e-9)); k <= static_cast<int>(std::floor(dhi + 1e-9)); ++k) {
        const double y = ypos(static_cast<double>(k), top);
        s += "<line x1=\"" + px(x0 - 5) + "\" y1=\"" + px(y) + "\" x2=\"" + px(x0) + "\" y2=\"" + px(y) +
             "\" stroke=\"black\"/>\n";
        s += "<text x=\"" + px(x0 - 8) + "\" y=\"" + px(y + 4) + "\" text-anchor=\"end\">" + decade_label(k) +
             "</text>\n";
      }
      {
        const double x = x0 - 50.0, y = top + panel_h / 2;
        s += "<text class=\"axis-label\" x=\"" + px(x) + "\" y=\"" + px(y) +
             "\" text-anchor=\"middle\" transform=\"rotate(-90 " + px(x) + " " + px(y) + ")\">" +
             (d.period_axis ? "Period (s)" : "Frequency (Hz)") + "</text>\n";
      }
      // Colour bar.
      const double bx = x0 + panel_w + bar_gap;
      const int steps = 64;
      s += "<g class=\"colour-bar\">\n";
      for (int k = 0; k < steps; ++k) {
        // Each strip takes the colour at its middle. Strip 0 is at the bottom, and y is the
        // strip's upper edge, hence k + 1 in the line below.
        const double u = (k + 0.5) / steps;
        const double y = top + panel_h * (1.0 - static_cast<double>(k + 1) / steps);
        s += "<rect x=\"" + px(bx) + "\" y=\"" + px(y) + "\" width=\"" + px(bar_w) + "\" height=\"" +
             px(panel_h / steps + 0.3) + "\" fill=\"" + colour(u) + "\"/>\n";
      }
      s += "<rect x=\"" + px(bx) + "\" y=\"" + px(top) + "\" width=\"" + px(bar_w) + "\" height=\"" + px(panel_h) +
           "\" fill=\"none\" stroke=\"black\"/>\n";
      if (rho_panel) {
        for (int k = rlo; k <= rhi; ++k) {
          // The same mapping as the cells' colours, with the lowest decade at the bottom; the two
          // must change together.
          const double y = top + panel_h * (1.0 - static_cast<double>(k - rlo) / (rhi - rlo));
          s += "<line x1=\"" + px(bx + bar_w) + "\" y1=\"" + px(y) + "\" x2=\"" + px(bx + bar_w + 4) + "\" y2=\"" +
               px(y) + "\" stroke=\"black\"/>\n";
          s += "<text x=\"" + px(bx + bar_w + 6) + "\" y=\"" + px(y + 4) + "\">" + decade_label(k) + "</text>\n";
        }
      } else {
        // The small margin lets the top tick through if the repeated additions drift just above
        // the limit.
        for (double v = phase_range_lo; v <= phase_range_hi + 1e-9; v += 15.0) {
          const double y = top + panel_h * (1.0 - (v - phase_range_lo) / (phase_range_hi - phase_range_lo));
          char lab[16];
          std::snprintf(lab, sizeof lab, "%.0f", v);
          s += "<line x1=\"" + px(bx + bar_w) + "\" y1=\"" + px(y) + "\" x2=\"" + px(bx + bar_w + 4) + "\" y2=\"" +
               px(y) + "\" stroke=\"black\"/>\n";
          s += "<text x=\"" + px(bx + bar_w + 6) + "\" y=\"" + px(y + 4) + "\">" + minus(lab) + "</text>\n";
        }
      }
      {
        const double x = bx + bar_w + 50.0, y = top + panel_h / 2;
        s += "<text class=\"bar-label\" x=\"" + px(x) + "\" y=\"" + px(y) +
             "\" text-anchor=\"middle\" transform=\"rotate(-90 " + px(x) + " " + px(y) + ")\">" +
             (rho_panel ? "Apparent resistivity (\u03a9\u00b7m)" : "Phase (\u00b0)") + "</text>\n";
      }
      s += "</g>\n</g>\n";
    }
  }
  s += "</svg>\n";
  // The body has no XML declaration, so it can be nested in another document as it stands.
  part.body = s;
  part.width = width;
  part.height = height;
  return part;
}

// Expects a document with a root svg element; without one, substr throws std::out_of_range.
SvgPart svg_part(const std::string& doc) {
  SvgPart p;
  std::string body = doc;
  // A declaration is allowed only at the very start of a document, so it must go before nesting.
  // If it is never closed, the text is kept whole.
  if (body.rfind("<?xml", 0) == 0) {
    const auto e = body.find("?>");
    body = body.substr(e == std::string::npos ? 0 : e + 2);
    while (!body.empty() && (body[0] == '\n' || body[0] == '\r')) body.erase(0, 1);
  }
  p.body = body;
  const auto root = body.find("<svg");
  const auto end = body.find('>', root);
  // The search is confined to the root's opening tag, so sizes of inner elements cannot be picked
  // up.
  const std::string tag = body.substr(root, end - root);
  auto attr = [&](const char* name) {
    // The leading space stops "width" from matching the end of a longer name such as stroke-width.
    const std::string key = std::string(" ") + name + "=\"";
    const auto at = tag.find(key);
    if (at == std::string::npos) return 0.0;
    // strtod stops at the closing quote or at a unit, so "620px" reads as 620. An absent attribute
    // counts as 0.
    return std::strtod(tag.c_str() + at + key.size(), nullptr);
  };
  p.width = attr("width");
  p.height = attr("height");
  return p;
}

// Empty documents are skipped. The result is as wide as the widest part and as tall as all of them
// together: parts 500 and 760 high start at 0 and 500 in a picture 1260 high.
std::string stack_svgs(const std::vector<std::string>& docs, const std::string& title) {
  std::vector<SvgPart> parts;
  double width = 0.0, height = 0.0;
  for (const auto& d : docs) {
    if (d.empty()) continue;
    parts.push_back(svg_part(d));
    width = std::max(width, parts.back().width);
    height += parts.back().height;
  }
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px(width) + "\" height=\"" + px(height) +
       "\" viewBox=\"0 0 " + px(width) + " " + px(height) + "\">\n";
  s += "<title>csamt1d-survey: " + xml_escape(title) + "</title>\n";
  s += "<rect x=\"0\" y=\"0\" width=\"" + px(width) + "\" height=\"" + px(height) + "\" fill=\"white\"/>\n";
  double y = 0.0;
  for (const auto& p : parts) {
    // A nested <svg> is placed by its x and y attributes.
    std::string body = p.body;
    // Relies on the first svg tag being the root, and on that root having no x or y yet, since a
    // repeated attribute is not well-formed XML.
    body.replace(body.find("<svg"), 4, "<svg x=\"0\" y=\"" + px(y) + "\"");
    s += body;
    y += p.height;
  }
  s += "</svg>\n";
  return s;
}

std::string survey_picture(const SurveyResult& result, std::vector<SectionQuantity> scalars, bool period_axis,
                           const std::string& title) {
  const std::string curves = svg_plot(result, title);
  const SvgPart sections = pseudo_sections(section_data(result, std::move(scalars), period_axis, title));
  // With fewer than two receivers or no frequencies, the curves' document is returned unchanged,
  // without a wrapper.
  if (sections.body.empty()) return curves;
  return stack_svgs({curves, sections.body}, title);
}

}  // namespace csamt::survey
