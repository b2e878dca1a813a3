// The run driver: the fixed observation point, the output files and the sweep
// of nine frequencies from 10 kHz down to 0.1 mHz, one per decade.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>

#include "response/tensor.hpp"
#include "runtime/reporting_file.hpp"

namespace csamt {

inline constexpr double run_x = 1000.0;  // observation point, metres
inline constexpr double run_y = 1000.0;
inline constexpr int sweep_passes = 9;

// Frequency of pass k = 0..8: 10 raised to lf = 4 - k, lf formed from k.
double sweep_frequency(int k);

// What the driver calls once per pass: fill zab for (x, y, freque), writing
// that pass's report blocks to result.
using PassFn = std::function<void(TensorResults& zab, double x, double y, double freque, std::ostream& result)>;

// Opens result.out and then imped.out in `dir` (created or truncated; both are
// flushed by any stop), runs the nine passes with the progress records on
// `screen` and the seven imped.out records after each pass, and closes the
// files.  Returns exit_ok, or exit_output_io after a message on standard error
// when an output file cannot be opened or written.
// A failed write to `screen` is reported with the reason recorded by
// `screen_errors` when given (the ReportingStreamBuf under `screen`), else
// with errno after the failing flush.
int run_sweep(const PassFn& pass, const std::filesystem::path& dir, std::ostream& screen,
              const ReportingStreamBuf* screen_errors = nullptr);

}  // namespace csamt
