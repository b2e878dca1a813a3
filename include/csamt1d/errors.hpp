// Exceptions of the csamt1d numerical core.  The library reports every
// numerical failure by one of these and never ends the calling process.
#pragma once

#include <stdexcept>
#include <string>

namespace csamt1d {

// An evaluation whose arithmetic left the normal range of 64-bit reals
// (overflow, underflow, division by zero, invalid operation) or gave a result
// that is not finite.  The message names the receiver and the frequency when
// the error comes out of an evaluation of the API.
class NumericalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A mode matrix numerically singular in the Gauss-Jordan inversion: a pivot of
// modulus below the absolute tolerance 1e-15.  The programs show it as
// "STOP 4444" and end with status 6.
class SingularMatrixError : public NumericalError {
 public:
  using NumericalError::NumericalError;
};

}  // namespace csamt1d
