// The stages of a run of csamt1d-survey that a batch of models and an MPI job
// share: preparing the job (models read and reported, outputs checked, all
// before anything is computed), and finishing it (solver messages, reports of
// failed evaluations, table, plot, summaries of failures and refused models).  Each stage writes its
// own messages on standard error and returns the exit status; none ends the
// process, so that an MPI job can end all its ranks together.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "survey/batch.hpp"
#include "survey/options.hpp"
#include "survey/output_file.hpp"

namespace csamt::survey {

struct PreparedRun {
  BatchJob job;
  std::vector<std::string> refused;  // names of the refused models, in batch order
  std::size_t listed = 0;            // models named by the batch, refused ones included
  std::optional<OutputFile> csv;
  std::optional<OutputFile> plot;
};

// "csamt1d-survey: <message>" on standard error.
void report(const std::string& message);

// Reads the models (a refused model of a batch is reported by name and left
// out), checks the size of the job (and, stopping at the first failure, the
// receivers) and that the outputs can be written without replacing an input.
// Returns exit_ok, or the status of the refusal after its message.
int prepare_run(const Options& opt, PreparedRun& run);

// Writes the solver messages, the reports of failed tasks, the table and the
// plot of a computed job (each output replaced only when whole), then the
// summaries of failed tasks and of refused models.  Returns the exit status:
// that of the first failed task, else exit_model_input when a model was
// refused, exit_output_io when an output could not be written, else exit_ok.
int finish_run(const Options& opt, PreparedRun& run, const BatchResult& result);

// A batch in this process: prepare_run, run_batch on the threads of --threads,
// finish_run.
int run_batch_tool(const Options& opt);

}  // namespace csamt::survey
