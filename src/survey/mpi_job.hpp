// csamt1d-survey as an MPI job (built when CMake finds MPI).
//
// Every rank parses the same command line; rank 0 alone reads the model
// files, checks the receivers and opens the outputs (so only rank 0 needs the
// files), then sends the job to the other ranks.  The tasks are handed out in
// ranges by rank 0 as the ranks ask for them (mpi_distribute.hpp), each rank
// runs them on its own threads, and rank 0 gathers the results by task index
// and writes the outputs: the same bytes as a run in one process.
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

// The whole run under MPI: MPI_Init to MPI_Finalize.  Returns the exit status.
int mpi_main(int argc, char** argv);

}  // namespace csamt::survey
