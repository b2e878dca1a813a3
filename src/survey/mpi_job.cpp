#include "survey/mpi_job.hpp"

#include <mpi.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "runtime/fatal.hpp"
#include "runtime/traps.hpp"
#include "survey/batch_tool.hpp"
#include "survey/interruption.hpp"
#include "survey/mpi_distribute.hpp"
#include "survey/progress.hpp"

namespace csamt::survey {
namespace {

// The floating-point traps armed on the calling thread for a scope.  A rank's
// main thread computes (reads models, formats the outputs) with the traps
// armed, as the single-process run does, but talks to the MPI library with
// them off: the library's own arithmetic is not written for trapping.
class ArmedTraps {
 public:
  // The environment is saved before the traps are armed, so the destructor puts back the caller's
  // state. fesetenv also restores the exception flags, so flags raised inside the scope do not
  // leak out of it.
  ArmedTraps() {
    std::fegetenv(&saved_);
    arm_traps_on_this_thread();
  }
  ~ArmedTraps() { std::fesetenv(&saved_); }
  ArmedTraps(const ArmedTraps&) = delete;
  ArmedTraps& operator=(const ArmedTraps&) = delete;

 private:
  std::fenv_t saved_;
};

void put(std::vector<char>& b, const void* p, std::size_t n) {
  const char* c = static_cast<const char*>(p);
  b.insert(b.end(), c, c + n);
}

// Copies the object's bytes, so T must be trivially copyable. Callers name std::uint64_t
// explicitly for counts and flags, which fixes the width that get_value reads back.
template <class T>
void put_value(std::vector<char>& b, const T& v) {
  put(b, &v, sizeof v);
}

// A broadcast from rank 0 that waits without spinning (wait_quietly).
void broadcast(void* data, int count, MPI_Datatype type, MPI_Comm comm) {
  MPI_Request request;
  MPI_Ibcast(data, count, type, 0, comm, &request);
  wait_quietly(request);
}

// Copies with memcpy because `at` may be unaligned: after a 5-byte model name the next count
// starts at an odd offset. The caller must ask for the types in the order they were written.
template <class T>
T get_value(const std::vector<char>& b, std::size_t& at) {
  T v{};
  std::memcpy(&v, b.data() + at, sizeof v);
  at += sizeof v;
  return v;
}

// Rank 0's job (models, receivers, frequencies) to every rank, bit for bit.
void share_job(BatchJob& job, int rank, MPI_Comm comm) {
  // Layout: named flag, integration, model count; per model the name length, name, layer count and
  // three doubles per layer; then the receivers and the frequencies, each behind a count. A field
  // added to the job has to be added to both halves of this function, or the other ranks keep its
  // default.
  std::vector<char> b;
  if (rank == 0) {
    put_value<std::uint64_t>(b, job.named ? 1 : 0);
    put_value<std::uint64_t>(b, static_cast<std::uint64_t>(job.integration));
    put_value<std::uint64_t>(b, job.models.size());
    for (std::size_t m = 0; m < job.models.size(); ++m) {
      put_value<std::uint64_t>(b, job.names[m].size());
      put(b, job.names[m].data(), job.names[m].size());
      put_value<std::uint64_t>(b, job.models[m].size());
      for (const csamt1d::Layer& l : job.models[m].layers()) {
        put_value(b, l.sigma);
        put_value(b, l.anisotropy);
        put_value(b, l.thickness);
      }
    }
    put_value<std::uint64_t>(b, job.receivers.size());
    for (const Receiver& r : job.receivers) {
      put_value(b, r.x);
      put_value(b, r.y);
    }
    put_value<std::uint64_t>(b, job.freqs.size());
    for (double f : job.freqs) put_value(b, f);
  }
  // The size goes first because the other ranks' buffers are still empty; on rank 0 the resize
  // changes nothing.
  std::uint64_t size = b.size();
  broadcast(&size, 1, MPI_UINT64_T, comm);
  b.resize(static_cast<std::size_t>(size));
  // Broadcast in pieces below the int count limit.
  constexpr std::size_t piece = std::size_t{1} << 30;
  // All ranks now hold the same size and so make the same number of broadcasts. A buffer of 2.5
  // GiB goes as pieces of 1, 1 and 0.5 GiB.
  for (std::size_t at = 0; at < b.size(); at += piece) {
    broadcast(b.data() + at, static_cast<int>(std::min(piece, b.size() - at)), MPI_BYTE, comm);
  }
  if (rank == 0) return;
  std::size_t at = 0;
  job = BatchJob{};
  job.named = get_value<std::uint64_t>(b, at) != 0;
  job.integration = static_cast<csamt1d::Integration>(get_value<std::uint64_t>(b, at));
  const auto models = get_value<std::uint64_t>(b, at);
  for (std::uint64_t m = 0; m < models; ++m) {
    const auto n = get_value<std::uint64_t>(b, at);
    // The name is taken by its length, without a terminator, and `at` has to be moved past it by
    // hand.
    job.names.emplace_back(b.data() + at, static_cast<std::size_t>(n));
    at += static_cast<std::size_t>(n);
    const auto layers = get_value<std::uint64_t>(b, at);
    std::vector<csamt1d::Layer> ls;
    for (std::uint64_t k = 0; k < layers; ++k) {
      csamt1d::Layer l;
      l.sigma = get_value<double>(b, at);
      l.anisotropy = get_value<double>(b, at);
      l.thickness = get_value<double>(b, at);
      ls.push_back(l);
    }
    job.models.emplace_back(std::move(ls));
  }
  const auto receivers = get_value<std::uint64_t>(b, at);
  for (std::uint64_t k = 0; k < receivers; ++k) {
    Receiver r;
    r.x = get_value<double>(b, at);
    r.y = get_value<double>(b, at);
    job.receivers.push_back(r);
  }
  const auto freqs = get_value<std::uint64_t>(b, at);
  for (std::uint64_t k = 0; k < freqs; ++k) job.freqs.push_back(get_value<double>(b, at));
}

// run_job's answer when the survey is to run in one process, on rank 0
// (not an exit status: those are 0..255).
constexpr int run_on_rank_zero = -1;

int run_job(int argc, char** argv, MPI_Comm comm) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);

