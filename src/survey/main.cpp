// csamt1d-survey: the fields, impedance tensor, tipper, apparent resistivity
// and phase of csamt1d at any receivers and frequencies, as a CSV table and as
// sounding curves, computed on all cores.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "runtime/fatal.hpp"
#include "runtime/standard_streams.hpp"
#include "runtime/traps.hpp"
#include "survey/batch_tool.hpp"
#include "survey/csv.hpp"
#include "survey/edi_files.hpp"
#include "survey/interruption.hpp"
#ifdef CSAMT_HAVE_MPI
#include "survey/mpi_job.hpp"
#endif
#include "survey/options.hpp"
#include "survey/output_collisions.hpp"
#include "survey/output_file.hpp"
#include "survey/progress.hpp"
#include "survey/pseudo_section.hpp"
#include "survey/source_survey.hpp"
#include "survey/survey.hpp"
#include "survey/svg_plot.hpp"

namespace {

namespace sv = csamt::survey;

constexpr const char* program = "csamt1d-survey";

[[noreturn]] void fail(const std::string& message, int status) {
  csamt::fatal::flush_all();
  std::cerr << program << ": " << message << '\n';
  csamt::fatal::stop(status);
}

[[noreturn]] void usage_error(const std::string& message) {
  std::cerr << program << ": " << message << '\n'
            << "Try '" << program << " --help' for more information.\n";
  csamt::fatal::stop(csamt::exit_usage);
}

// The failure reports on standard error, in receiver-frequency order, each
// whole; a refused receiver once, not at every frequency (it fails at all of
// them).  With `first_only`, the first failure alone.  Returns the index of
// the first failure.
std::size_t report_failures(const sv::SurveyResult& result, bool first_only) {
  const std::size_t nf = result.freqs.size();
  std::size_t first = result.status.size();
  std::string text;
  for (std::size_t i = 0; i < result.status.size(); ++i) {
    const sv::EvaluationStatus& s = result.status[i];
    if (s.ok()) continue;
    if (first == result.status.size()) first = i;
    const std::size_t r = i / nf;
    if (s.outcome == sv::Outcome::refused_receiver) {
      if (i % nf == 0 || first_only) text += std::string(program) + ": " + s.message + "\n";
    } else {
      text += sv::failure_report(s, sv::where_text(r + 1, result.receivers[r], result.freqs[i % nf]));
    }
    if (first_only) break;
  }
  std::cerr << text;
  return first;
}

// The table and the picture asked for, each checked writable now (before
// any work) and written only at the end, through a temporary file.
struct Outputs {
  explicit Outputs(const sv::Options& opt) {
    try {
      if (!opt.csv_path.empty()) csv.emplace(opt.csv_path);
      if (!opt.plot_path.empty()) plot.emplace(opt.plot_path);
    } catch (const sv::OutputError& e) {
      fail(e.what(), csamt::exit_output_io);
    }
  }
  std::optional<sv::OutputFile> csv;
  std::optional<sv::OutputFile> plot;
};

// A survey on sources of its own: wires and dipoles, scalar readings, the
// tensor of two sources, EDI files.  Failed rows are reported and written as
// in the plain survey; receivers without a tensor (parallel sources) are named
// and end the run with status 4 once everything is written.
int source_survey(const sv::Options& opt, const csamt1d::Model& model) {
  const auto srcs = sv::survey_sources(opt);
  try {
    sv::check_source_receivers(opt.receivers, srcs);
  } catch (const csamt1d::ReceiverError& e) {
    fail(e.what(), csamt::exit_guard);
  }
  Outputs out(opt);
  std::optional<sv::OutputFile>& csv = out.csv;
  std::optional<sv::OutputFile>& plot = out.plot;
  if (!opt.edi_dir.empty()) {
    try {
      sv::prepare_edi_directory(opt.edi_dir);
    } catch (const std::runtime_error& e) {
      fail(e.what(), csamt::exit_output_io);
    }
  }

  const std::size_t total = opt.receivers.size() * opt.freqs.size();
  sv::Progress progress(total, stderr);
  sv::SourceSurveyResult result;
  try {
    result = sv::run_source_survey(
        model, opt.receivers, opt.freqs, srcs, opt.rotate_deg, opt.threads,
        progress.enabled() ? sv::ProgressFn([&progress](std::size_t done, std::size_t) { progress.update(done); })
                           : sv::ProgressFn(),
        opt.stop_on_failure, opt.integration);
  } catch (const std::exception& e) {
    const sv::RunFailure f = sv::run_failure(e);
    fail(f.message, f.status);
  }
  progress.finish(result.evaluated);

  const sv::SurveyResult plain = sv::as_survey_result(result);
  std::size_t singular = 0;
  for (std::size_t r = 0; r < result.receivers.size(); ++r) {
    for (std::size_t j = 0; j < result.freqs.size(); ++j) {
      const std::size_t i = r * result.freqs.size() + j;
      const std::string& m = result.messages[i];
      const std::string where = sv::where_text(r + 1, result.receivers[r], result.freqs[j]);
      if (!m.empty()) {
        std::cerr << where << ":\n" << m;
        if (m.back() != '\n') std::cerr << '\n';
      }
      if (result.tensor() && result.ok(i) && !result.rows[i].has_tensor) {
        // Every receiver and frequency without a tensor is named: their rows
        // hold no tensor, and the EDI files carry the EMPTY value there.
        ++singular;
        std::cerr << program << ": " << where << ": " << result.rows[i].tensor_error << '\n';
      }
    }
  }
  const std::size_t failed = result.failures();
  if (opt.stop_on_failure && failed > 0) {
    const std::size_t first = report_failures(plain, true);
    csamt::fatal::flush_all();
    return sv::exit_status(result.status[first]);
  }
  const std::size_t first = report_failures(plain, false);

  const sv::ColumnGroups groups{opt.det_columns, opt.phase_tensor_columns, opt.tipper_columns};
  try {
    if (csv) {
      sv::write_source_csv(csv->begin(), result, groups);
      csv->commit();
    }
    if (plot) {
      // Drawn before its temporary file exists.
      const std::string svg =
          sv::survey_picture(plain, sv::scalar_sections(result), opt.section_period, opt.model_path);
      plot->begin() << svg;
      plot->commit();
    }
  } catch (const sv::OutputError& e) {
    fail(e.what(), csamt::exit_output_io);
  }
  if (!opt.edi_dir.empty()) {
    try {
      sv::write_edi_files(opt.edi_dir, result, model, opt.model_path, {opt.edi_floor_z, opt.edi_floor_t});
    } catch (const std::runtime_error& e) {
      fail(e.what(), csamt::exit_output_io);
    }
  }
  csamt::fatal::flush_all();
  {
    const std::size_t nf = result.freqs.size();
    std::cerr << sv::inaccurate_summary(result.status, sv::row_estimates(result), [&](std::size_t i) {
      return sv::where_text(i / nf + 1, result.receivers[i / nf], result.freqs[i % nf]);
    });
  }
  if (failed > 0) {
    const std::size_t nf = result.freqs.size();
    const std::size_t r = first / nf;
    std::cerr << program << ": " << failed << " of " << total << " evaluations failed (the first: "
              << sv::where_text(r + 1, result.receivers[r], result.freqs[first % nf]) << ", "
              << sv::status_text(result.status[first])
              << "); their rows have empty numbers and the reason in the status column\n";
    csamt::fatal::flush_all();
    return sv::exit_status(result.status[first]);
  }
  if (singular > 0) {
    std::cerr << program << ": " << singular
              << " receiver-frequency pairs without a tensor: the two sources are parallel there\n";
    return csamt::exit_guard;
  }
  return csamt::exit_ok;
}

int run(int argc, char** argv) {
  sv::Options opt;
  try {
    opt = sv::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const sv::UsageError& e) {
    usage_error(e.what());
  }
  if (opt.help || opt.version) {
    // Nothing but the text: no file is read or written.  A text that cannot
    // be written is a failure like any other output.
    const std::string text = opt.help ? sv::usage_text() : sv::version_text();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      fail(std::string("cannot write standard output: ") + std::strerror(errno != 0 ? errno : EIO),
           csamt::exit_output_io);
    }
    return csamt::exit_ok;
  }
  if (opt.batch()) return sv::run_batch_tool(opt);
  // The table goes to standard output when no other output is asked for.
  if (opt.csv_path.empty() && opt.plot_path.empty() && opt.edi_dir.empty()) opt.csv_path = "-";
  try {
    sv::check_output_paths(opt.model_path, opt.csv_path, opt.plot_path, opt.edi_dir);
    sv::check_plot_name(opt);
  } catch (const sv::UsageError& e) {
    usage_error(e.what());
  }

