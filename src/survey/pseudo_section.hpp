// Pseudo-sections of a profile as SVG: for every quantity (the scalar CSAMT
// reading of each source, Zxy, Zyx) a pair of panels, apparent resistivity
// (log colour scale) and phase (linear), with position along the profile
// across and frequency (or period) down, high frequencies at the top as a
// depth section reads.  Each panel has a labelled colour bar; the stations are
// ticked along the top and labelled by their position along the profile: the
// projection on the receivers' best-fit line, from receiver 1.
#pragma once

#include <string>
#include <vector>

namespace csamt::survey {

struct SurveyResult;

struct SectionQuantity {
  std::string label;          // "Zxy", "scalar, source 1"
  std::vector<double> rho;    // [station * nfreq + j], ohm m; <= 0 or not finite: no value
  std::vector<double> phase;  // degrees, as drawn (see phase_range_deg)
};

struct SectionData {
  std::vector<double> distance;  // m along the profile, one per station, non-decreasing
  double off_line = 0.0;         // m, the largest distance of a station from the profile's line
  std::vector<double> freqs;     // Hz, any order
  std::vector<SectionQuantity> quantities;
  bool period_axis = false;  // vertical axis in period (s) instead of frequency (Hz)
  std::string title;
  std::string phase_note;  // how the phase is drawn, for the colour bar's note
};

// Phase colour scale, degrees: the exp(-i omega t) quadrant of Zxy, in which
// the scalar readings lie and Zyx is drawn 180 degrees lower, as in the
// sounding curves.  Values outside are drawn in the end colours.
inline constexpr double phase_range_lo = -90.0, phase_range_hi = 0.0;

// The receivers as a profile: the position of each along the receivers'
// best-fit line (the principal axis of their spread, through their centroid),
// measured from receiver 1's projection and positive towards the last
// receiver, so that a zig-zag or repeated list of receivers on one line puts
// each at its place on the line whatever the order (all 0 for coincident
// receivers); and the largest distance of a receiver from that line (m).
struct ProfileLine {
  std::vector<double> position;
  double off_line = 0.0;
};
ProfileLine profile_line(const std::vector<double>& x, const std::vector<double>& y);

struct SvgPart {
  std::string body;  // a complete <svg> element, no XML declaration
  double width = 0.0, height = 0.0;
};

// Empty body when there are fewer than two stations or no frequencies.
SvgPart pseudo_sections(const SectionData& data);

// Pseudo-sections of Zxy and Zyx (and of `extra` quantities first) from a
// survey result, stations sorted by profile_positions; rows that are not
// plotted (failed or inaccurate) hold no value.
SectionData section_data(const SurveyResult& result, std::vector<SectionQuantity> extra, bool period_axis,
                         const std::string& title);

// Stacks whole SVG documents (an XML declaration is dropped) one under the
// other in a single picture.
std::string stack_svgs(const std::vector<std::string>& parts, const std::string& title);

// The width and height attributes of an SVG document's root element.
SvgPart svg_part(const std::string& document);

// The survey's picture: its sounding curves, and below them, when the survey
// is a profile (two or more stations), the pseudo-sections of the `scalars`
// quantities, Zxy and Zyx.  The plain survey, a batch's model and an MPI job
// all draw it this way.
std::string survey_picture(const SurveyResult& result, std::vector<SectionQuantity> scalars, bool period_axis,
                           const std::string& title);

}  // namespace csamt::survey
