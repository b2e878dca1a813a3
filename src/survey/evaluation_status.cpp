/*
 * Classifies how an evaluation ended and how far its numbers can be relied on. run_evaluation
 * turns exceptions and recorded traps into an EvaluationStatus, and mark_reliability may then
 * lower an ok one to inaccurate. The column text, the exit status and the error report are all
 * derived from that status, so a new outcome needs a case in each of the three switches.
 */
#include "survey/evaluation_status.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "csamt1d/csamt1d.hpp"
#include "runtime/fatal.hpp"
#include "runtime/trap_recovery.hpp"
#include "runtime/traps.hpp"

namespace csamt::survey {

std::string status_text(const EvaluationStatus& s) {
  switch (s.outcome) {
    case Outcome::ok: return "ok";
    case Outcome::inaccurate: return "inaccurate";
    case Outcome::trap:
      switch (s.trap_code) {
        case trap_division: return "trap division by zero";
        case trap_underflow: return "trap underflow";
        case trap_overflow: return "trap overflow";
        // Any code other than the three above reads as invalid.
        default: return "trap invalid";
      }
    case Outcome::singular_matrix: return "singular matrix";
    case Outcome::refused_receiver: return "refused receiver";
    case Outcome::refused_point: return "refused point";
    case Outcome::numerical_error: return "numerical error";
  }
  return "failed";
}

int exit_status(const EvaluationStatus& s) {
  switch (s.outcome) {
    // Inaccurate numbers are still results, so they do not change the exit status.
    case Outcome::ok:
    case Outcome::inaccurate: return exit_ok;
    case Outcome::trap: return exit_fp_trap;
    case Outcome::singular_matrix: return exit_singular_pivot;
    case Outcome::refused_receiver: return exit_guard;
    case Outcome::refused_point: return exit_refused_point;
    case Outcome::numerical_error: return exit_fp_trap;
  }
  return exit_refused_point;
}

// Gives an empty string for ok and inaccurate. A trap is described by its code and address, a
// singular matrix by a fixed line that leaves out the stored message.
std::string failure_report(const EvaluationStatus& s, const std::string& where) {
  std::string out;
  switch (s.outcome) {
    case Outcome::ok:
    case Outcome::inaccurate: return out;
    case Outcome::trap: out = trap_line(s.trap_code, s.trap_pc) + "\n"; break;
    case Outcome::singular_matrix: out = "STOP 4444\n"; break;
    case Outcome::refused_receiver:
    case Outcome::refused_point:
    case Outcome::numerical_error: out = "csamt1d-survey: " + s.message + "\n"; break;
  }
  return out + "while evaluating " + where + "\n";
}

// Errors are divided by the largest element, not their own: with |Zxy| = 100 as the largest and an
// error of 0.05 on a Zxx of 0.01, z is 5e-4, below the threshold. For the tipper, |A| = 0.02 with
// an error of 5e-4 is divided by the floor 1, not by 0.02.
Reliability reliability(const csamt1d::Tensor& t, const csamt1d::TensorErrors& e) {
  const double z_scale = std::max({std::abs(t.zxx), std::abs(t.zxy), std::abs(t.zyx), std::abs(t.zyy)});
  const double t_scale = std::max({std::abs(t.a), std::abs(t.b), tipper_scale_floor});
  // std::max would drop a NaN estimate; the grid's NaN must stay NaN.
  const auto largest = [](double a, double b) { return std::isnan(a) || std::isnan(b) ? a + b : std::max(a, b); };
  const double z_err = largest(largest(e.zxx, e.zxy), largest(e.zyx, e.zyy));
  Reliability r;
  // A tensor of zeros (no numbers) has no relative error: 0 / 0 would raise
  // the invalid flag under armed traps.
  r.z = z_scale > 0.0 ? z_err / z_scale : std::numeric_limits<double>::quiet_NaN();
  r.tipper = largest(e.a, e.b) / t_scale;
  return r;
}

double top_conductivity(const csamt1d::Model& model) {
  const csamt1d::Layer& top = model.layers().front();
  // With sigma 0.01 and lamda 2, sigma_y is 0.0025 and the mean is 0.005, the same as 0.01 / 2.
  return top.sigma / top.anisotropy;  // sqrt(sigma_x sigma_y), sigma_y = sigma / lamda^2
}

// For 0.01 S/m at 100 Hz delta is about 503 m, so an offset of 2000 m gives about 3.97, in the
// transition zone.
double offset_skin_depths(double r, double sigma_top, double freq) {
  const double delta = std::sqrt(2.0 / (2.0 * csamt1d::pi * freq * csamt1d::mu0 * sigma_top));
  return r / delta;
}

const char* offset_zone(double q) {
  // Tested first, since both comparisons below are false for NaN and it would come out as
  // transition. Values of exactly 1 or 5 are transition.
  if (std::isnan(q)) return "";
  if (q < near_zone_below) return "near";
  if (q > far_zone_above) return "far";
  return "transition";
}

void mark_reliability(EvaluationStatus& s, const Reliability& rel) {
  // Only ok is changed, so a failure keeps its reason; NaN estimates leave the row ok.
  if (s.outcome == Outcome::ok && rel.inaccurate()) s.outcome = Outcome::inaccurate;
}

EvaluationStatus run_evaluation(const std::function<void()>& evaluation) {
  EvaluationStatus st;
  try {
    evaluation();
  } catch (const csamt1d::ReceiverError& e) {
    st.outcome = Outcome::refused_receiver;
    st.message = e.what();
  } catch (const csamt1d::IntegrationError& e) {
    st.outcome = Outcome::refused_point;
    st.message = e.what();
  } catch (const csamt1d::SingularMatrixError& e) {
    st.outcome = Outcome::singular_matrix;
    st.message = e.what();
  } catch (const csamt1d::NumericalError& e) {
    st.outcome = Outcome::numerical_error;
    st.message = e.what();
  }
  // Asked for after the handlers, and also when the evaluation returned normally, since a trap
  // need not have led to an exception.
  const RecordedTrap trap = take_recorded_trap();
  if (trap.code != 0) {
    // Starts from a fresh status so that no library message from a handler stays beside the trap.
    st = EvaluationStatus{};
    st.outcome = Outcome::trap;
    st.trap_code = trap.code;
    st.trap_pc = trap.pc;
  }
  return st;
}

}  // namespace csamt::survey
