#include "driver/run.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "io/format.hpp"
#include "runtime/fatal.hpp"
#include "runtime/reporting_file.hpp"

namespace csamt {
namespace {

// Keeps an output stream on the list that every stop flushes.
class Registered {
 public:
  explicit Registered(std::ostream& os) : os_(os) { fatal::register_stream(os_); }
  ~Registered() { fatal::unregister_stream(os_); }
  Registered(const Registered&) = delete;
  Registered& operator=(const Registered&) = delete;

 private:
  std::ostream& os_;
};

// Every failure has a reason; when the library gave none, the generic one.
std::string reason(int err) { return std::string(": ") + std::strerror(err != 0 ? err : EIO); }

int output_error(const std::string& what, int err) {
  fatal::flush_all();
  std::cerr << "csamt1d: " << what << reason(err) << '\n';
  return exit_output_io;
}

// Flushes `os` and reports whether everything written so far reached its file.
bool written(std::ostream& os, int& err) {
  errno = 0;
  os.flush();
  err = errno;
  return static_cast<bool>(os);
}

// The same for an output file, with the reason of its first failed write
// (which may lie before this flush).
bool written(ReportingFile& f, int& err) {
  f.flush();
  err = f.error();
  return static_cast<bool>(f);
}

bool closed(ReportingFile& f, int& err) {
  const bool ok = f.close();
  err = f.error();
  return ok;
}

}  // namespace

double sweep_frequency(int k) {
  const double lf = 4.0 - static_cast<double>(k);
  return std::pow(10.0, lf);
}

int run_sweep(const PassFn& pass, const std::filesystem::path& dir, std::ostream& screen,
              const ReportingStreamBuf* screen_errors) {
  const double x = run_x;
  const double y = run_y;

  ReportingFile result;
  if (!result.open((dir / "result.out").string())) return output_error("cannot open result.out for writing", errno);
  Registered result_reg(result);
  ReportingFile imped;
  if (!imped.open((dir / "imped.out").string())) return output_error("cannot open imped.out for writing", errno);
  Registered imped_reg(imped);

  TensorResults zab{};
  for (int k = 0; k < sweep_passes; ++k) {
    const double freque = sweep_frequency(k);
    screen << fmt::free_record(" ") << '\n';
    screen << fmt::free_record("    frequency  ", freque) << '\n';
    pass(zab, x, y, freque, result);
    imped << fmt::free_record(freque) << '\n';
    for (const cplx& z : zab) imped << fmt::free_record(z) << '\n';

    int err = 0;
    if (!written(result, err)) return output_error("cannot write result.out", err);
    if (!written(imped, err)) return output_error("cannot write imped.out", err);
    if (!written(screen, err)) {
      if (screen_errors != nullptr && screen_errors->error() != 0) err = screen_errors->error();
      return output_error("cannot write standard output", err);
    }
  }

  int err = 0;
  if (!closed(result, err)) return output_error("cannot write result.out", err);
  if (!closed(imped, err)) return output_error("cannot write imped.out", err);
  return exit_ok;
}

}  // namespace csamt
