// A batch job: every model at every receiver and frequency, decomposed into
// independent tasks.  Task i is model m, receiver r, frequency j with
//
//     i = (m * receivers + r) * frequencies + j,
//
// which is also the order of the table: model by model, receiver by receiver,
// each at every frequency in the order given.  One task evaluates both dipoles
// (the x- and y-directed sources share the layered-earth solution of every
// wavenumber, so splitting them would double the work).  The result of a task
// depends on nothing but its index, so any split of the tasks over threads and
// processes gives the same numbers bit for bit.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "survey/evaluation_status.hpp"
#include "survey/options.hpp"
#include "survey/survey.hpp"

namespace csamt::survey {

struct BatchJob {
  std::vector<std::string> names;  // model names, one per model
  std::vector<csamt1d::Model> models;
  std::vector<Receiver> receivers;
  std::vector<double> freqs;
  // Messages name the model ("model NAME, receiver 3 at ..."); off for a run
  // of one model given with --model, whose messages stay as they were.
  bool named = true;
  csamt1d::Integration integration = csamt1d::Integration::automatic;

  std::size_t tasks() const noexcept { return models.size() * receivers.size() * freqs.size(); }
  std::size_t model_of(std::size_t i) const noexcept { return i / (receivers.size() * freqs.size()); }
  std::size_t receiver_of(std::size_t i) const noexcept { return (i / freqs.size()) % receivers.size(); }
  std::size_t freq_of(std::size_t i) const noexcept { return i % freqs.size(); }
};

// "model two-layer, receiver 3 at (100, 0) m, 10 Hz" (receiver numbered from 1;
// without the model for an unnamed job).
std::string task_where(const BatchJob& job, std::size_t i);

// A task that ends the run: with --stop-on-failure the first failed
// evaluation, or a fault of the run itself.  The text is the report on
// standard error, whole, with its line ends; the status the run ends with.
class TaskError : public std::runtime_error {
 public:
  TaskError(const std::string& text, int status) : std::runtime_error(text), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

// The results of all tasks, by task index.
struct BatchResult {
  std::vector<csamt1d::Response> responses;
  std::vector<std::string> messages;      // the linear solver's message lines (usually empty)
  std::vector<EvaluationStatus> status;   // how each task ended

  void resize(std::size_t n) {
    responses.resize(n);
    messages.resize(n);
    status.resize(n);
  }
  std::size_t failures() const {
    std::size_t n = 0;
    for (const auto& s : status) n += !s.ok();
    return n;
  }
};

// The report of failed task i on standard error: for a refused receiver its
// message after "csamt1d-survey: ", otherwise failure_report with the task
// named.
std::string task_failure_text(const BatchJob& job, std::size_t i, const EvaluationStatus& status);

// The job as the engine's work: the job's tasks are the engine's cells.
csamt1d::Work batch_work(const BatchJob& job);

// call_where of the survey with the model named first for a named job.
std::string call_where(const BatchJob& job, const csamt1d::EvaluationCall& call);

// Every task on the library's engine (run_cells) with `threads` workers (0:
// one per core) of this process: the receivers of one model and frequency
// share kernel samples.  With `stop_on_failure` the lowest failed task (the
// same for any number of threads) is thrown as TaskError with its report and
// exit status.
BatchResult run_batch(const BatchJob& job, unsigned threads, const ProgressFn& progress = {},
                      bool stop_on_failure = false);

// Model m's part of the result as a single-model survey (for its table and plot).
SurveyResult model_survey(const BatchJob& job, const BatchResult& result, std::size_t m);

// The solver messages of every task, in task order, each after a line naming
// the task.
void write_task_messages(std::ostream& err, const BatchJob& job, const BatchResult& result);

// A CSV field: as it is, or in double quotes (inner quotes doubled) when it
// holds a comma, a quote, a line end or leading or trailing blanks.
std::string csv_field(const std::string& text);

// The table of a batch: the single-model table with a first column "model"
// naming each row's model, the models in batch order.
void write_batch_csv(std::ostream& out, const BatchJob& job, const BatchResult& result);

}  // namespace csamt::survey
