// Fixed-layout report fields (Ew.d, Fw.d, Iw) and free-format records.
//
// Every number the program writes goes through here, so all reports share one
// rounding rule and one overflow rule:
//
// * Rounding: the decimal digits are those of the exact binary value rounded
//   to nearest, ties to even (what the C library's %e and %f conversions do in
//   the default rounding mode).  A carry into a new leading digit moves the
//   exponent: E12.4 of 0.99996 is "  0.1000E+01".
// * Ew.d: optional minus, "0.", d digits, then "E", the exponent's sign and two
//   digits.  An exponent of three digits drops the letter and keeps its sign:
//   1.5e-200 in E12.4 is "  0.1500-199".  Zero (of either sign) is
//   "0.0000E+00".
// * Fw.d: optional minus, the integer digits, ".", d digits.  A negative value
//   that rounds to zero keeps its minus ("-0.0"); negative zero itself does not.
// * When the number does not fit its w columns, the leading "0" before the
//   point is dropped if that is enough; otherwise the field is w asterisks.
// * Infinity and NaN, which the armed traps never let through in a run, print
//   as "Infinity"/"Inf" and "NaN", right-aligned, or asterisks.
// * Free format: items separated by one blank.  Reals are the shortest decimal
//   that reads back to the same 64-bit value, in fixed notation from 1e-4 up to
//   1e15 and otherwise in the shorter of fixed and scientific, always with a
//   point or an exponent ("10000.0", "0.0001", "1e-05", "1e+15"); a complex
//   value is "(re,im)".
//
// None of these allocate except the std::string results; put_i writes into a
// caller's buffer and is safe in a signal handler.
#pragma once

#include <string>
#include <string_view>

#include "common/complex.hpp"

namespace csamt::fmt {

// Ew.d: real in scientific notation, mantissa "0." and d digits (d >= 1).
std::string edit_e(double v, int w, int d);

// Fw.d: real in fixed-point notation with d digits after the point (d >= 0).
std::string edit_f(double v, int w, int d);

// Iw: integer right-aligned in w columns.
std::string edit_i(long long v, int w);

// Iw into out[0..w-1] (no terminating zero).  Async-signal-safe.
void put_i(char* out, long long v, int w) noexcept;

// Free-format items.
std::string free_real(double v);
std::string free_complex(cplx z);

inline std::string free_item(std::string_view text) { return std::string(text); }
inline std::string free_item(const char* text) { return std::string(text); }
inline std::string free_item(const std::string& text) { return text; }
inline std::string free_item(double v) { return free_real(v); }
inline std::string free_item(cplx z) { return free_complex(z); }
inline std::string free_item(int v) { return std::to_string(v); }

// One free-format record (without its line end): the items in order, one
// blank between neighbours.
template <class... Items>
std::string free_record(const Items&... items) {
  std::string rec;
  bool first = true;
  ((rec += (first ? "" : " "), rec += free_item(items), first = false), ...);
  return rec;
}

}  // namespace csamt::fmt
