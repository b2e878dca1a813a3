// How one receiver-frequency evaluation of a survey ended: its CSV status
// text, its exit status, and the lines that report a failure.
#pragma once

#include <functional>
#include <string>

namespace csamt::survey {

enum class Outcome {
  ok,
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

  bool ok() const noexcept { return outcome == Outcome::ok; }
};

// The status column: "ok", "trap overflow", "trap underflow", "trap division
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
