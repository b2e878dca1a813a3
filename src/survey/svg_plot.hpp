// Sounding curves of a survey as an SVG picture: per receiver, apparent
// resistivity against frequency on log-log axes above phase against frequency
// on a log-linear one, for Zxy and Zyx and for Zxx and Zyy where they are not
// negligible.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace csamt::survey {

struct SurveyResult;

// At most this many receivers get a panel pair; a longer survey shows this
// many spread evenly over it, first and last included.
inline constexpr std::size_t max_plotted_receivers = 4;

// Indices (0-based) of the receivers that get a panel pair.
std::vector<std::size_t> plotted_receivers(std::size_t count);

// A diagonal element (xx or yy, as csamt1d::Element) is drawn for receiver r
// when at some frequency its modulus exceeds 1 % of the larger off-diagonal
// modulus (1e-4 in apparent resistivity).
bool diagonal_shown(const SurveyResult& result, std::size_t r, int element);

// The whole picture; `title` (the model file, say) heads it, with every byte
// that is not valid UTF-8 or is a control character shown as \xNN, so that the
// file is well-formed XML in the UTF-8 it declares.
std::string svg_plot(const SurveyResult& result, const std::string& title);

}  // namespace csamt::survey
