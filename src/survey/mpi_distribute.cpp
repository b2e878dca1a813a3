#include "survey/mpi_distribute.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "runtime/fatal.hpp"
#include "runtime/trap_recovery.hpp"
#include "runtime/traps.hpp"
#include "survey/output_file.hpp"
#include "csamt1d/engine.hpp"
#include "survey/evaluation_pool.hpp"

namespace csamt::survey {
namespace {

constexpr int tag_assign = 1;  // rank 0 -> rank: uint64 begin, end (end == begin: no more tasks)
constexpr int tag_result = 2;  // rank -> rank 0: a finished range, which also asks for the next
constexpr int tag_fail = 3;    // rank -> rank 0: the failure of a task
// With two ranges per rank, threads still have work while the result of one range travels and the
// next is on its way.
constexpr int ranges_in_flight = 2;
constexpr unsigned max_tasks_per_thread = 8;

// The responses travel as their bytes: the ranks run the same program, so the
// gathered numbers are those the rank computed, bit for bit.
static_assert(std::is_trivially_copyable_v<csamt1d::Response>);

// A trap or singular-matrix stop on a compute thread of this process: the
// first one is kept here for the rank's main thread to report, and the failing
// thread stops where it is (it cannot go on with its evaluation).
struct DivertedStop {
  std::atomic<int> state{0};  // 0 none, 1 being written, 2 ready
  int status = 0;
  char out[128] = {0};
  char err[640] = {0};
};
// Global because the stop handler gets no context argument through which to reach it.
DivertedStop diverted;
thread_local bool compute_thread = false;

// Cuts the text to cap - 1 characters and ends it with a NUL in every case; a null src gives an
// empty string.
void copy_text(char* dst, std::size_t cap, const char* src) {
  std::size_t k = 0;
  if (src != nullptr) {
    for (; src[k] != '\0' && k + 1 < cap; ++k) dst[k] = src[k];
  }
  dst[k] = '\0';
}

// Async-signal-safe: atomics, plain copies and pause.
void divert(int status, const char* out, const char* err) {
  if (!compute_thread) return;  // the main thread stops as a single process does
  int expected = 0;
  // Of several threads stopping at once, only the one that moves state from 0 to 1 writes the
  // record; the others go straight to the pause.
  if (diverted.state.compare_exchange_strong(expected, 1)) {
    copy_text(diverted.out, sizeof diverted.out, out);
    copy_text(diverted.err, sizeof diverted.err, err);
    diverted.status = status;
    // Stored last: local_failure reads the fields only after it has seen 2, so it cannot meet a
    // half-written text.
    diverted.state.store(2);
  }
  for (;;) ::pause();
}

// Has to run on the compute thread itself, since compute_thread is thread-local; without it divert
// would return at once for that thread.
void init_compute_thread() {
  arm_traps_on_this_thread();
  set_trap_recovery(true);
  compute_thread = true;
}


struct Failure {
  int status = 1;
  std::string out;  // for standard output (the trap line)
  std::string err;  // for standard error
};

std::optional<Failure> local_failure(const csamt1d::Feed* feed) {
  if (diverted.state.load() == 2) return Failure{diverted.status, diverted.out, diverted.err};
  const std::exception_ptr e = feed != nullptr ? feed->error() : nullptr;
  if (!e) return std::nullopt;
  try {
    std::rethrow_exception(e);
  } catch (const TaskError& t) {
    return Failure{t.status(), "", t.what()};
  } catch (const std::exception& x) {
    const RunFailure f = run_failure(x);
    return Failure{f.status, "", "csamt1d-survey: " + f.message + "\n"};
  } catch (...) {
    return Failure{1, "", "csamt1d-survey: an evaluation failed\n"};
  }
}

// Byte buffers of the messages.
void put_bytes(std::vector<char>& b, const void* p, std::size_t n) {
  const char* c = static_cast<const char*>(p);
  b.insert(b.end(), c, c + n);
}

// Written in the machine's own byte order, which Reader takes back unchanged.
void put_u64(std::vector<char>& b, std::uint64_t v) { put_bytes(b, &v, sizeof v); }

// The length goes first, so the text may be empty or hold NUL or LF characters.
void put_string(std::vector<char>& b, const std::string& s) {
  put_u64(b, s.size());
  put_bytes(b, s.data(), s.size());
}

// Takes values from a received buffer in the order they were put. It keeps pointers into the
// vector, which must not be resized or freed while the reader is in use. Each read checks the
// bytes left before it copies and throws when they are too few.
class Reader {
 public:
  explicit Reader(const std::vector<char>& b) : p_(b.data()), end_(b.data() + b.size()) {}
  void bytes(void* out, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) throw std::runtime_error("a truncated message between the ranks");
    std::memcpy(out, p_, n);
    p_ += n;
  }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    bytes(&v, sizeof v);
    return v;
  }
  std::string string() {
    const std::uint64_t n = u64();
    // Compared as 64-bit values before the narrowing cast, so a huge length is refused and not cut
    // to a small one.
    if (static_cast<std::uint64_t>(end_ - p_) < n) throw std::runtime_error("a truncated message between the ranks");
    std::string s(p_, static_cast<std::size_t>(n));
    p_ += n;
    return s;
  }