  sv::handle_interruptions();
  // Any stop of the process (a trap on this thread, say) leaves no temporary
  // output file behind.
  csamt::fatal::at_stop(sv::remove_temporary_outputs);
  csamt::arm_traps();

  std::unique_ptr<csamt1d::Model> model;
  try {
    model = std::make_unique<csamt1d::Model>(csamt1d::Model::read_file(opt.model_path));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    fail(e.what(), csamt::exit_model_input);
  }
  if (opt.source_survey()) return source_survey(opt, *model);
  if (opt.stop_on_failure) {
    // Stopping at the first failure: a refused receiver is found before
    // anything is computed.
    try {
      sv::check_receivers(opt.receivers);
    } catch (const csamt1d::ReceiverError& e) {
      fail(e.what(), csamt::exit_guard);
    }
  }

  Outputs out(opt);
  std::optional<sv::OutputFile>& csv = out.csv;
  std::optional<sv::OutputFile>& plot = out.plot;

  const std::size_t total = opt.receivers.size() * opt.freqs.size();
  sv::Progress progress(total, stderr);
  sv::SurveyResult result;
  try {
    result = sv::run_survey(*model, opt.receivers, opt.freqs, opt.threads,
                            progress.enabled() ? sv::ProgressFn([&progress](std::size_t done, std::size_t) {
                              progress.update(done);
                            })
                                               : sv::ProgressFn(),
                            opt.stop_on_failure, opt.integration);
  } catch (const std::exception& e) {
    // No thread could be started, memory ran out, or another fault of the run
    // itself: not a property of the receivers.
    const sv::RunFailure f = sv::run_failure(e);
    fail(f.message, f.status);
  }
  progress.finish(result.evaluated);

