// csamt1d: surface fields, impedance tensor and tipper of two horizontal
// electric dipoles over a layered anisotropic earth, at x = y = 1000 m for nine
// frequencies from 10 kHz to 0.1 mHz.  Reads parame.in, writes result.out,
// imped.out and progress to standard output.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

#include "csamt1d/errors.hpp"
#include "driver/pass.hpp"
#include "driver/run.hpp"
#include "runtime/fatal.hpp"
#include "runtime/reporting_file.hpp"
#include "runtime/standard_streams.hpp"
#include "runtime/traps.hpp"

int main() {
  // Before any file is opened: a closed standard descriptor must not become
  // result.out.
  if (!csamt::open_standard_streams()) return EXIT_FAILURE;
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG and is
  // reported like any failed write (status 7, the file and the reason named),
  // where SIGXFSZ would end the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    csamt::arm_traps();
    // Standard output through a buffer that keeps the reason of a failed write.
    static csamt::ReportingStreamBuf screen_buf(std::cout.rdbuf());
    static std::ostream screen(&screen_buf);
    const auto pass = [](csamt::TensorResults& zab, double x, double y, double freque, std::ostream& result) {
      zab = csamt::tensor(x, y, freque, csamt::PassIo{screen, result});
    };
    return csamt::run_sweep(pass, ".", screen, &screen_buf);
  } catch (const csamt1d::SingularMatrixError&) {
    // A numerically singular mode matrix: the stop code of the inversion.
    csamt::fatal::stop_code(4444, csamt::exit_singular_pivot);
  } catch (const std::bad_alloc&) {
    csamt::fatal::flush_all();
    std::cerr << "csamt1d: out of memory\n";
    return EXIT_FAILURE;
  } catch (const std::exception& e) {
    // Only a fault of the program itself gets here (a routine called outside
    // its stated range); say so rather than abort without a word.
    csamt::fatal::flush_all();
    std::cerr << "csamt1d: internal error: " << e.what() << '\n';
    return EXIT_FAILURE;
  }
}
