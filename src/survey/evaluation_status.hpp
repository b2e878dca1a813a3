// How one receiver-frequency evaluation of a survey ended: its CSV status
// text, its exit status, the lines that report a failure, and the reliability
// of the numbers of one that did not fail.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "csamt1d/csamt1d.hpp"

namespace csamt::survey {

enum class Outcome {
  ok,
  inaccurate,        // numbers computed, but their estimated error exceeds inaccurate_threshold
  trap,              // a floating-point trap (code in trap_code)
  singular_matrix,   // the matrix inversion's stop code 4444
  refused_receiver,  // closer than 0.01 m to a point source (its guard circle), 0.02 m to a wire
  refused_point,     // a point, frequency or earth beyond the integration's range
  numerical_error,   // the library's report of arithmetic outside the normal range, no trap seen
};

struct EvaluationStatus {
  Outcome outcome = Outcome::ok;
  int trap_code = 0;              // TrapCode when outcome is trap
  unsigned long long trap_pc = 0;
  std::string message;            // the library's message (refusals, singular matrix)

  // Whether the evaluation gave numbers: ok or inaccurate, which is no
  // failure (its row is written, the exit status stays 0).
  bool ok() const noexcept { return outcome == Outcome::ok || outcome == Outcome::inaccurate; }
  bool inaccurate() const noexcept { return outcome == Outcome::inaccurate; }
};

// Estimated relative error above which a row's numbers are marked inaccurate:
// the estimates of the integration, propagated to the tensor, against the
// scale of the quantity (see Reliability).
inline constexpr double inaccurate_threshold = 1e-3;

// The smallest tipper scale: a tipper error is taken relative to
// max(|A|, |B|, tipper_scale_floor).  The fields' estimates are scaled by the
// largest field of a dipole, so the tipper's error is the vertical field's
// error in units of the horizontal one; a tipper that tends to 0 far from the
// source (|T| ~ delta / r) is judged by that absolute error, not relative to
// its own vanishing size.
inline constexpr double tipper_scale_floor = 1.0;

// The estimated relative errors of one row, one number each for the tensor
// and the tipper: z = max(err_zxx, err_zxy, err_zyx, err_zyy) / max(|Zxx|,
// |Zxy|, |Zyx|, |Zyy|) (the largest element sets the scale, so that a
// diagonal element near 0 does not make the row inaccurate), tipper =
// max(err_a, err_b) / max(|A|, |B|, tipper_scale_floor).  NaN where the
// integration gives no estimate (grid).
struct Reliability {
  double z = 0.0;
  double tipper = 0.0;
  // Above inaccurate_threshold (NaN is not; compared quietly, so that a NaN
  // raises no invalid flag under armed traps).
  bool inaccurate() const noexcept {
    return std::isgreater(z, inaccurate_threshold) || std::isgreater(tipper, inaccurate_threshold);
  }
};
Reliability reliability(const csamt1d::Tensor& t, const csamt1d::TensorErrors& e);

// The offset from the source in skin depths, r / delta, delta =
// sqrt(2 / (omega mu0 sigma)) with sigma the top layer's mean horizontal
// conductivity sqrt(sigma_x sigma_y) (in S/m; the layer the fields near the
// surface see first), and the zone it puts the receiver in.
double offset_skin_depths(double r, double sigma_top, double freq);
double top_conductivity(const csamt1d::Model& model);

// "near" below 1 skin depth (the quasi-static field, the impedance depends on
// the offset), "far" above 5 (the plane-wave impedance of the earth under the
// receiver, to a few per cent), "transition" between; "" for NaN.
inline constexpr double near_zone_below = 1.0, far_zone_above = 5.0;
const char* offset_zone(double r_over_delta);

// Turns an ok status into inaccurate when the reliability says so.
void mark_reliability(EvaluationStatus& s, const Reliability& rel);

// The status column: "ok", "inaccurate", "trap overflow", "trap underflow", "trap division
// by zero", "trap invalid", "singular matrix", "refused receiver",
// "refused point", "numerical error".  No commas, so the cell needs no quoting.
std::string status_text(const EvaluationStatus& s);

// The exit status a failure ends the survey with (exit_ok for ok).
int exit_status(const EvaluationStatus& s);

// The lines that report a failed evaluation on standard error, whole, each
// with its line end: for a trap the trap line, for a singular matrix
// "STOP 4444", for a refused point or a numerical error the library's
// message; then
// "while evaluating <where>".  (A refused receiver is reported once per
// receiver, by the caller.)
std::string failure_report(const EvaluationStatus& s, const std::string& where);

// Runs one evaluation on this thread and says how it ended: the library's
// refusals and numerical failures become their outcomes with the library's
// message, and a floating-point trap recorded on this thread meanwhile
// outranks them (the numbers after a trap are its masked inf and nan, which
// the library goes on to report as a numerical error or a singular matrix).
// Other exceptions (out of memory, internal errors) pass through.
EvaluationStatus run_evaluation(const std::function<void()>& evaluation);

}  // namespace csamt::survey
