/*
 * Draws sounding curves as one SVG text: a column per chosen receiver, with apparent resistivity
 * above and phase below, over logarithmic frequency. svg_plot first picks the receivers and
 * elements to draw, then settles the axes from their values, and only then writes markup, because
 * the columns share the same axes and the legend needs to know which elements occur. Curves and
 * their drawn phases sit in two vectors with the same index, the phases in ascending frequency
 * order. Rows that failed or are inaccurate neither stretch the resistivity and phase axes nor
 * appear as points; they leave gaps in the curves.
 */
#include "survey/svg_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "common/terminal_text.hpp"
#include "survey/csv.hpp"
#include "survey/evaluation_status.hpp"
#include "survey/survey.hpp"

namespace csamt::survey {
namespace {

using csamt1d::Element;

// The element also serves as an index, into the soundings of a response and into element_used, so
// its values must stay within 0 to 3.
struct Style {
  Element element;
  const char* name;   // "xy"
  const char* label;  // "Zxy"
  const char* colour;
  const char* dash;  // "" for a solid line
};

// The order is that of the legend and of drawing, so the dashed diagonal curves are painted over
// the solid off-diagonal ones.
constexpr Style styles[] = {
    {csamt1d::xy, "xy", "Zxy", "#1f77b4", ""},
    {csamt1d::yx, "yx", "Zyx", "#d62728", ""},
    {csamt1d::xx, "xx", "Zxx", "#2ca02c", "6 3"},
    {csamt1d::yy, "yy", "Zyy", "#9467bd", "6 3"},
};

// Layout in pixels.
constexpr double column_width = 380.0;
constexpr double margin_left = 20.0;
constexpr double plot_left = 72.0;  // within a column
constexpr double plot_width = 285.0;
constexpr double rho_top = 112.0;
constexpr double rho_height = 240.0;
// 112 + 240 + 62 = 414. The 62 pixels hold the tick labels (baseline 19 below the panel) and the
// axis title (36 below) of the upper panel.
constexpr double phase_top = rho_top + rho_height + 62.0;
constexpr double phase_height = 150.0;
constexpr double min_picture_width = 600.0;
// 414 + 150 + 52 = 616, the last 52 pixels for the labels under the phase panel.
constexpr double picture_height = phase_top + phase_height + 52.0;
// Diagonal apparent resistivities more than this factor below the smallest
// off-diagonal one are cut off.
constexpr double diagonal_depth = 1e-3;
// Markers at every frequency up to this many frequencies.
constexpr std::size_t max_marked_frequencies = 60;

std::string px(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Adds a point to path data: a line to it when `joined`, else a move.
void append_point(std::string& d, bool joined, double x, double y) {
  // Two points, the second joined, give "M10.00,20.00 L30.00,40.00"; a further M starts a new
  // piece within the same path.
  if (!d.empty()) d += ' ';
  d += joined ? 'L' : 'M';
  d += px(x);
  d += ',';
  d += px(y);
}

// Looks at each input character once, so the ampersand of an entity just written is not escaped
// again. Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole; the cast to
// unsigned char is needed because such bytes may be negative as plain char and would count as
// control characters.
std::string xml_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters are not allowed in XML 1.0 text.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
          out += '?';
        } else {
          out += c;
        }
    }
  }
  return out;
}

// "10" with the exponent raised; U+2212 for the minus sign.
std::string decade_label(int k) {
  // The sign is split off because to_string would write an ASCII hyphen. The result is markup and
  // must not go through xml_escape, which would show the tspan as text.
  std::string e = k < 0 ? "\u2212" : "";
  e += std::to_string(k < 0 ? -k : k);
  return "10<tspan dy=\"-6\" font-size=\"9\">" + e + "</tspan>";
}

// Needs v > 0 and hi > lo. With decades 0 to 3 over 240 pixels, the value 10 lies 80 pixels from
// start. Positions grow with the value, so vertical uses subtract them from the bottom of the
// panel.
struct LogAxis {
  int lo = 0, hi = 1;  // decades
  double pos(double v, double start, double length) const {
    return start + (std::log10(v) - lo) / (hi - lo) * length;
  }
};

