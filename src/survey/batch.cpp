/*
 * Runs every model, receiver and frequency of a job on the engine and turns the results into
 * statuses, messages and tables. run_batch hands the job over as batch_work and gets back flat
 * vectors indexed by task; model_survey cuts one model's stretch out of them, and write_batch_csv
 * passes each stretch to the single-model writer. The task index links these steps, so the vectors
 * must keep the job's order and length.
 */
#include "survey/batch.hpp"

#include <ostream>
#include <sstream>

#include "survey/csv.hpp"

namespace csamt::survey {

std::string task_where(const BatchJob& job, std::size_t i) {
  const std::size_t r = job.receiver_of(i);
  std::string w = where_text(r + 1, job.receivers[r], job.freqs[job.freq_of(i)]);
  return job.named ? "model " + job.names[job.model_of(i)] + ", " + w : w;
}

std::string task_failure_text(const BatchJob& job, std::size_t i, const EvaluationStatus& status) {
  // A refused receiver's message goes out without the task's name, since the refusal does not
  // depend on the model or the frequency.
  if (status.outcome == Outcome::refused_receiver) return "csamt1d-survey: " + status.message + "\n";
  return failure_report(status, task_where(job, i));
}

csamt1d::Work batch_work(const BatchJob& job) {
  return {job.models, job.receivers, job.freqs, job.integration};
}

std::string call_where(const BatchJob& job, const csamt1d::EvaluationCall& call) {
  // Three arguments pick the survey's overload, so this is no recursion.
  const std::string w = call_where(job.receivers, job.freqs, call);
  return job.named ? "model " + job.names[call.model] + ", " + w : w;
}

BatchResult run_batch(const BatchJob& job, unsigned threads, const ProgressFn& progress, bool stop_on_failure) {
  const csamt1d::Work work = batch_work(job);
  csamt1d::RunResult r = run_cells(work, threads, progress, stop_on_failure,
                                   [&job](const csamt1d::EvaluationCall& call) { return call_where(job, call); });
  BatchResult out;
  // The statuses are derived from r before the moves below take its vectors.
  out.status = cell_statuses(r, work);
  out.responses = std::move(r.responses);
  out.messages = std::move(r.messages);
  if (stop_on_failure) {
    // The lowest failing task, the same for any number of threads.
    for (std::size_t i = 0; i < out.status.size(); ++i) {
      if (!out.status[i].ok()) throw TaskError(task_failure_text(job, i, out.status[i]), exit_status(out.status[i]));
    }
  }
  return out;
}

SurveyResult model_survey(const BatchJob& job, const BatchResult& result, std::size_t m) {
  SurveyResult s;
  s.receivers = job.receivers;
  s.freqs = job.freqs;
  const std::size_t per_model = job.receivers.size() * job.freqs.size();
  // With 3 receivers and 4 frequencies, model 2 (counted from 0) owns tasks 24 to 35.
  const auto first = static_cast<std::ptrdiff_t>(m * per_model);
  const auto last = first + static_cast<std::ptrdiff_t>(per_model);
  s.responses.assign(result.responses.begin() + first, result.responses.begin() + last);
  s.messages.assign(result.messages.begin() + first, result.messages.begin() + last);
  s.status.assign(result.status.begin() + first, result.status.begin() + last);
  s.evaluated = per_model;
  s.top_sigma = top_conductivity(job.models[m]);
  return s;
}

void write_task_messages(std::ostream& err, const BatchJob& job, const BatchResult& result) {
  for (std::size_t i = 0; i < result.messages.size(); ++i) {
    const std::string& m = result.messages[i];
    if (m.empty()) continue;
    err << task_where(job, i) << ":\n" << m;
    if (m.back() != '\n') err << '\n';
  }
}

std::string csv_field(const std::string& text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' ||
                                        text.back() == '\t'));
  if (!quote) return text;
  std::string q = "\"";
  // The text a,"b" becomes "a,""b""".
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + '"';
}

void write_batch_csv(std::ostream& out, const BatchJob& job, const BatchResult& result) {
  // Each model's rows are those of the single-model table, so that the columns
  // after "model" are always the single-model table's.
  bool header_written = false;
  // Without models the loop below would not run, so the header is written here.
  if (job.models.empty()) {
    out << "model," << csv_header() << '\n';
    return;
  }
  for (std::size_t m = 0; m < job.models.size(); ++m) {
    std::ostringstream table;
    write_csv(table, model_survey(job, result, m));
    const std::string text = table.str();
    const std::string field = csv_field(job.names[m]) + ",";
    std::size_t start = 0;
    bool first_line = true;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      // A last line without a line end is still taken whole.
      if (end == std::string::npos) end = text.size();
      const std::string_view line(text.data() + start, end - start);
      if (first_line) {
        // Only the first model's header line goes out, with "model," in front; the header lines of
        // later tables are dropped, and rows get the model's name instead.
        if (!header_written) out << "model," << line << '\n';
        header_written = true;
        first_line = false;
      } else {
        out << field << line << '\n';
      }
      start = end + 1;
    }
  }
}

}  // namespace csamt::survey
