// How a run ends early.  Every failure ends the process with its own non-zero
// status after everything already written to standard output and to the
// registered output files has been flushed, so nothing is lost and a stop
// message is the last thing the user sees.
#pragma once

#include <iosfwd>

namespace csamt {

// Exit statuses of both executables.
enum ExitStatus : int {
  exit_ok = 0,              // normal end of the run
  exit_usage = 2,           // bad command line
  exit_model_input = 3,     // parame.in missing, unreadable or malformed, layer count outside 1..33
  exit_guard = 4,           // observation point within 0.01 m of the source
  exit_fp_trap = 5,         // trapped floating-point exception
  exit_singular_pivot = 6,  // matrix inversion stop code 4444
  exit_output_io = 7,       // an output file could not be opened or written
  exit_refused_point = 8,   // observation point the integration cannot take
};

namespace fatal {

// Output streams (result.out, imped.out, ...) flushed before any stop.
void register_stream(std::ostream& os);
void unregister_stream(std::ostream& os);

// Flushes standard output, standard error and every registered stream.
void flush_all() noexcept;

// Text naming what is being evaluated on the calling thread ("receiver 3 at
// (100, 0) m, 10 Hz"); shown on standard error by a stop when not empty.  The
// text is copied into thread-local storage, so it stays valid in a signal handler.
void set_where(const char* text) noexcept;
const char* where() noexcept;

// A function every stop (stop, stop_code, the trap handler) calls just before
// the process ends, after the flush: the survey tool removes its temporary
// output files there.  Must be async-signal-safe.  One hook; null removes it.
void at_stop(void (*hook)() noexcept) noexcept;
void run_stop_hook() noexcept;

// A process whose end must be agreed with others (a rank of an MPI job, which
// has to bring the whole job down together) diverts the stops that end a
// computation, the singular-matrix stop and the floating-point trap: each hands
// its exit status and the text it would write (on standard output and on
// standard error) to the diversion instead.  The diversion runs on the failing
// thread, possibly inside the trap's signal handler, so it may only do
// async-signal-safe work; it does not return when it takes over the stop, and
// when it returns the stop goes on as usual.  Null (the default): no diversion.
using StopDiversion = void (*)(int status, const char* out_text, const char* err_text);
void divert_stops(StopDiversion diversion) noexcept;
StopDiversion stop_diversion() noexcept;

// Flushes everything and ends the process with the given status, no further text.
[[noreturn]] void stop(int status) noexcept;

// Flushes everything, writes "STOP <code>" on standard error and ends the
// process with the given status.
[[noreturn]] void stop_code(int code, int status) noexcept;

}  // namespace fatal
}  // namespace csamt
