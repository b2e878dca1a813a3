// One-sided cosine and sine digital filters of the accurate integration,
// designed by least squares on closed-form transform pairs
// (tools/design_fourier_filters.py, which also prints their accuracy):
//
//   int_0^inf f(k) cos(k r) dk  ~  (1/r) sum_i cos_w[i] f(b_i / r)
//   int_0^inf f(k) sin(k r) dk  ~  (1/r) sum_i sin_w[i] f(b_i / r)
//
// on abscissae b_i = 10^(lo + (i + offset)/14), lo = -5, i = 0..112 (k r up to
// 10^3).  Rule A has offset 0, rule B offset 1/2: its abscissae lie midway
// between A's, so the two sample disjoint wavenumbers and their difference is
// an independent estimate of the error of either.  The fitted pairs include
// complex shape parameters a exp(-i pi/4), the branch points of the layers'
// vertical wavenumbers, which bound the accuracy of any filter on the
// inductive part of a kernel: at ten abscissae per decade the best fit to them
// is 3e-5, at fourteen 7e-7.  Worst scaled errors of the design (error over
// the largest transform of the pair family within a factor of ten in r):
// cosine 7.1e-7, sine 2.9e-7 on the fitted pairs; 2.4e-8 and 3.3e-8 on pairs
// left out of the fit (tools/design_fourier_filters.out).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace csamt::accurate {

inline constexpr std::size_t filter_points = 113;
inline constexpr double filter_per_decade = 14.0;
inline constexpr double filter_first_decade = -5.0;

extern const std::array<double, filter_points> cos_a_weights;
extern const std::array<double, filter_points> sin_a_weights;
extern const std::array<double, filter_points> cos_b_weights;
extern const std::array<double, filter_points> sin_b_weights;

// One rule: its weights and the offset of its abscissae in steps.
struct FilterRule {
  const std::array<double, filter_points>* cos_w;
  const std::array<double, filter_points>* sin_w;
  double offset;
};

inline FilterRule rule_a() { return {&cos_a_weights, &sin_a_weights, 0.0}; }
inline FilterRule rule_b() { return {&cos_b_weights, &sin_b_weights, 0.5}; }

// Abscissa b_i of the rule (k r at sample i).
inline double abscissa(const FilterRule& rule, std::size_t i) {
  return std::pow(10.0, filter_first_decade + (static_cast<double>(i) + rule.offset) / filter_per_decade);
}

}  // namespace csamt::accurate