  // The linear solver's messages, in receiver-frequency order.
  for (std::size_t r = 0; r < result.receivers.size(); ++r) {
    for (std::size_t j = 0; j < result.freqs.size(); ++j) {
      const std::string& m = result.messages[r * result.freqs.size() + j];
      if (m.empty()) continue;
      std::cerr << sv::where_text(r + 1, result.receivers[r], result.freqs[j]) << ":\n" << m;
      if (m.back() != '\n') std::cerr << '\n';
    }
  }

  const std::size_t failed = result.failures();
  if (opt.stop_on_failure && failed > 0) {
    // The first failure in receiver-frequency order among those seen; no
    // output is written and the old files stay.
    const std::size_t first = report_failures(result, true);
    csamt::fatal::flush_all();
    return sv::exit_status(result.status[first]);
  }
  const std::size_t first = report_failures(result, false);

  try {
    if (csv) {
      sv::write_csv(csv->begin(), result);
      csv->commit();
    }
    if (plot) {
      // Drawn before its temporary file exists.
      const std::string svg = sv::survey_picture(result, sv::scalar_sections(result), opt.section_period, opt.model_path);
      plot->begin() << svg;
      plot->commit();
    }
  } catch (const sv::OutputError& e) {
    fail(e.what(), csamt::exit_output_io);
  }

  {
    const std::size_t nf = result.freqs.size();
    csamt::fatal::flush_all();
    std::cerr << sv::inaccurate_summary(result.status, sv::row_estimates(result), [&](std::size_t i) {
      return sv::where_text(i / nf + 1, result.receivers[i / nf], result.freqs[i % nf]);
    });
  }
  if (failed > 0) {
    const std::size_t nf = result.freqs.size();
    const std::size_t r = first / nf;
    std::string line = std::string(program) + ": " + std::to_string(failed) + " of " + std::to_string(total) +
                       " evaluations failed (the first: " +
                       sv::where_text(r + 1, result.receivers[r], result.freqs[first % nf]) + ", " +
                       sv::status_text(result.status[first]) + ")";
    line += csv ? "; their rows have empty numbers and the reason in the status column\n"
                : "; they are left out of the plot\n";
    csamt::fatal::flush_all();
    std::cerr << line;
    csamt::fatal::flush_all();
    return sv::exit_status(result.status[first]);
  }
  csamt::fatal::flush_all();
  return csamt::exit_ok;
}

// The run in this process, the faults of the run itself reported.
int run_in_this_process(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    sv::remove_temporary_outputs();
    csamt::fatal::flush_all();
    std::cerr << program << ": out of memory\n";
    return EXIT_FAILURE;
  } catch (const std::exception& e) {
    sv::remove_temporary_outputs();
    csamt::fatal::flush_all();
    std::cerr << program << ": internal error: " << e.what() << '\n';
    return EXIT_FAILURE;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a closed standard descriptor must not become
  // an output file.
  if (!csamt::open_standard_streams()) return EXIT_FAILURE;
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG and is
  // reported like any failed write (status 7, the file named, temporaries
  // removed), where SIGXFSZ would end the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef CSAMT_HAVE_MPI
  // Started by mpirun (or srun): the same run spread over the job's processes.
  if (sv::launched_by_mpi()) return sv::mpi_main(argc, argv, run_in_this_process);
#endif
  return run_in_this_process(argc, argv);
}
