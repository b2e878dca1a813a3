// Dynamic distribution of the tasks of a batch job over the ranks of an MPI
// communicator, and the gathering of their results on rank 0.
//
// Rank 0 holds the count of tasks handed out.  Every rank, rank 0 included,
// runs its tasks on the library engine's feed (csamt1d::Feed: the receivers
// of one model and frequency within a range share kernel samples) and keeps
// two ranges in flight, so its threads go on with the second while the first one's results
// travel and the next range is asked for.  A rank's finished range goes to
// rank 0 as one message (the responses bit for bit, and the solver messages)
// which also asks for the next range; the answer is a range or, when all are
// handed out, an empty one.  Ranges shrink as the job nears its end (a share
// of the tasks left, in proportion to the asker's threads, at most 8 tasks per
// thread), so that slow tasks and slow ranks do not hold the others.
//
// The first ranges go out in rank order (rank 1, 2, ..., then rank 0's own),
// so the first task always runs on rank 1 when there is one.
//
// A failed evaluation (a trap recovered, a singular matrix, a refused receiver
// or point) is a result like any other, gathered with its status.  Failure of
// a rank: a fault of the run (memory), with --stop-on-failure the first
// failed evaluation of a finished range, or a trap or singular-matrix stop not recovered and diverted on
// a compute thread (fatal::divert_stops).  A rank
// other than 0 sends it to rank 0 and waits to be ended; rank 0 writes the
// failure's text (what the single-process run writes), a line naming the
// rank, and calls MPI_Abort with the failure's exit status.  A rank that waits
// more than a minute for rank 0's abort ends itself with that status, and a
// rank that dies outright is ended by the launcher together with the job, so
// no rank is left waiting for a dead one.
#pragma once

#include <mpi.h>

#include "survey/batch.hpp"

namespace csamt::survey {

// Completes a non-blocking collective, testing it every millisecond and
// sleeping in between.  A rank waiting for rank 0 (reading the models,
// writing the table) or for the last ranges of the job then leaves its cores
// to the ranks still computing, where a blocking collective would spin on them.
void wait_quietly(MPI_Request& request);

// Installs the diversion of the stops for this process (once, before any
// task runs).
void divert_stops_to_job();

// Runs every task of `job` on the ranks of `comm`, `threads` compute threads
// on each.  On rank 0 returns every result by task index; on the other ranks
// an empty result.  Does not return on a failure: the job is aborted.
// `progress` is called on rank 0 with (tasks gathered, tasks).
BatchResult distribute(const BatchJob& job, unsigned threads, MPI_Comm comm, const ProgressFn& progress = {},
                       bool stop_on_failure = false);

}  // namespace csamt::survey
