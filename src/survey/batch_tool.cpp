/*
 * Carries a run of the command from parsed options to exit status. prepare_run checks the paths,
 * reads the models and opens the outputs; run_batch_tool then sets up interruption handling,
 * cleanup and traps, computes the tasks and hands the result to finish_run, which writes messages,
 * table, plot and summaries. PreparedRun carries the job, the open outputs and the refused models
 * between the two. A step that fails reports the reason itself and returns a status, so
 * run_batch_tool passes anything other than exit_ok straight on.
 */
#include "survey/batch_tool.hpp"

#include <cstdio>
#include <iostream>

#include "common/terminal_text.hpp"
#include "runtime/fatal.hpp"
#include "runtime/traps.hpp"
#include "survey/csv.hpp"
#include "survey/interruption.hpp"
#include "survey/model_batch.hpp"
#include "survey/output_collisions.hpp"
#include "survey/progress.hpp"
#include "survey/pseudo_section.hpp"
#include "survey/source_survey.hpp"

namespace csamt::survey {
namespace {

constexpr const char* program = "csamt1d-survey";

// A job holds every result in memory until it writes them (about 0.5 kB per
// task), as a single-model survey does.
constexpr std::size_t max_tasks = 2000000;

int usage_error(const std::string& message) {
  report(message);
  std::cerr << "Try '" << program << " --help' for more information.\n";
  return exit_usage;
}

// The reports of the failed tasks in task order, each whole; a refused
// receiver once (it fails for every model and frequency).  Returns the index
// of the first failure (the number of tasks when none failed).
std::size_t report_failures(const BatchJob& job, const BatchResult& result) {
  // The number of tasks stands for no failure until the first one is met.
  std::size_t first = result.status.size();
  std::string text;
  for (std::size_t i = 0; i < result.status.size(); ++i) {
    const EvaluationStatus& s = result.status[i];
    if (s.ok()) continue;
    if (first == result.status.size()) first = i;
    // With 2 receivers and 3 frequencies, a refusal of the second receiver fails tasks 3, 4 and 5
    // of model 0 and 9, 10 and 11 of model 1; task 3 alone is printed. The index in first is set
    // before this skip, so it does not depend on what is printed.
    if (s.outcome == Outcome::refused_receiver && (job.model_of(i) != 0 || job.freq_of(i) != 0)) continue;
    text += task_failure_text(job, i, s);
  }
  std::cerr << text;
  return first;
}

}  // namespace

void report(const std::string& message) {
  // Flushed first so that earlier output and this message keep their order when both streams share
  // a terminal.
  std::cout.flush();
  std::cerr << program << ": " << message << '\n';
  std::cerr.flush();
}

// The order matters: clashing paths are refused before a model is read, and the outputs are opened
// last, so a run refused for its models, receivers or size opens none.
int prepare_run(const Options& opt, PreparedRun& run) {
  BatchJob& job = run.job;
  job.receivers = opt.receivers;
  job.freqs = opt.freqs;
  job.named = opt.batch();
  job.integration = opt.integration;
  // With neither path given the table goes to "-"; with a plot path alone there is no table.
  const std::string csv_path = !opt.csv_path.empty() ? opt.csv_path : (opt.plot_path.empty() ? "-" : "");
  std::vector<std::string> inputs;  // files an output must not replace
  if (!opt.batch()) {
    inputs.push_back(opt.model_path);
  } else {
    for (const ModelSource& s : opt.model_sources) {
      // A directory is no single file to compare with an output, so it is left out here.
      if (s.kind != ModelSource::directory) inputs.push_back(s.path);
    }
  }
  try {
    for (const std::string& in : inputs) check_output_paths(in, csv_path, opt.plot_path);
  } catch (const UsageError& e) {
    return usage_error(e.what());
  }

  if (!opt.batch()) {
    try {
      job.models.push_back(csamt1d::Model::read_file(opt.model_path));
    } catch (const std::bad_alloc&) {
      // Running out of memory is passed on, not reported as a faulty model file.
      throw;
    } catch (const std::exception& e) {
      report(e.what());
      return exit_model_input;
    }
    job.names.push_back(opt.model_path);
    run.listed = 1;
  } else {
    std::vector<BatchModel> models;
    std::vector<std::string> notes;
    try {
      models = read_model_sources(opt.model_sources, &notes);
    } catch (const UsageError& e) {
      return usage_error(e.what());
    } catch (const BatchSourceError& e) {
      report(e.what());
      return exit_model_input;
    }
    for (const std::string& n : notes) report(n);
    // Counted before the refused models are taken out, for the summary in finish_run.
    run.listed = models.size();
    for (BatchModel& m : models) {
      // A refused model does not end the run: it is reported and left out, and the models after it
      // move up in the job's task indices.
      if (m.model) {
        job.names.push_back(m.name);
        job.models.push_back(std::move(*m.model));
      } else {
        report("model " + shown_path(m.name) + " refused: " + m.refusal);
        run.refused.push_back(m.name);
      }
    }
  }
  if (opt.stop_on_failure) {
    // Stopping at the first failure: a refused receiver is found before
    // anything is computed.
    try {
      check_receivers(job.receivers);
    } catch (const csamt1d::ReceiverError& e) {
      report(e.what());
      return exit_guard;
    }
  }
  // Counts accepted models only: 100 models, 200 receivers and 100 frequencies make exactly
  // 2000000 and pass.
  if (job.tasks() > max_tasks) {
    return usage_error("too large a batch: " + std::to_string(job.models.size()) + " models x " +
                       std::to_string(job.receivers.size()) + " receivers x " + std::to_string(job.freqs.size()) +
                       " frequencies; at most " + std::to_string(max_tasks) +
                       " evaluations (split it into several runs)");
  }
  try {
    if (!csv_path.empty()) run.csv.emplace(csv_path);
    if (!opt.plot_path.empty()) run.plot.emplace(opt.plot_path);
  } catch (const OutputError& e) {
    report(e.what());
    return exit_output_io;
  }
  return exit_ok;
}

// The outputs are written even when tasks failed; an output error returns at once, and its status
// takes precedence over those of failed tasks and refused models.
int finish_run(const Options& opt, PreparedRun& run, const BatchResult& result) {
  const BatchJob& job = run.job;
  write_task_messages(std::cerr, job, result);
  const std::size_t first = report_failures(job, result);
  const std::size_t failed = result.failures();
  try {
    if (run.csv) {
      if (job.named) {
        write_batch_csv(run.csv->begin(), job, result);
      } else {
        write_csv(run.csv->begin(), model_survey(job, result, 0));
      }
      run.csv->commit();
    }
    if (run.plot) {
      const SurveyResult one = model_survey(job, result, 0);
      const std::string svg = survey_picture(one, scalar_sections(one), opt.section_period, opt.model_path);
      run.plot->begin() << svg;
      run.plot->commit();
    }
  } catch (const OutputError& e) {
    report(e.what());
    return exit_output_io;
  }
  int status = exit_ok;
  {
    std::vector<double> estimate(result.responses.size(), 0.0);
    for (std::size_t i = 0; i < estimate.size(); ++i) {
      const csamt1d::Response& r = result.responses[i];
      // A failed task keeps the estimate 0.0, and its response is not read.
      if (result.status[i].ok()) estimate[i] = largest_estimate(reliability(r.tensor, r.tensor_errors));
    }
    std::cerr << inaccurate_summary(result.status, estimate, [&job](std::size_t i) { return task_where(job, i); });
  }
  if (failed > 0) {
    std::string line = std::to_string(failed) + " of " + std::to_string(job.tasks()) +
                       " evaluations failed (the first: " + task_where(job, first) + ", " +
                       status_text(result.status[first]) + ")";
    line += run.csv ? "; their rows have empty numbers and the reason in the status column"
                    : "; they are left out of the plot";
    report(line);
    // The first failure in task order sets the status, which a refused model below does not
    // replace.
    status = exit_status(result.status[first]);
  }
  if (!run.refused.empty()) {
    std::string names;
    for (const std::string& n : run.refused) names += (names.empty() ? "" : ", ") + shown_path(n);
    report(std::to_string(run.refused.size()) + " of " + std::to_string(run.listed) + " models refused (" + names +
           "); the table holds the other " + std::to_string(run.listed - run.refused.size()));
    if (status == exit_ok) status = exit_model_input;
  }
  fatal::flush_all();
  return status;
}

int run_batch_tool(const Options& opt) {
  PreparedRun run;
  if (const int status = prepare_run(opt, run); status != exit_ok) return status;
  handle_interruptions();
  // Any stop of the process leaves no temporary output file behind.
  fatal::at_stop(remove_temporary_outputs);
  // Arms the calling thread alone; a worker thread that computes has to arm its own.
  arm_traps();
  const std::size_t total = run.job.tasks();
  Progress progress(total, stderr);
  BatchResult result;
  try {
    result = run_batch(run.job, opt.threads,
                       progress.enabled()
                           ? ProgressFn([&progress](std::size_t done, std::size_t) { progress.update(done); })
                           : ProgressFn(),
                       opt.stop_on_failure);
  } catch (const TaskError& e) {
    // Stopping at the first failure: its report, no output written.
    write_task_messages(std::cerr, run.job, result);
    // The text is a whole report with its line ends, so it bypasses report, which would add its
    // own prefix and another line end.
    std::cerr << e.what();
    fatal::flush_all();
    return e.status();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    const RunFailure f = run_failure(e);
    report(f.message);
    return f.status;
  }
  progress.finish(total);
  return finish_run(opt, run, result);
}

}  // namespace csamt::survey