struct LinAxis {
  double lo = -180.0, hi = 180.0, step = 45.0;
  double pos(double v, double start, double length) const { return start + (v - lo) / (hi - lo) * length; }
};

double modulus(const csamt1d::cplx& z) { return std::hypot(z.real(), z.imag()); }

// Returns a reference into t, which must outlive its use.
const csamt1d::cplx& element_of(const csamt1d::Tensor& t, int e) {
  switch (e) {
    case csamt1d::xx: return t.zxx;
    case csamt1d::xy: return t.zxy;
    case csamt1d::yx: return t.zyx;
    default: return t.zyy;
  }
}

double element_error(const csamt1d::TensorErrors& e, int element) {
  switch (element) {
    case csamt1d::xx: return e.zxx;
    case csamt1d::xy: return e.zxy;
    case csamt1d::yx: return e.zyx;
    default: return e.zyy;
  }
}

// Frequencies in ascending order, as indices into result.freqs.
std::vector<std::size_t> ascending(const std::vector<double>& f) {
  std::vector<std::size_t> idx(f.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  // Stable, so equal frequencies keep the order in which they were given.
  std::stable_sort(idx.begin(), idx.end(), [&f](std::size_t a, std::size_t b) { return f[a] < f[b]; });
  return idx;
}

// Seven significant digits: enough to tell receivers apart in a label.
std::string short_number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

bool is_diagonal(int e) { return e == csamt1d::xx || e == csamt1d::yy; }

// The phase as drawn: Zyx turned by half a turn into the quadrant of Zxy (a
// one-dimensional earth has both near -45 degrees then), every phase in
// (-180, 180].
double drawn_phase(double phase_deg, int e) {
  // A Zyx phase of 135 becomes -45; one of -100 becomes -280 and then 80. A single correction by
  // 360 is enough for phases within -180 to 180.
  double v = e == csamt1d::yx ? phase_deg - 180.0 : phase_deg;
  if (v <= -180.0) v += 360.0;
  if (v > 180.0) v -= 360.0;
  return v;
}

// The style points into the constant table above, so copies of a Curve stay valid.
struct Curve {
  std::size_t receiver;
  const Style* style;
};

}  // namespace

std::vector<std::size_t> plotted_receivers(std::size_t count) {
  std::vector<std::size_t> idx;
  if (count <= max_plotted_receivers) {
    for (std::size_t i = 0; i < count; ++i) idx.push_back(i);
    return idx;
  }
  const std::size_t m = max_plotted_receivers;
  // Spreads m indices evenly from the first receiver to the last; adding (m - 1) / 2 rounds to the
  // nearest index. If m were 5, 11 receivers would give 0, 3, 5, 8 and 10. As count exceeds m, the
  // step is above 1 and no index repeats. Needs m of at least 2.
  for (std::size_t k = 0; k < m; ++k) idx.push_back((k * (count - 1) + (m - 1) / 2) / (m - 1));
  return idx;
}

bool diagonal_shown(const SurveyResult& result, std::size_t r, int element) {
  for (std::size_t j = 0; j < result.freqs.size(); ++j) {
    const auto& t = result.at(r, j).tensor;
    const double off = std::max(modulus(t.zxy), modulus(t.zyx));
    // One frequency above 1 % of the larger off-diagonal modulus is enough to show the element.
    // Since apparent resistivity goes with the square of |Z|, that is a factor of 1e-4 there. The
    // strict comparison keeps a row of zeros from counting.
    if (modulus(element_of(t, element)) > 0.01 * off) return true;
  }
  return false;
}