 private:
  const char* p_;
  const char* end_;
};

void put_status(std::vector<char>& b, const EvaluationStatus& s) {
  put_u64(b, static_cast<std::uint64_t>(s.outcome));
  // Widened with its sign: -1 travels as 64 one bits and get_status turns it back into -1.
  put_u64(b, static_cast<std::uint64_t>(static_cast<std::int64_t>(s.trap_code)));
  put_u64(b, s.trap_pc);
  put_string(b, s.message);
}

// The order of the reads must match put_status field by field, as the bytes carry no tags.
EvaluationStatus get_status(Reader& r) {
  EvaluationStatus s;
  s.outcome = static_cast<Outcome>(r.u64());
  s.trap_code = static_cast<int>(static_cast<std::int64_t>(r.u64()));
  s.trap_pc = r.u64();
  s.message = r.string();
  return s;
}

std::vector<char> pack_failure(const Failure& f) {
  std::vector<char> b;
  put_u64(b, static_cast<std::uint64_t>(f.status));
  put_string(b, f.out);
  put_string(b, f.err);
  return b;
}

Failure unpack_failure(const std::vector<char>& b) {
  Reader r(b);
  Failure f;
  f.status = static_cast<int>(r.u64());
  f.out = r.string();
  f.err = r.string();
  return f;
}

// Writes the failure as the single-process run would, names the rank, and
// ends the job with the failure's status.
[[noreturn]] void abort_job(const Failure& f, int failed_rank, int size, MPI_Comm comm) {
  // The trap line is flushed to standard output before anything goes to standard error, which
  // keeps the two in order on a shared terminal.
  std::cout << f.out;
  std::cout.flush();
  std::cerr << f.err << "csamt1d-survey: the evaluation failed on rank " << failed_rank << " of " << size
            << "; ending the job\n";
  std::cerr.flush();
  fatal::flush_all();
  // Has to come before MPI_Abort, which may end this process without returning.
  remove_temporary_outputs();
  MPI_Abort(comm, f.status);
  ::_exit(f.status);
}

