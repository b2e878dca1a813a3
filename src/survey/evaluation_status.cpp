/*
 * Classifies how an evaluation ended and translates that outcome into table text, an exit status
 * and a report. run_evaluation produces the EvaluationStatus from the library's exceptions and the
 * thread's recorded trap; the other functions only read it. A new Outcome needs a case in each of
 * their switches.
 */
#include "survey/evaluation_status.hpp"

#include "csamt1d/csamt1d.hpp"
#include "runtime/fatal.hpp"
#include "runtime/trap_recovery.hpp"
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
  // Reached only by a value outside the listed outcomes, since each case above returns.
  return "failed";
}

int exit_status(const EvaluationStatus& s) {
  switch (s.outcome) {
    case Outcome::ok: return exit_ok;
    case Outcome::trap: return exit_fp_trap;
    case Outcome::singular_matrix: return exit_singular_pivot;
    case Outcome::refused_receiver: return exit_guard;
    case Outcome::refused_point: return exit_refused_point;
    // Shares the exit status of a trap, so the two differ only in the status text and the report.
    case Outcome::numerical_error: return exit_fp_trap;
  }
  return exit_refused_point;
}

std::string failure_report(const EvaluationStatus& s, const std::string& where) {
  std::string out;
  switch (s.outcome) {
    // Success gives an empty string, without the "while evaluating" line.
    case Outcome::ok: return out;
    case Outcome::trap: out = trap_line(s.trap_code, s.trap_pc) + "\n"; break;
    case Outcome::singular_matrix: out = "STOP 4444\n"; break;
    case Outcome::refused_receiver:
    case Outcome::refused_point:
    case Outcome::numerical_error: out = "csamt1d-survey: " + s.message + "\n"; break;
  }
  return out + "while evaluating " + where + "\n";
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
  // Checked after a normal return too, because a trap with recovery on need not surface as an
  // exception. Resetting the status then drops any outcome and message set by a handler above, so
  // an overflow followed by a SingularMatrixError is recorded as the overflow trap.
  const RecordedTrap trap = take_recorded_trap();
  if (trap.code != 0) {
    st = EvaluationStatus{};
    st.outcome = Outcome::trap;
    st.trap_code = trap.code;
    st.trap_pc = trap.pc;
  }
  return st;
}

}  // namespace csamt::survey
