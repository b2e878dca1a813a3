// The stages of a run of csamt1d-survey that a batch of models and an MPI job
// share: preparing the job (models read and reported, receivers checked,
// outputs opened, all before anything is computed), and finishing it (solver
// messages, table, plot, summary of refused models).  Each stage writes its
// own messages on standard error and returns the exit status; none ends the
// process, so that an MPI job can end all its ranks together.
#pragma once

#include <fstream>
#include <iosfwd>
#include <string>
#include <vector>

#include "survey/batch.hpp"
#include "survey/options.hpp"

namespace csamt::survey {

// An output file opened (and so emptied) before the evaluations start, so that
// an unwritable path is reported at once and not after a long run.
class OutputFile {
 public:
  // Opens `path` ("-": standard output).  False, with the message, on failure.
  bool open(const std::string& path, std::string& message);
  std::ostream* stream() const noexcept { return stream_; }
  // Flushes and closes; false, with the message, when a write failed.
  bool finish(std::string& message);

 private:
  std::string path_;
  std::ofstream file_;
  std::ostream* stream_ = nullptr;
};

struct PreparedRun {
  BatchJob job;
  std::vector<std::string> refused;  // names of the refused models, in batch order
  std::size_t listed = 0;            // models named by the batch, refused ones included
  OutputFile csv;
  OutputFile plot;
};

// "csamt1d-survey: <message>" on standard error.
void report(const std::string& message);

// Reads the models (a refused model of a batch is reported by name and left
// out), checks the receivers and the size of the job, opens the outputs.
// Returns exit_ok, or the status of the refusal after its message.
int prepare_run(const Options& opt, PreparedRun& run);

// Writes the solver messages, the table and the plot of a computed job and, in
// a batch with refused models, the summary.  Returns the exit status: exit_ok,
// exit_model_input when a model was refused, exit_output_io when an output
// could not be written.
int finish_run(const Options& opt, PreparedRun& run, const BatchResult& result);

// A batch in this process: prepare_run, run_batch on the threads of --threads,
// finish_run.
int run_batch_tool(const Options& opt);

}  // namespace csamt::survey
