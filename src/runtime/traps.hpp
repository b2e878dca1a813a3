// Floating-point traps: division by zero, underflow, overflow and invalid
// operation end the run with one line on standard output; inexact results do
// not trap.
//
// The trap line, columns counted from 1:
//   1-20  "ieee exception code "
//   21-23 the code, I3: 200 division by zero, 204 underflow, 208 invalid,
//         212 overflow
//   24-25 ", "
//   26-41 the kind's label, blank-padded to 16 characters
//   42-47 ",at pc"
//   48-52 the program counter of the trapping instruction, I5 (five asterisks
//         when it needs more digits, which a real address always does)
// Before the line, standard output and every stream registered with
// csamt::fatal are flushed, so the line is the last one on standard output.
// After it, the text of fatal::where() (if any) goes to standard error, and
// the process ends with status exit_fp_trap.
#pragma once

#include <string>

namespace csamt {

// Trap codes as the trap line shows them.
enum TrapCode : int {
  trap_division = 200,
  trap_underflow = 204,
  trap_invalid = 208,
  trap_overflow = 212,
};

// The trap line for a code and a program counter, without its line end.
// Async-signal-safe: writes at most 52 characters and a terminating zero into
// out (which must hold 53) and returns the length.
int format_trap_line(char* out, int code, unsigned long long pc) noexcept;
std::string trap_line(int code, unsigned long long pc);

// The handler: flushes everything, writes the trap line, writes where() to
// standard error, ends the process with exit_fp_trap.  Callable from any thread.
[[noreturn]] void hand(int code, unsigned long long pc) noexcept;

// Makes hand the receiver of SIGFPE (process-wide).
void install_trap_handler();

// Clears the exception flags and enables the four traps in the floating-point
// environment of the calling thread.  Every thread that computes arms its own.
void arm_traps_on_this_thread();

// install_trap_handler() and arm_traps_on_this_thread().
void arm_traps();

}  // namespace csamt