std::string svg_plot(const SurveyResult& res, const std::string& raw_title) {
  // The file declares UTF-8: bytes that are not valid UTF-8 (a file name in
  // another encoding) and control characters are shown as \xNN escapes.
  const std::string title = shown_path(raw_title);
  const auto shown = plotted_receivers(res.receivers.size());
  const auto order = ascending(res.freqs);
  const std::size_t nf = order.size();

  // Curves to draw, column by column.
  std::vector<Curve> curves;
  bool element_used[4] = {false, false, false, false};
  for (std::size_t r : shown) {
    for (const Style& s : styles) {
      // Decided per receiver, so one column may show a diagonal element that another leaves out.
      if (is_diagonal(s.element) && !diagonal_shown(res, r, s.element)) continue;
      curves.push_back({r, &s});
      element_used[s.element] = true;
    }
  }

  // Frequency axis: whole decades around the frequencies.
  LogAxis fx;
  if (nf > 0) {
    // The frequencies must be positive. 3 to 3000 Hz gives the decades 0 to 4.
    fx.lo = static_cast<int>(std::floor(std::log10(res.freqs[order.front()])));
    fx.hi = static_cast<int>(std::ceil(std::log10(res.freqs[order.back()])));
    // A single frequency of 10 Hz has floor and ceiling both 1; without the extra decade
    // LogAxis::pos would divide by zero.
    if (fx.hi <= fx.lo) fx.hi = fx.lo + 1;
  }

  // Apparent-resistivity axis, shared by all columns: whole decades around
  // every off-diagonal value; diagonal values far below them are cut off.
  double off_min = std::numeric_limits<double>::infinity(), off_max = 0.0;
  double diag_min = off_min, diag_max = 0.0;
  for (const Curve& c : curves) {
    const bool diag = is_diagonal(c.style->element);
    for (std::size_t j = 0; j < nf; ++j) {
      if (!res.plotted(c.receiver * nf + j)) continue;
      const double v = res.at(c.receiver, j).sounding[static_cast<std::size_t>(c.style->element)].rho_a;
      // Written as !(v > 0) so that a NaN is skipped as well; the logarithms below need positive
      // values.
      if (!(v > 0.0) || !std::isfinite(v)) continue;
      (diag ? diag_min : off_min) = std::min(diag ? diag_min : off_min, v);
      (diag ? diag_max : off_max) = std::max(diag ? diag_max : off_max, v);
    }
  }
  LogAxis ry;
  // With no usable off-diagonal value the axis keeps its default decades and is only widened
  // below.
  if (off_max > 0.0) {
    double lo = off_min;
    // Diagonal values may pull the axis down by at most diagonal_depth: with off_min 100, a
    // diag_min of 50 gives 50, but one of 0.001 gives 0.1.
    if (diag_max > 0.0) lo = std::min(lo, std::max(diag_min, off_min * diagonal_depth));
    ry.lo = static_cast<int>(std::floor(std::log10(lo)));
    ry.hi = static_cast<int>(std::ceil(std::log10(std::max(off_max, diag_max))));
  }
  // At least two decades, widened alternately upwards and downwards.
  for (int k = 0; ry.hi - ry.lo < 2; ++k) {
    // If all values are exactly 100, both ends start at 2; the first step gives 2 to 3 and the
    // second 1 to 3.
    if (k % 2 == 0) {
      ++ry.hi;
    } else {
      --ry.lo;
    }
  }
  // The resistivity at the bottom of the axis. Points below it are dropped from both panels, and
  // so do not count for the phase axis either.
  const double rho_cut = std::pow(10.0, ry.lo);

  // Phase axis: multiples of 45 degrees around the drawn phases, within
  // -180..180.
  std::vector<std::vector<double>> phases;
  // Starts as an empty range, infinity to minus infinity; if no point counts, pmin <= pmax stays
  // false and the axis keeps -180 to 180.
  double pmin = std::numeric_limits<double>::infinity(), pmax = -pmin;
  for (const Curve& c : curves) {
    phases.emplace_back();
    for (std::size_t k = 0; k < nf; ++k) {
      const csamt1d::Sounding& snd = res.at(c.receiver, order[k]).sounding[static_cast<std::size_t>(c.style->element)];
      const double v = drawn_phase(snd.phase_deg, c.style->element);
      // Stored even for points that are not drawn, so that index k means the same frequency here
      // and in the drawing loop.
      phases.back().push_back(v);
      if (res.plotted(c.receiver * nf + order[k]) && snd.rho_a >= rho_cut && std::isfinite(snd.rho_a)) {
        pmin = std::min(pmin, v);
        pmax = std::max(pmax, v);
      }
    }
  }
  LinAxis py;
  if (pmin <= pmax) {
    py.lo = std::max(-180.0, std::floor(pmin / 45.0) * 45.0);
    py.hi = std::min(180.0, std::ceil(pmax / 45.0) * 45.0);
    // Keeps the axis at least 90 degrees long. Phases from -44 to -10 give -45 to 0 at first, then
    // -90 to 0; when the lower end is already at -180, the upper end moves instead.
    if (py.hi - py.lo < 90.0) {
      if (py.lo > -180.0) py.lo -= 45.0;
      if (py.hi - py.lo < 90.0) py.hi += 45.0;
    }
  }

  // Wide enough for the title lines and the legend; narrower sets of columns
  // are centred.
  const double columns_width = column_width * static_cast<double>(std::max<std::size_t>(1, shown.size()));
  // One column needs 40 + 380 = 420 pixels, so the minimum of 600 applies and the column starts at
  // 110; two columns need 800 and start at 20.
  const double width = std::max(2.0 * margin_left + columns_width, min_picture_width);
  const double columns_left = (width - columns_width) / 2.0;
  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px(width) + "\" height=\"" + px(picture_height) +
       "\" viewBox=\"0 0 " + px(width) + " " + px(picture_height) +
       "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" font-size=\"11\">\n";
  s += "<title>csamt1d-survey: " + xml_escape(title) + "</title>\n";
  s += "<defs>\n";
  for (const Style& st : styles) {
    // A marker has its own fill and does not take the colour of the line it sits on, hence one for
    // each style. Units of user space keep the dots the same size whatever the stroke width.
    s += "<marker id=\"dot-" + std::string(st.name) +
         "\" viewBox=\"0 0 6 6\" refX=\"3\" refY=\"3\" markerWidth=\"6\" markerHeight=\"6\" "
         "markerUnits=\"userSpaceOnUse\"><circle cx=\"3\" cy=\"3\" r=\"2.4\" fill=\"" +
         st.colour + "\"/></marker>\n";
  }
  s += "</defs>\n";
  s += "<rect x=\"0\" y=\"0\" width=\"" + px(width) + "\" height=\"" + px(picture_height) + "\" fill=\"white\"/>\n";

  // Title, conventions and legend.
  s += "<text x=\"" + px(margin_left) + "\" y=\"24\" font-size=\"15\" font-weight=\"bold\">Sounding curves: " +
       xml_escape(title) + "</text>\n";
  s += "<text x=\"" + px(margin_left) +
       "\" y=\"42\" fill=\"#444\">Apparent resistivity |Z|\u00b2/(\u03c9\u03bc\u2080), phase arg(Z), "
       "time factor exp(\u2212i\u03c9t)</text>\n";
  std::string sub = res.sources_text.empty() ? "x- and y-directed dipoles at the origin" : res.sources_text;
  if (shown.size() < res.receivers.size()) {
    sub += "; receivers";
    // The chosen indices are listed counting from 1, as in the column headings.
    for (std::size_t k = 0; k < shown.size(); ++k) sub += (k ? ", " : " ") + std::to_string(shown[k] + 1);
    sub += " of " + std::to_string(res.receivers.size());
  }
  sub += "; bars: estimated integration error";
  std::size_t left_out = 0;
  for (std::size_t r : shown) {
    // Counts rows, a receiver at a frequency, and not the points of single curves. Failed rows are
    // not included, since they have no numbers to leave out.
    for (std::size_t j = 0; j < nf; ++j) left_out += res.ok(r * nf + j) && !res.plotted(r * nf + j);
  }
  if (left_out > 0) {
    sub += "; " + std::to_string(left_out) + " inaccurate points left out (estimated error above " +
           number_text(inaccurate_threshold) + ")";
  }
  s += "<text x=\"" + px(margin_left) + "\" y=\"57\" fill=\"#444\">" + xml_escape(sub) + "</text>\n";
  {
    double lx = margin_left;
    s += "<g class=\"legend\">\n";
    for (const Style& st : styles) {
      if (!element_used[st.element]) continue;
      // The label tells the reader that drawn_phase has turned this element; the wider step below
      // makes room for the longer text.
      const std::string label =
          st.element == csamt1d::yx ? std::string(st.label) + " (phase \u2212 180\u00b0)" : std::string(st.label);
      s += "<line x1=\"" + px(lx) + "\" y1=\"75\" x2=\"" + px(lx + 28) + "\" y2=\"75\" stroke=\"" + st.colour +
           "\" stroke-width=\"2\"" + (*st.dash ? std::string(" stroke-dasharray=\"") + st.dash + "\"" : "") +
           "/>\n";
      s += "<text x=\"" + px(lx + 34) + "\" y=\"79\">" + label + "</text>\n";
      lx += st.element == csamt1d::yx ? 160.0 : 80.0;
    }
    s += "</g>\n";
  }

  // Decade grid and labels of one log-frequency axis under a panel.
  auto frequency_axis = [&](double x0, double top, double height, bool label) {
    std::string g;
    const double bottom = top + height;
    for (int k = fx.lo; k <= fx.hi; ++k) {
      const double x = x0 + (k - fx.lo) * plot_width / (fx.hi - fx.lo);
      g += "<line x1=\"" + px(x) + "\" y1=\"" + px(top) + "\" x2=\"" + px(x) + "\" y2=\"" + px(bottom) +
           "\" stroke=\"#ddd\"/>\n";
      g += "<line x1=\"" + px(x) + "\" y1=\"" + px(bottom) + "\" x2=\"" + px(x) + "\" y2=\"" + px(bottom + 5) +
           "\" stroke=\"black\"/>\n";
      // Above 8 decades only every second one is labelled, which keeps the texts apart; grid lines
      // and ticks remain for all.
      const bool every = fx.hi - fx.lo <= 8 || (k - fx.lo) % 2 == 0;
      if (every) {
        g += "<text x=\"" + px(x) + "\" y=\"" + px(bottom + 19) + "\" text-anchor=\"middle\">" + decade_label(k) +
             "</text>\n";
      }
      // Small ticks at 2 to 9 times each decade, none past the last one. With 3 decades a decade
      // is 95 pixels wide and the tick for 2 stands 28.60 pixels into it.
      if (k < fx.hi && fx.hi - fx.lo <= 10) {
        for (int m = 2; m <= 9; ++m) {
          const double xm = x + std::log10(static_cast<double>(m)) * plot_width / (fx.hi - fx.lo);
          g += "<line x1=\"" + px(xm) + "\" y1=\"" + px(bottom) + "\" x2=\"" + px(xm) + "\" y2=\"" +
               px(bottom + 3) + "\" stroke=\"black\"/>\n";
        }
      }
    }
    if (label) {
      g += "<text class=\"axis-label\" x=\"" + px(x0 + plot_width / 2) + "\" y=\"" + px(bottom + 36) +
           "\" text-anchor=\"middle\">Frequency (Hz)</text>\n";
    }
    return g;
  };
  auto frame = [&](double x0, double top, double height) {
    return "<rect x=\"" + px(x0) + "\" y=\"" + px(top) + "\" width=\"" + px(plot_width) + "\" height=\"" +
           px(height) + "\" fill=\"none\" stroke=\"black\"/>\n";
  };
  auto y_label = [&](double x0, double top, double height, const std::string& text) {
    const double x = x0 - 50.0;
    const double y = top + height / 2;
    // The rotation names the text's own anchor as its centre; without it the text would turn about
    // the origin of the picture.
    return "<text class=\"axis-label\" x=\"" + px(x) + "\" y=\"" + px(y) + "\" text-anchor=\"middle\" transform=\"rotate(-90 " +
           px(x) + " " + px(y) + ")\">" + text + "</text>\n";
  };

  for (std::size_t col = 0; col < shown.size(); ++col) {
    const std::size_t r = shown[col];
    // col is the place in the picture and r the index in the survey; they differ once receivers
    // are left out. A single column has its panels start at 110 + 72 = 182.
    const double x0 = columns_left + column_width * static_cast<double>(col) + plot_left;
    s += "<g class=\"receiver\" data-receiver=\"" + std::to_string(r + 1) + "\">\n";
    const auto& rcv = res.receivers[r];
    s += "<text x=\"" + px(x0 + plot_width / 2) + "\" y=\"" + px(rho_top - 12) +
         "\" text-anchor=\"middle\" font-weight=\"bold\">receiver " + std::to_string(r + 1) + " at (" +
         short_number(rcv.x) + ", " + short_number(rcv.y) + ") m</text>\n";

    // Apparent resistivity panel.
    for (int k = ry.lo; k <= ry.hi; ++k) {
      // SVG's y grows downwards, so the lowest decade lies at the bottom edge and higher ones are
      // subtracted from it.
      const double y = rho_top + rho_height - (k - ry.lo) * rho_height / (ry.hi - ry.lo);
      s += "<line x1=\"" + px(x0) + "\" y1=\"" + px(y) + "\" x2=\"" + px(x0 + plot_width) + "\" y2=\"" + px(y) +
           "\" stroke=\"#ddd\"/>\n";
      s += "<line x1=\"" + px(x0 - 5) + "\" y1=\"" + px(y) + "\" x2=\"" + px(x0) + "\" y2=\"" + px(y) +
           "\" stroke=\"black\"/>\n";
      if (ry.hi - ry.lo <= 8 || (k - ry.lo) % 2 == 0) {
        s += "<text x=\"" + px(x0 - 8) + "\" y=\"" + px(y + 4) + "\" text-anchor=\"end\">" + decade_label(k) +
             "</text>\n";
      }
    }
    s += frequency_axis(x0, rho_top, rho_height, true);
    s += frame(x0, rho_top, rho_height);
    s += y_label(x0, rho_top, rho_height, "Apparent resistivity (\u03a9\u00b7m)");

    // Phase panel.
    for (double v = py.lo; v <= py.hi + 1e-9; v += py.step) {
      const double y = phase_top + phase_height - py.pos(v, 0.0, phase_height);
      s += "<line x1=\"" + px(x0) + "\" y1=\"" + px(y) + "\" x2=\"" + px(x0 + plot_width) + "\" y2=\"" + px(y) +
           "\" stroke=\"#ddd\"/>\n";
      s += "<line x1=\"" + px(x0 - 5) + "\" y1=\"" + px(y) + "\" x2=\"" + px(x0) + "\" y2=\"" + px(y) +
           "\" stroke=\"black\"/>\n";
      char lab[32];
      std::snprintf(lab, sizeof lab, "%.0f", v);
      std::string text;
      // Negative labels get U+2212 in place of the hyphen. A value that prints as "-0" loses its
      // sign and is shown as 0.
      if (lab[0] == '-' && std::strcmp(lab, "-0") != 0) {
        text = "\u2212";
        text += lab + 1;
      } else {
        text = lab[0] == '-' ? lab + 1 : lab;
      }
      s += "<text x=\"" + px(x0 - 8) + "\" y=\"" + px(y + 4) + "\" text-anchor=\"end\">" + text + "</text>\n";
    }
    s += frequency_axis(x0, phase_top, phase_height, true);
    s += frame(x0, phase_top, phase_height);
    s += y_label(x0, phase_top, phase_height, "Phase (\u00b0)");

    // Curves of this receiver: a path per element and panel, broken where a
    // value is off the axis.
    for (std::size_t c = 0; c < curves.size(); ++c) {
      // The loop runs over all curves, not a list per receiver, because c must also index phases.
      if (curves[c].receiver != r) continue;
      const Style& st = *curves[c].style;
      // Start, mid and end markers together put a dot on each vertex, including points that stand
      // alone between gaps. They are left out when there are too many frequencies for separate
      // dots.
      const std::string attrs = "fill=\"none\" stroke=\"" + std::string(st.colour) + "\" stroke-width=\"1.8\"" +
                                (*st.dash ? std::string(" stroke-dasharray=\"") + st.dash + "\"" : "") +
                                (nf <= max_marked_frequencies
                                     ? std::string(" marker-start=\"url(#dot-") + st.name +
                                           ")\" marker-mid=\"url(#dot-" + st.name + ")\" marker-end=\"url(#dot-" +
                                           st.name + ")\""
                                     : std::string());
      // One pass over the frequencies draws both panels.  The phase is drawn
      // where the apparent resistivity is on its axis (below it the element is
      // too small for its phase to mean anything); a step of more than half a
      // turn is a wrap through +-180 and lifts the pen too.
      // Error bars from the element's estimate e = err_z / |Z|: rho_a
      // (1 -+ e)^2 (rho_a ~ |Z|^2), the phase -+ asin(min(e, 1)), each
      // clipped to its panel; none where there is no estimate (grid).
      std::string bars_rho;
      std::string bars_phase;
      std::string d_rho;
      std::string d_phase;
      bool pen = false;
      for (std::size_t k = 0; k < nf; ++k) {
        const double f = res.freqs[order[k]];
        const csamt1d::Response& resp = res.at(r, order[k]);
        const double v = resp.sounding[static_cast<std::size_t>(st.element)].rho_a;
        // !(v >= rho_cut) is true for a NaN as well. Lifting the pen leaves a gap here instead of
        // a line across the missing point.
        if (!res.plotted(r * nf + order[k]) || !(v >= rho_cut) || !std::isfinite(v)) {
          pen = false;
          continue;
        }
        const double x = fx.pos(f, x0, plot_width);
        const double yr = rho_top + rho_height - ry.pos(v, 0.0, rho_height);
        const double yp = phase_top + phase_height - py.pos(phases[c][k], 0.0, phase_height);
        append_point(d_rho, pen, x, yr);
        // A raised pen is tested first, so k - 1 is read only when the previous point exists and
        // was drawn. A step from 170 to -170 is 340 degrees, which breaks the phase curve while
        // the resistivity curve goes on.
        const bool joined = pen && std::fabs(phases[c][k] - phases[c][k - 1]) <= 180.0;
        append_point(d_phase, joined, x, yp);
        pen = true;
        const double z = modulus(element_of(resp.tensor, st.element));
        const double dz = element_error(resp.tensor_errors, st.element);
        // Skips only the error bar: the point is already in both paths and the pen stays down.
        if (!std::isfinite(dz) || !(z > 0.0)) continue;
        const double e = dz / z;
        const double rho_hi = v * (1.0 + e) * (1.0 + e);
        // With v = 100 and e = 0.1 the bar runs from 81 to 121. From e = 1 on the lower end is 0,
        // whose logarithm is never taken because the bar then ends at the panel's bottom edge.
        const double rho_lo = e < 1.0 ? v * (1.0 - e) * (1.0 - e) : 0.0;
        const double top_y = rho_top, bottom_y = rho_top + rho_height;
        const double y_hi = std::max(top_y, rho_top + rho_height - ry.pos(rho_hi, 0.0, rho_height));
        const double y_lo = rho_lo > rho_cut ? rho_top + rho_height - ry.pos(rho_lo, 0.0, rho_height) : bottom_y;
        append_point(bars_rho, false, x, y_lo);
        append_point(bars_rho, true, x, y_hi);
        // e = 0.1 gives 5.74 degrees either way. An error as large as the value itself gives 90,
        // and the min keeps asin within its domain beyond that.
        const double dphi = std::asin(std::min(e, 1.0)) * 180.0 / csamt1d::pi;
        // Pixels per degree: on a 90-degree axis 150 / 90 = 1.67, so 5.74 degrees are about 9.6
        // pixels.
        const double per_degree = phase_height / (py.hi - py.lo);
        append_point(bars_phase, false, x, std::min(phase_top + phase_height, yp + dphi * per_degree));
        append_point(bars_phase, true, x, std::max(phase_top, yp - dphi * per_degree));
      }
      const std::string bar_attrs = "fill=\"none\" stroke=\"" + std::string(st.colour) + "\" stroke-width=\"1\"";
      // The bars are written before the curves, which are therefore painted over them. Without an
      // estimate the path data is empty and nothing is drawn.
      s += "<path class=\"error-bar\" data-panel=\"rho\" data-element=\"" + std::string(st.name) + "\" d=\"" +
           bars_rho + "\" " + bar_attrs + "/>\n";
      s += "<path class=\"error-bar\" data-panel=\"phase\" data-element=\"" + std::string(st.name) + "\" d=\"" +
           bars_phase + "\" " + bar_attrs + "/>\n";
      s += "<path class=\"curve\" data-panel=\"rho\" data-element=\"" + std::string(st.name) + "\" d=\"" + d_rho +
           "\" " + attrs + "/>\n";
      s += "<path class=\"curve\" data-panel=\"phase\" data-element=\"" + std::string(st.name) + "\" d=\"" +
           d_phase + "\" " + attrs + "/>\n";
    }
    s += "</g>\n";
  }
  s += "</svg>\n";
  return s;
}

}  // namespace csamt::survey
