#include "survey/batch_tool.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "runtime/fatal.hpp"
#include "runtime/traps.hpp"
#include "survey/csv.hpp"
#include "survey/model_batch.hpp"
#include "survey/progress.hpp"
#include "survey/svg_plot.hpp"

namespace csamt::survey {
namespace {

constexpr const char* program = "csamt1d-survey";

// A job holds every result in memory until it writes them (about 0.5 kB per
// task), as a single-model survey does.
constexpr std::size_t max_tasks = 2000000;

}  // namespace

bool OutputFile::open(const std::string& path, std::string& message) {
  path_ = path;
  if (path == "-") {
    stream_ = &std::cout;
    return true;
  }
  errno = 0;
  file_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!file_) {
    message = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
    return false;
  }
  stream_ = &file_;
  return true;
}

bool OutputFile::finish(std::string& message) {
  if (stream_ == nullptr) return true;
  stream_->flush();
  if (file_.is_open()) file_.close();
  if (!*stream_ || (path_ != "-" && file_.fail())) {
    message = "cannot write " + (path_ == "-" ? std::string("standard output") : path_) + ": " +
              std::strerror(errno ? errno : EIO);
    return false;
  }
  return true;
}

void report(const std::string& message) {
  std::cout.flush();
  std::cerr << program << ": " << message << '\n';
  std::cerr.flush();
}

int prepare_run(const Options& opt, PreparedRun& run) {
  BatchJob& job = run.job;
  job.receivers = opt.receivers;
  job.freqs = opt.freqs;
  job.named = opt.batch();
  if (!opt.batch()) {
    try {
      job.models.push_back(csamt1d::Model::read_file(opt.model_path));
    } catch (const std::exception& e) {
      report(e.what());
      return exit_model_input;
    }
    job.names.push_back(opt.model_path);
    run.listed = 1;
  } else {
    std::vector<BatchModel> models;
    try {
      models = read_model_sources(opt.model_sources);
    } catch (const BatchSourceError& e) {
      report(e.what());
      return exit_model_input;
    }
    run.listed = models.size();
    for (BatchModel& m : models) {
      if (m.model) {
        job.names.push_back(m.name);
        job.models.push_back(std::move(*m.model));
      } else {
        report("model " + m.name + " refused: " + m.refusal);
        run.refused.push_back(m.name);
      }
    }
  }
  try {
    check_receivers(job.receivers);
  } catch (const csamt1d::ReceiverError& e) {
    report(e.what());
    return exit_guard;
  }
  if (job.tasks() > max_tasks) {
    report("too large a batch: " + std::to_string(job.models.size()) + " models x " +
           std::to_string(job.receivers.size()) + " receivers x " + std::to_string(job.freqs.size()) +
           " frequencies; at most " + std::to_string(max_tasks) + " evaluations (split it into several runs)");
    std::cerr << "Try '" << program << " --help' for more information.\n";
    return exit_usage;
  }

  std::string message;
  const std::string csv_path = !opt.csv_path.empty() ? opt.csv_path : (opt.plot_path.empty() ? "-" : "");
  if (!csv_path.empty() && !run.csv.open(csv_path, message)) {
    report(message);
    return exit_output_io;
  }
  if (!opt.plot_path.empty() && !run.plot.open(opt.plot_path, message)) {
    report(message);
    return exit_output_io;
  }
  return exit_ok;
}

int finish_run(const Options& opt, PreparedRun& run, const BatchResult& result) {
  const BatchJob& job = run.job;
  write_task_messages(std::cerr, job, result);
  std::string message;
  if (std::ostream* out = run.csv.stream()) {
    if (job.named) {
      write_batch_csv(*out, job, result);
    } else {
      write_csv(*out, model_survey(job, result, 0));
    }
    if (!run.csv.finish(message)) {
      report(message);
      return exit_output_io;
    }
  }
  if (std::ostream* out = run.plot.stream()) {
    *out << svg_plot(model_survey(job, result, 0), opt.model_path);
    if (!run.plot.finish(message)) {
      report(message);
      return exit_output_io;
    }
  }
  if (!run.refused.empty()) {
    std::string names;
    for (const std::string& n : run.refused) names += (names.empty() ? "" : ", ") + n;
    report(std::to_string(run.refused.size()) + " of " + std::to_string(run.listed) + " models refused (" + names +
           "); the table holds the other " + std::to_string(run.listed - run.refused.size()));
    return exit_model_input;
  }
  fatal::flush_all();
  return exit_ok;
}

int run_batch_tool(const Options& opt) {
  arm_traps();
  PreparedRun run;
  if (const int status = prepare_run(opt, run); status != exit_ok) return status;
  const std::size_t total = run.job.tasks();
  Progress progress(total, stderr);
  BatchResult result;
  try {
    result = run_batch(run.job, opt.threads,
                       progress.enabled()
                           ? ProgressFn([&progress](std::size_t done, std::size_t) { progress.update(done); })
                           : ProgressFn());
  } catch (const TaskError& e) {
    report(e.what());
    return e.status();
  } catch (const std::exception& e) {
    // No thread could be started, memory ran out: a fault of the run itself.
    report(e.what());
    return 1;
  }
  progress.finish(total);
  return finish_run(opt, run, result);
}

}  // namespace csamt::survey
