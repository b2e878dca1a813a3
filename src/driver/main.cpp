// csamt1d: surface fields, impedance tensor and tipper of two horizontal
// electric dipoles over a layered anisotropic earth, at x = y = 1000 m for nine
// frequencies from 10 kHz to 0.1 mHz.  Reads parame.in, writes result.out,
// imped.out and progress to standard output.  Its only arguments are --help
// and --version, which print their text and touch no file.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "common/terminal_text.hpp"
#include "csamt1d/csamt1d.hpp"
#include "csamt1d/errors.hpp"
#include "driver/pass.hpp"
#include "driver/run.hpp"
#include "runtime/fatal.hpp"
#include "runtime/reporting_file.hpp"
#include "runtime/standard_streams.hpp"
#include "runtime/traps.hpp"

namespace {

constexpr const char* help_text = R"(Usage: csamt1d [--help | --version]

Surface fields Ex, Ey (V/m) and Hx, Hy, Hz (A/m) of two horizontal electric
dipoles of 1 A m at the origin, one along x and one along y, over a
horizontally layered, electrically anisotropic earth; from them the impedance
tensor Zxx, Zxy, Zyx, Zyy (ohm) and the tipper A, B.  One receiver, x = y =
1000 m, and nine frequencies from 10 kHz down to 0.1 mHz, one per decade.  SI
units, z downward, time dependence exp(-i omega t), mu0 = 4 pi 1e-7 H/m.

Without arguments csamt1d reads the earth model parame.in in the working
directory and writes there result.out (per frequency: the model, the receiver,
the fields of both dipoles, the tensor and the tipper) and imped.out (per
frequency seven records: the frequency, Zxx, Zxy, Zyx, Zyy, A, B); both are
created or emptied at the start.  Progress records go to standard output.
Floating-point division by zero, overflow, underflow and invalid operations
end the run with a message.

parame.in, free format (values separated by blanks, tabs, a comma or line
ends): the layer count, 1 to 33, the basement half-space included; then for
each layer above the basement sigmat (conductivity, S/m), lamda (coefficient of
anisotropy: the conductivity along y is sigmat/lamda^2, along x and z sigmat)
and its thickness (m); for the basement sigmat and lamda.  For example
  3
  0.01   1.0   500.0
  0.1    1.5   300.0
  0.002  1.0

Options:
  -h, --help          this text, on standard output; no file is read or written
      --version       the version number, on standard output; no file is read
                      or written

Exit status:
  0  success
  1  internal error, or out of memory
  2  an argument other than --help, -h or --version (no file read or written)
  3  parame.in missing or malformed, or a value that cannot describe an earth
  4  the receiver within 0.01 m of the source in both x and y
  5  floating-point trap
  6  singular matrix (STOP 4444)
  7  result.out, imped.out or standard output cannot be written

Receivers, frequencies and sources of your own, batches of models and error
estimates: csamt1d-survey (see csamt1d-survey --help).
)";

// Writes `text` to standard output.  Returns exit_ok, or exit_output_io after
// naming the reason on standard error when the text cannot be written.
int print(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    const int reason = errno != 0 ? errno : EIO;
    std::cerr << "csamt1d: cannot write standard output: " << std::strerror(reason) << '\n';
    return csamt::exit_output_io;
  }
  return csamt::exit_ok;
}

// The answer to a command line with arguments: --help (or -h) and --version
// print their text, --help first when both are given; any other argument is
// a usage error, before any file is opened.
int answer_arguments(int argc, char** argv) {
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg != "--version") {
      std::cerr << "csamt1d: unexpected argument " << csamt::quoted_token(arg, '\'')
                << " (the model is read from parame.in in the working directory)\n"
                << "Usage: csamt1d [--help | --version]\n";
      return csamt::exit_usage;
    }
  }
  return print(help ? std::string(help_text) : std::string("csamt1d ") + csamt1d::version() + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a closed standard descriptor must not become
  // result.out.
  if (!csamt::open_standard_streams()) return EXIT_FAILURE;
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG and is
  // reported like any failed write (status 7, the file and the reason named),
  // where SIGXFSZ would end the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc > 1) return answer_arguments(argc, argv);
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
