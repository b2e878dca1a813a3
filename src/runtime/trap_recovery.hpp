// Floating-point traps that end one computation instead of the process.
//
// On a thread that has turned recovery on, the SIGFPE handler does not end the
// run: it records the first trap of the thread (its code and program counter),
// masks all floating-point traps in the interrupted context (SSE control word
// MXCSR and x87 control word), and returns.  The trapping instruction then
// executes again with the trap masked and delivers its IEEE default result
// (inf, nan, 0 or a subnormal); the computation goes on to its end with
// meaningless numbers, which the caller discards after taking the record.
// Nothing is unwound or skipped, so no destructor is lost and no lock is left
// held.  The trap recorded is exactly the first one csamt1d itself would stop
// at, since the traps stay armed until it fires.
//
// Recovery needs the interrupted context's floating-point state, which the
// handler changes here on x86-64 only; elsewhere a trap still ends the
// process as csamt1d's does.
#pragma once

namespace csamt {

struct RecordedTrap {
  int code = 0;                 // TrapCode of the first trap; 0: none
  unsigned long long pc = 0;    // program counter of the trapping instruction
};

// Turns recovery on or off for the calling thread.
void set_trap_recovery(bool on) noexcept;

// Whether recovery can work on this platform.
bool trap_recovery_supported() noexcept;

// The first trap recorded on the calling thread since the last call (code 0:
// none), cleared; the exception flags are cleared and the traps armed again.
RecordedTrap take_recorded_trap() noexcept;

// Called by the SIGFPE handler.  When the calling thread recovers, records the
// trap (the first one only), masks the traps in `context` (a ucontext_t) and
// returns true; the handler must then return.  Async-signal-safe.
bool recover_from_trap(int code, unsigned long long pc, void* context) noexcept;

}  // namespace csamt
