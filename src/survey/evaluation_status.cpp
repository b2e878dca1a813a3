#include "survey/evaluation_status.hpp"

#include "runtime/fatal.hpp"
#include "runtime/traps.hpp"

namespace csamt::survey {

std::string status_text(const EvaluationStatus& s) {
  switch (s.outcome) {
    case Outcome::ok: return "ok";
    case Outcome::trap:
      switch (s.trap_code) {
        case trap_division: return "trap division by zero";
        case trap_underflow: return "trap underflow";
        case trap_overflow: return "trap overflow";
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
    case Outcome::ok: return exit_ok;
    case Outcome::trap: return exit_fp_trap;
    case Outcome::singular_matrix: return exit_singular_pivot;
    case Outcome::refused_receiver: return exit_guard;
    case Outcome::refused_point: return exit_refused_point;
    case Outcome::numerical_error: return exit_fp_trap;
  }
  return exit_refused_point;
}

std::string failure_report(const EvaluationStatus& s, const std::string& where) {
  std::string out;
  switch (s.outcome) {
    case Outcome::ok: return out;
    case Outcome::trap: out = trap_line(s.trap_code, s.trap_pc) + "\n"; break;
    case Outcome::singular_matrix: out = "STOP 4444\n"; break;
    case Outcome::refused_receiver:
    case Outcome::refused_point:
    case Outcome::numerical_error: out = "csamt1d-survey: " + s.message + "\n"; break;
  }
  return out + "while evaluating " + where + "\n";
}

}  // namespace csamt::survey