// Sends the failure to rank 0 and waits to be ended by its MPI_Abort.
[[noreturn]] void fail_rank(const Failure& f, MPI_Comm comm) {
  std::vector<char> b = pack_failure(f);
  MPI_Send(b.data(), static_cast<int>(b.size()), MPI_BYTE, 0, tag_fail, comm);
  // 600 sleeps of 100 ms make the minute.
  for (int k = 0; k < 600; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Rank 0 did not end the job within a minute: end this rank with the
  // failure's status, and the launcher ends the others.
  std::fputs(f.out.c_str(), stdout);
  std::fputs(f.err.c_str(), stderr);
  fatal::flush_all();
  ::_exit(f.status);
}

// The size of the next range for a rank with `threads` threads: a share of
// the tasks left in proportion to its threads, half of what an even split
// would give, between 1 and 8 per thread.
std::size_t range_size(std::size_t left, unsigned threads, std::size_t all_threads) {
  // With 100 tasks left and 4 of 16 threads, an even split would give 25; the share is (400 + 31)
  // / 32 = 13, half of that rounded up, and the cap is 32. Ranges shrink as the tasks run out, so
  // the ranks finish close together. `threads` must be at least 1, or the upper bound of the clamp
  // would fall below the lower.
  if (left == 0) return 0;
  const std::size_t share = (left * threads + 2 * all_threads - 1) / (2 * all_threads);
  const std::size_t most = std::min<std::size_t>(left, std::size_t{max_tasks_per_thread} * threads);
  return std::clamp<std::size_t>(share, 1, most);
}

// The rank's engine: the tool's workers (traps armed, recovery on), each a
// compute thread whose unrecovered stops are diverted to the job.
std::unique_ptr<csamt1d::Feed> start_feed(const BatchJob& job, const csamt1d::Work& work, unsigned threads,
                                          MPI_Comm comm, int rank, int size) {
  try {
    csamt1d::RunOptions options = tool_run_options(
        threads, {}, false, [&job](const csamt1d::EvaluationCall& call) { return call_where(job, call); });
    options.hooks.worker_start = init_compute_thread;
    return std::make_unique<csamt1d::Feed>(work, options);
  } catch (const std::exception& e) {
    const Failure f{1, "", std::string("csamt1d-survey: no worker thread could be started: ") + e.what() + "\n"};
    if (rank == 0) abort_job(f, 0, size, comm);
    fail_rank(f, comm);
  }
}

// A finished range into the records at [i - base] (the job's own records
// on rank 0, a message's on the others); the failure that ends the job
// with `stop_on_failure` (the range's first failed task) or a fault of the
// run (memory) comes back as a Failure.
std::optional<Failure> take_range(const BatchJob& job, const csamt1d::Work& work, csamt1d::FinishedRange& done,
                                  csamt1d::Response* responses, std::string* messages, EvaluationStatus* status,
                                  std::size_t base, bool stop_on_failure) {
  std::optional<Failure> failure;
  for (std::size_t i = done.range.begin; i < done.range.end; ++i) {
    const std::size_t k = i - done.range.begin;
    EvaluationStatus st;
    try {
      st = cell_status(done.status[k], work.receiver_of(i) + 1);
    } catch (const std::exception& x) {
      const RunFailure f = run_failure(x);
      return Failure{f.status, "", "csamt1d-survey: " + f.message + "\n"};
    }
    if (done.status[k].ok()) {
      mark_reliability(st, reliability(done.responses[k].tensor, done.responses[k].tensor_errors));
    } else if (stop_on_failure && !failure) {
      failure = Failure{exit_status(st), "", task_failure_text(job, i, st)};
    }
    responses[i - base] = done.responses[k];
    messages[i - base] = std::move(done.messages[k]);
    status[i - base] = std::move(st);
  }
  return failure;
}

BatchResult run_root(const BatchJob& job, const std::vector<unsigned>& threads, MPI_Comm comm, int size,
                     const ProgressFn& progress, bool stop_on_failure) {
  const std::size_t total = job.tasks();
  std::size_t all_threads = 0;
  for (unsigned t : threads) all_threads += t;
  BatchResult out;
  out.resize(total);

  std::size_t next = 0;
  auto take = [&](unsigned t) {
    const std::size_t n = range_size(total - next, t, all_threads);
    const csamt1d::CellRange r{next, next + n};
    next += n;
    return r;
  };
  std::vector<int> empties(static_cast<std::size_t>(size), 0);
  auto assign = [&](int rank) {
    const csamt1d::CellRange r = take(threads[static_cast<std::size_t>(rank)]);
    const std::uint64_t msg[2] = {r.begin, r.end};
    MPI_Send(msg, 2, MPI_UINT64_T, rank, tag_assign, comm);
    if (r.empty()) ++empties[static_cast<std::size_t>(rank)];
  };

  const csamt1d::Work work = batch_work(job);
  std::unique_ptr<csamt1d::Feed> feed = start_feed(job, work, threads[0], comm, 0, size);
  for (int slot = 0; slot < ranges_in_flight; ++slot) {
    for (int rank = 1; rank < size; ++rank) assign(rank);
  }
  for (int slot = 0; slot < ranges_in_flight; ++slot) {
    const csamt1d::CellRange r = take(threads[0]);
    if (!r.empty()) feed->add({r.begin, r.end});
  }

  auto workers_done = [&] {
    for (int rank = 1; rank < size; ++rank) {
      if (empties[static_cast<std::size_t>(rank)] < ranges_in_flight) return false;
    }
    return true;
  };
  std::size_t gathered = 0;
  std::vector<char> buf;
  auto last_report = std::chrono::steady_clock::now();
  while (gathered < total || !workers_done()) {
    if (const auto f = local_failure(feed.get())) abort_job(*f, 0, size, comm);
    bool busy = false;
    for (;;) {
      int flag = 0;
      MPI_Status st;
      MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, comm, &flag, &st);
      if (!flag) break;
      busy = true;
      int count = 0;
      MPI_Get_count(&st, MPI_BYTE, &count);
      buf.resize(static_cast<std::size_t>(count));
      MPI_Recv(buf.data(), count, MPI_BYTE, st.MPI_SOURCE, st.MPI_TAG, comm, MPI_STATUS_IGNORE);
      if (st.MPI_TAG == tag_fail) abort_job(unpack_failure(buf), st.MPI_SOURCE, size, comm);
      if (st.MPI_TAG != tag_result) continue;
      Reader r(buf);
      const std::uint64_t begin = r.u64();
      const std::uint64_t end = r.u64();
      if (begin > end || end > total) {
        abort_job(Failure{1, "", "csamt1d-survey: internal error: a result outside the job\n"}, st.MPI_SOURCE, size,
                  comm);
      }
      for (std::uint64_t i = begin; i < end; ++i) {
        r.bytes(&out.responses[i], sizeof(csamt1d::Response));
        out.messages[i] = r.string();
        out.status[i] = get_status(r);
      }
      gathered += end - begin;
      assign(st.MPI_SOURCE);
    }
    for (csamt1d::FinishedRange& done : feed->take_finished()) {
      busy = true;
      if (const auto f = take_range(job, work, done, out.responses.data(), out.messages.data(), out.status.data(), 0,
                                    stop_on_failure)) {
        abort_job(*f, 0, size, comm);
      }
      gathered += done.range.size();
      const csamt1d::CellRange r = take(threads[0]);
      if (!r.empty()) feed->add({r.begin, r.end});
    }
    if (progress) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last_report >= std::chrono::milliseconds(250)) {
        progress(gathered, total);
        last_report = now;
      }
    }
    if (!busy) feed->wait_for_change(std::chrono::milliseconds(1));
  }
  if (progress) progress(gathered, total);
  return out;
}