  // Every rank parses the same command line and so agrees on a usage error.
  Options opt;
  try {
    opt = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    if (rank == 0) {
      std::cerr << "csamt1d-survey: " << e.what() << '\n'
                << "Try 'csamt1d-survey --help' for more information.\n";
    }
    return exit_usage;
  }
  if (opt.help || opt.version) {
    if (rank == 0) std::cout << (opt.help ? usage_text() : version_text());
    return exit_ok;
  }
  if (opt.source_survey()) {
    // Every rank parsed the same options, so all take this branch together.
    if (rank == 0) {
      std::cerr << "csamt1d-survey: a survey on sources of its own (--source, --dipole, --edi, --rotate, "
                   "--columns) runs in one process: rank 0 of "
                << size << " computes it on its own threads, the other ranks end now\n";
    }
    return run_on_rank_zero;
  }

  install_trap_handler();
  divert_stops_to_job();

  PreparedRun run;
  int status = exit_ok;
  if (rank == 0) {
    ArmedTraps armed;
    status = prepare_run(opt, run);
    handle_interruptions();
    fatal::at_stop(remove_temporary_outputs);
  }
  broadcast(&status, 1, MPI_INT, comm);
  if (status != exit_ok) return status;
  share_job(run.job, rank, comm);

  const std::size_t total = run.job.tasks();
  Progress progress(total, rank == 0 ? stderr : nullptr);
  const ProgressFn report_progress =
      progress.enabled() ? ProgressFn([&progress](std::size_t done, std::size_t) { progress.update(done); })
                         : ProgressFn();
  const BatchResult result = distribute(run.job, opt.threads, comm, report_progress, opt.stop_on_failure);

  int final_status = exit_ok;
  if (rank == 0) {
    progress.finish(total);
    ArmedTraps armed;
    final_status = finish_run(opt, run, result);
  }
  broadcast(&final_status, 1, MPI_INT, comm);
  return final_status;
}

}  // namespace

// Only the presence of a variable counts, not its value; one of the four is enough.
bool launched_by_mpi() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"}) {
    if (std::getenv(name) != nullptr) return true;
  }
  return false;
}

long launcher_world_size() {
  // OpenMPI's launcher sets OMPI_COMM_WORLD_SIZE; a PMIx launcher that does
  // not (srun --mpi=pmix) tells the size only through MPI_Init, and a PMI_SIZE
  // beside its PMIX_RANK may be left from an enclosing job step.
  const char* text = std::getenv("OMPI_COMM_WORLD_SIZE");
  if (text == nullptr && std::getenv("PMIX_RANK") == nullptr) text = std::getenv("PMI_SIZE");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || n < 1) return 0;
  return n;
}

int mpi_main(int argc, char** argv, SingleProcessRun alone) {
  if (launcher_world_size() == 1) return alone(argc, argv);
  int provided = 0;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
    std::cerr << "csamt1d-survey: MPI could not be started\n";
    return 1;
  }
  int size = 1;
  int rank = 0;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  const int status = size == 1 ? run_on_rank_zero : run_job(argc, argv, MPI_COMM_WORLD);
  fatal::flush_all();
  MPI_Finalize();
  if (status != run_on_rank_zero) return status;
  // After MPI_Finalize the process is a plain one: the run's own stops
  // (fatal::stop, traps, interruptions) end it as they end a run without a
  // launcher, with no rank left waiting for it.
  return rank == 0 ? alone(argc, argv) : exit_ok;
}

}  // namespace csamt::survey
