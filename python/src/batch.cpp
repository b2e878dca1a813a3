/*
 * Runs a batch through the engine and spreads the results over the caller's flat arrays. The raw
 * inputs are wrapped in a Work, run() blocks until the workers are done, and only then does the
 * calling thread walk the cells in index order. Successful cells are copied out by write, the
 * others go through blank, and failures are collected on the way. The arrays must have room for
 * models.size() * nr * nf cells.
 */
#include "batch.hpp"

#include <algorithm>
#include <cfenv>
#include <limits>

namespace csamt1d::python {

namespace {

// Expects a real failure: run_batch filters out ok and not_run first, as both would come out as
// `other` here.
FailureKind kind_of(CellOutcome o) {
  switch (o) {
    case CellOutcome::singular_matrix:
      return FailureKind::singular;
    case CellOutcome::numerical:
      return FailureKind::numerical;
    case CellOutcome::memory:
      return FailureKind::memory;
    case CellOutcome::refused_point:
      return FailureKind::beyond_range;
    case CellOutcome::refused_receiver:
    case CellOutcome::refused_argument:
      return FailureKind::refused;
    default:
      return FailureKind::other;
  }
}

void blank(const BatchArrays& out, std::size_t i) noexcept {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::complex<double> cnan(nan, nan);
  std::fill_n(out.fields + i * 10, 10, cnan);
  std::fill_n(out.z + i * 4, 4, cnan);
  std::fill_n(out.tipper + i * 2, 2, cnan);
  std::fill_n(out.rho_a + i * 4, 4, nan);
  std::fill_n(out.phase + i * 4, 4, nan);
  // Only the two error arrays and integration_used may be null; the five above must be present.
  if (out.field_errors != nullptr) std::fill_n(out.field_errors + i * 10, 10, nan);
  if (out.tensor_errors != nullptr) std::fill_n(out.tensor_errors + i * 6, 6, nan);
  if (out.integration_used != nullptr) out.integration_used[i] = -1;
}

void write(const BatchArrays& out, std::size_t i, const Response& res) noexcept {
  if (out.integration_used != nullptr) out.integration_used[i] = static_cast<int>(res.integration);
  std::complex<double>* fo = out.fields + i * 10;
  // The x-dipole fills slots 0-4 of the cell and the y-dipole 5-9; for i = 2, hy of the y-dipole
  // lands in fields[28].
  for (const DipoleFields* d : {&res.fields.x, &res.fields.y}) {
    *fo++ = d->ex;
    *fo++ = d->ey;
    *fo++ = d->hx;
    *fo++ = d->hy;
    *fo++ = d->hz;
  }
  const Tensor& t = res.tensor;
  std::complex<double>* zo = out.z + i * 4;
  zo[0] = t.zxx;
  zo[1] = t.zxy;
  zo[2] = t.zyx;
  zo[3] = t.zyy;
  out.tipper[i * 2] = t.a;
  out.tipper[i * 2 + 1] = t.b;
  for (int e = 0; e < 4; ++e) {
    out.rho_a[i * 4 + e] = res.sounding[e].rho_a;
    out.phase[i * 4 + e] = res.sounding[e].phase_deg;
  }
  if (out.field_errors != nullptr) {
    double* eo = out.field_errors + i * 10;
    for (const DipoleErrors* d : {&res.field_errors.x, &res.field_errors.y}) {
      *eo++ = d->ex;
      *eo++ = d->ey;
      *eo++ = d->hx;
      *eo++ = d->hy;
      *eo++ = d->hz;
    }
  }
  if (out.tensor_errors != nullptr) {
    const TensorErrors& te = res.tensor_errors;
    double* to = out.tensor_errors + i * 6;
    to[0] = te.zxx;
    to[1] = te.zxy;
    to[2] = te.zyx;
    to[3] = te.zyy;
    to[4] = te.a;
    to[5] = te.b;
  }
}

}  // namespace

BatchOutcome run_batch(const std::vector<Model>& models, const double* receivers, std::size_t nr,
                       const double* freqs, std::size_t nf, unsigned threads, Integration integration,
                       const BatchArrays& out, bool stop_on_failure,
                       const std::function<void(std::size_t, std::size_t)>& progress,
                       const CancelToken* cancel) {
  std::vector<Point> points(nr);
  for (std::size_t r = 0; r < nr; ++r) points[r] = {receivers[2 * r], receivers[2 * r + 1]};
  // Work only holds spans, so points has to stay alive until run() returns.
  const Work work{models, points, std::span<const double>(freqs, nf), integration};

  RunOptions options;
  // The engine reads 0 as one worker per hardware thread; here 0 becomes a single worker.
  options.threads = std::min(std::max(threads, 1u), max_threads);
  options.stop_on_failure = stop_on_failure;
  options.progress = progress;
  options.progress_interval = std::chrono::milliseconds(200);
  options.cancel = cancel;
  // Falling back to the calling thread would run worker_start there and replace the caller's own
  // floating-point environment.
  options.run_on_caller_when_refused = false;
  // A known environment whatever the calling thread uses: the results do not
  // depend on a flush-to-zero mode or a rounding direction set elsewhere in
  // the process.
  options.hooks.worker_start = [] { std::fesetenv(FE_DFL_ENV); };
  // If this throws, no output array has been touched yet.
  RunResult r = run(work, options);

  BatchOutcome o;
  o.threads = r.threads;
  for (std::size_t i = 0; i < r.status.size(); ++i) {
    const CellStatus& s = r.status[i];
    if (s.ok()) {
      write(out, i, r.responses[i]);
      continue;
    }
    blank(out, i);
    // A cell that never ran keeps its NaN slots but is not reported as a failure.
    if (s.outcome == CellOutcome::not_run) continue;
    o.failures.push_back({i, kind_of(s.outcome), s.message});
  }
  // The loop went by increasing index, so the front is the lowest failing cell.
  if (!o.failures.empty()) o.failure = o.failures.front();
  o.messages = std::move(r.messages);
  return o;
}

}  // namespace csamt1d::python