void run_worker(const BatchJob& job, unsigned threads, MPI_Comm comm, int rank, int size, bool stop_on_failure) {
  const csamt1d::Work work = batch_work(job);
  std::unique_ptr<csamt1d::Feed> feed = start_feed(job, work, threads, comm, rank, size);
  int outstanding = ranges_in_flight;  // requests rank 0 has still to answer
  std::vector<char> buf;
  std::vector<csamt1d::Response> responses;
  std::vector<std::string> messages;
  std::vector<EvaluationStatus> status;
  while (outstanding > 0 || feed->unfinished() > 0) {
    if (const auto f = local_failure(feed.get())) fail_rank(*f, comm);
    bool busy = false;
    int flag = 0;
    MPI_Status st;
    MPI_Iprobe(0, tag_assign, comm, &flag, &st);
    if (flag) {
      busy = true;
      std::uint64_t msg[2] = {0, 0};
      MPI_Recv(msg, 2, MPI_UINT64_T, 0, tag_assign, comm, MPI_STATUS_IGNORE);
      --outstanding;
      const csamt1d::CellRange r{static_cast<std::size_t>(msg[0]), static_cast<std::size_t>(msg[1])};
      if (!r.empty()) feed->add({r.begin, r.end});
    }
    for (csamt1d::FinishedRange& done : feed->take_finished()) {
      busy = true;
      const std::size_t n = done.range.size();
      responses.resize(n);
      messages.assign(n, std::string());
      status.assign(n, EvaluationStatus{});
      if (const auto f = take_range(job, work, done, responses.data(), messages.data(), status.data(),
                                    done.range.begin, stop_on_failure)) {
        fail_rank(*f, comm);
      }
      buf.clear();
      put_u64(buf, done.range.begin);
      put_u64(buf, done.range.end);
      for (std::size_t k = 0; k < n; ++k) {
        put_bytes(buf, &responses[k], sizeof(csamt1d::Response));
        put_string(buf, messages[k]);
        put_status(buf, status[k]);
      }
      MPI_Send(buf.data(), static_cast<int>(buf.size()), MPI_BYTE, 0, tag_result, comm);
      ++outstanding;
    }
    if (!busy) feed->wait_for_change(std::chrono::milliseconds(1));
  }
}

}  // namespace

// Tests and sleeps in turn, so a long wait for another rank does not keep a core busy as a
// spinning MPI_Wait can.
void wait_quietly(MPI_Request& request) {
  for (;;) {
    int done = 0;
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// From here on a stop on a compute thread is only recorded; it is reported when the loop of
// run_root or run_worker next polls local_failure.
void divert_stops_to_job() { fatal::divert_stops(divert); }

// Collective: every rank of comm must call it with the same job, because only task indices are
// sent. Rank 0 gets the full result, the others an empty one.
BatchResult distribute(const BatchJob& job, unsigned threads, MPI_Comm comm, const ProgressFn& progress,
                       bool stop_on_failure) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);
  // Ranks may have different thread counts; the gathered counts set the share each one gets.
  unsigned mine = threads == 0 ? default_threads() : threads;
  std::vector<unsigned> all(static_cast<std::size_t>(size), 0);
  MPI_Request gather;
  // Nonblocking, so `mine` and `all` must stay untouched until wait_quietly returns. Only rank 0
  // receives the counts.
  MPI_Igather(&mine, 1, MPI_UNSIGNED, all.data(), 1, MPI_UNSIGNED, 0, comm, &gather);
  wait_quietly(gather);
  if (rank == 0) return run_root(job, all, comm, size, progress, stop_on_failure);
  run_worker(job, mine, comm, rank, size, stop_on_failure);
  return {};
}

}  // namespace csamt::survey
