// The floating-point environment held for a scope: decimal text is converted
// to binary with the traps off, so that a number outside the 64-bit range is
// reported by the reader as an input error and not as a trap.
#pragma once

#include <cfenv>

namespace csamt {

// Holds the traps off for a scope on the calling thread (used while decimal
// text is converted to binary, where an out-of-range number must be reported as
// an input error, not as a trap) and restores the environment, flags included,
// on leaving.
class TrapHold {
 public:
  TrapHold() noexcept { std::feholdexcept(&saved_); }
  ~TrapHold() { std::fesetenv(&saved_); }
  TrapHold(const TrapHold&) = delete;
  TrapHold& operator=(const TrapHold&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace csamt
