// csamt1d-survey: the fields, impedance tensor, tipper, apparent resistivity
// and phase of csamt1d at any receivers and frequencies, as a CSV table and as
// sounding curves, computed on all cores.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "runtime/fatal.hpp"
#include "runtime/traps.hpp"
#include "survey/batch_tool.hpp"
#include "survey/csv.hpp"
#ifdef CSAMT_HAVE_MPI
#include "survey/mpi_job.hpp"
#endif
#include "survey/options.hpp"
#include "survey/progress.hpp"
#include "survey/survey.hpp"
#include "survey/svg_plot.hpp"

namespace {

constexpr const char* program = "csamt1d-survey";

[[noreturn]] void fail(const std::string& message, int status) {
  csamt::fatal::flush_all();
  std::cerr << program << ": " << message << '\n';
  csamt::fatal::stop(status);
}

// An output file opened (and so emptied) before the evaluations start, so that
// an unwritable path is reported at once and not after a long survey.
struct Output {
  std::string path;
  std::ofstream file;
  std::ostream* stream = nullptr;

  void open(const std::string& p) {
    path = p;
    if (p == "-") {
      stream = &std::cout;
      return;
    }
    errno = 0;
    file.open(p, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file) fail("cannot write " + p + ": " + std::strerror(errno ? errno : EIO), csamt::exit_output_io);
    stream = &file;
  }

  void finish() {
    if (stream == nullptr) return;
    stream->flush();
    if (file.is_open()) file.close();
    if (!*stream || (path != "-" && file.fail())) {
      fail("cannot write " + (path == "-" ? std::string("standard output") : path) + ": " +
               std::strerror(errno ? errno : EIO),
           csamt::exit_output_io);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  namespace sv = csamt::survey;
#ifdef CSAMT_HAVE_MPI
  // Started by mpirun (or srun): the same run spread over the job's processes.
  if (sv::launched_by_mpi()) return sv::mpi_main(argc, argv);
#endif
  sv::Options opt;
  try {
    opt = sv::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const sv::UsageError& e) {
    std::cerr << program << ": " << e.what() << '\n'
              << "Try '" << program << " --help' for more information.\n";
    return csamt::exit_usage;
  }
  if (opt.help) {
    std::cout << sv::usage_text();
    return csamt::exit_ok;
  }
  if (opt.batch()) return sv::run_batch_tool(opt);

  csamt::arm_traps();

  std::unique_ptr<csamt1d::Model> model;
  try {
    model = std::make_unique<csamt1d::Model>(csamt1d::Model::read_file(opt.model_path));
  } catch (const std::exception& e) {
    fail(e.what(), csamt::exit_model_input);
  }
  try {
    sv::check_receivers(opt.receivers);
  } catch (const csamt1d::ReceiverError& e) {
    fail(e.what(), csamt::exit_guard);
  }

  Output csv;
  Output plot;
  if (!opt.csv_path.empty()) {
    csv.open(opt.csv_path);
  } else if (opt.plot_path.empty()) {
    csv.open("-");
  }
  if (!opt.plot_path.empty()) plot.open(opt.plot_path);

  const std::size_t total = opt.receivers.size() * opt.freqs.size();
  sv::Progress progress(total, stderr);
  sv::SurveyResult result;
  try {
    result = sv::run_survey(*model, opt.receivers, opt.freqs, opt.threads,
                            progress.enabled() ? sv::ProgressFn([&progress](std::size_t done, std::size_t) {
                              progress.update(done);
                            })
                                               : sv::ProgressFn());
  } catch (const std::exception& e) {
    const sv::RunFailure f = sv::run_failure(e);
    fail(f.message, f.status);
  }
  progress.finish(total);

  // The linear solver's messages, in receiver-frequency order.
  for (std::size_t r = 0; r < result.receivers.size(); ++r) {
    for (std::size_t j = 0; j < result.freqs.size(); ++j) {
      const std::string& m = result.messages[r * result.freqs.size() + j];
      if (m.empty()) continue;
      std::cerr << sv::where_text(r + 1, result.receivers[r], result.freqs[j]) << ":\n" << m;
      if (m.back() != '\n') std::cerr << '\n';
    }
  }

  if (csv.stream != nullptr) {
    sv::write_csv(*csv.stream, result);
    csv.finish();
  }
  if (plot.stream != nullptr) {
    *plot.stream << sv::svg_plot(result, opt.model_path);
    plot.finish();
  }
  csamt::fatal::flush_all();
  return csamt::exit_ok;
}
