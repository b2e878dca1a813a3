// What every fuzz target of this folder checks with: a broken invariant is a
// finding (named on standard error, then abort() so that the fuzzer keeps the
// input), and the program's four floating-point traps armed around the code
// under test only (not around the fuzzer's own code).
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// What the target tests, for its messages ("model reader", ...); each target
// defines it.
extern const char* const fuzz_subject;

inline void require(bool ok, const char* what, const std::string& detail = {}) {
  if (ok) return;
  std::fprintf(stderr, "%s invariant broken: %s %s\n", fuzz_subject, what, detail.c_str());
  std::abort();
}

class ArmedTraps {
 public:
  ArmedTraps() {
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(traps);
  }
  ~ArmedTraps() { fedisableexcept(traps); }
  ArmedTraps(const ArmedTraps&) = delete;
  ArmedTraps& operator=(const ArmedTraps&) = delete;

 private:
  static constexpr int traps = FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INVALID;
};

// Inside an ArmedTraps scope: the traps masked for code the target does not
// test (a stand-in closed form whose own series may underflow on its way to a
// normal result), its flags cleared, and the traps as they were after it.
class MaskedTraps {
 public:
  MaskedTraps() : armed_(fegetexcept()) { fedisableexcept(FE_ALL_EXCEPT); }
  ~MaskedTraps() {
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(armed_);
  }
  MaskedTraps(const MaskedTraps&) = delete;
  MaskedTraps& operator=(const MaskedTraps&) = delete;

 private:
  int armed_;
};

inline bool finite_positive(double v) { return std::isfinite(v) && v > 0.0; }
