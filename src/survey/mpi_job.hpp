// csamt1d-survey as an MPI job (built when CMake finds MPI).
//
// A world of one process (mpirun -np 1, a job step of one task, a singleton)
// is the run in one process: the same outputs, messages and exit status as a
// start without a launcher.  When the launcher's environment gives the size
// of the world as 1, MPI is not even started; otherwise MPI_Init learns it
// and, for one process, MPI_Finalize follows at once.
//
// A survey on sources of its own (--source, --dipole, --edi, --rotate,
// --columns) runs in one process too, on rank 0: every rank calls
// MPI_Finalize, ranks 1 and up end with status 0, and rank 0, after a note on
// standard error, runs the single-process survey on its own --threads
// threads.  Its outputs (CSV, SVG, EDI files) and exit status are those of
// the run without a launcher, which mpirun returns.
//
// For a plain survey or a batch of models, every rank parses the same command
// line; rank 0 alone reads the model files, checks the receivers and opens
// the outputs (so only rank 0 needs the files), then sends the job to the
// other ranks.  The tasks are handed out in ranges by rank 0 as the ranks
// ask for them (mpi_distribute.hpp), each rank runs them on its own threads,
// and rank 0 gathers the results by task index and writes the outputs: the
// same bytes as a run in one process.
//
// A task that fails on any rank (floating-point trap, singular matrix, a point
// the integration cannot take) is sent to rank 0, which writes the message the
// single-process run would write, names the rank, and ends the whole job with
// MPI_Abort and the run's exit status.  Every rank returns the status of the
// run, so mpirun's exit status is the single-process run's.
#pragma once

namespace csamt::survey {

// True when the process was started by an MPI launcher (mpirun, mpiexec,
// srun): the launcher's environment variables are set.
bool launched_by_mpi();

// The size of the world as the launcher's environment gives it
// (OMPI_COMM_WORLD_SIZE, else PMI_SIZE when no PMIx rank is set); 0 when it
// gives none, or none that is a positive count.
long launcher_world_size();

// The run of the tool in one process: command line to exit status.
using SingleProcessRun = int (*)(int argc, char** argv);

// The whole run under MPI: MPI_Init to MPI_Finalize, or `alone` where the
// run is in one process (see above).  Returns the exit status.
int mpi_main(int argc, char** argv, SingleProcessRun alone);

}  // namespace csamt::survey
