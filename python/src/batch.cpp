#include "batch.hpp"

#include <algorithm>
#include <cfenv>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace csamt1d::python {

Batch::Batch(std::vector<Model> models, const double* receivers, std::size_t nr, const double* freqs, std::size_t nf,
             unsigned threads, Integration integration, BatchArrays out, bool stop_on_failure)
    : models_(std::move(models)),
      receivers_(receivers),
      nr_(nr),
      freqs_(freqs),
      nf_(nf),
      total_(models_.size() * nr * nf),
      integration_(integration),
      out_(out),
      stop_on_failure_(stop_on_failure),
      messages_(total_) {
  if (total_ == 0) return;
  std::size_t n = threads == 0 ? 1 : threads;
  if (n > max_threads) n = max_threads;  // the caller's bound too; no call starts more
  if (n > total_) n = total_;
  workers_.reserve(n);
  running_ = static_cast<unsigned>(n);
  for (std::size_t k = 0; k < n; ++k) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // The system refused another thread: go on with the workers running, or
      // report the refusal when there are none.
      std::lock_guard<std::mutex> lock(mutex_);
      running_ -= static_cast<unsigned>(n - k);
      if (k == 0) throw;
      if (running_ == 0) finished_cv_.notify_all();
      break;
    }
  }
}

Batch::~Batch() {
  cancel();
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
}

void Batch::cancel() noexcept { stop_.store(true, std::memory_order_relaxed); }

bool Batch::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return finished_cv_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

void Batch::wait() {
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
  std::sort(failures_.begin(), failures_.end(), [](const Failure& a, const Failure& b) { return a.index < b.index; });
}

void Batch::fail(std::size_t i, FailureKind kind, std::string message) {
  blank(i);
  std::lock_guard<std::mutex> lock(mutex_);
  Failure f{i, kind, std::move(message)};
  if (!failure_ || i < failure_->index) failure_ = f;
  failures_.push_back(std::move(f));
  if (stop_on_failure_) stop_.store(true, std::memory_order_relaxed);
}

void Batch::blank(std::size_t i) noexcept {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::complex<double> cnan(nan, nan);
  std::fill_n(out_.fields + i * 10, 10, cnan);
  std::fill_n(out_.z + i * 4, 4, cnan);
  std::fill_n(out_.tipper + i * 2, 2, cnan);
  std::fill_n(out_.rho_a + i * 4, 4, nan);
  std::fill_n(out_.phase + i * 4, 4, nan);
  if (out_.field_errors != nullptr) std::fill_n(out_.field_errors + i * 10, 10, nan);
  if (out_.tensor_errors != nullptr) std::fill_n(out_.tensor_errors + i * 6, 6, nan);
  if (out_.integration_used != nullptr) out_.integration_used[i] = -1;
}

void Batch::work() {
  // A known environment whatever the calling thread uses: the results do not
  // depend on a flush-to-zero mode or a rounding direction set elsewhere in
  // the process.
  std::fesetenv(FE_DFL_ENV);
  for (;;) {
    if (stop_.load(std::memory_order_relaxed)) break;
    const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= total_) break;
    evaluate_one(i);
    done_.fetch_add(1, std::memory_order_relaxed);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (--running_ == 0) finished_cv_.notify_all();
}

void Batch::evaluate_one(std::size_t i) {
  const std::size_t m = i / (nr_ * nf_);
  const std::size_t r = i / nf_ % nr_;
  const std::size_t j = i % nf_;
  const double x = receivers_[2 * r];
  const double y = receivers_[2 * r + 1];
  const double f = freqs_[j];
  try {
    std::ostringstream messages;
    const Response res = evaluate(models_[m], x, y, f, &messages, integration_);
    messages_[i] = messages.str();
    if (out_.integration_used != nullptr) out_.integration_used[i] = static_cast<int>(res.integration);
    std::complex<double>* fo = out_.fields + i * 10;
    for (const DipoleFields* d : {&res.fields.x, &res.fields.y}) {
      *fo++ = d->ex;
      *fo++ = d->ey;
      *fo++ = d->hx;
      *fo++ = d->hy;
      *fo++ = d->hz;
    }
    const Tensor& t = res.tensor;
    std::complex<double>* zo = out_.z + i * 4;
    zo[0] = t.zxx;
    zo[1] = t.zxy;
    zo[2] = t.zyx;
    zo[3] = t.zyy;
    out_.tipper[i * 2] = t.a;
    out_.tipper[i * 2 + 1] = t.b;
    for (int e = 0; e < 4; ++e) {
      out_.rho_a[i * 4 + e] = res.sounding[e].rho_a;
      out_.phase[i * 4 + e] = res.sounding[e].phase_deg;
    }
    if (out_.field_errors != nullptr) {
      double* eo = out_.field_errors + i * 10;
      for (const DipoleErrors* d : {&res.field_errors.x, &res.field_errors.y}) {
        *eo++ = d->ex;
        *eo++ = d->ey;
        *eo++ = d->hx;
        *eo++ = d->hy;
        *eo++ = d->hz;
      }
    }
    if (out_.tensor_errors != nullptr) {
      const TensorErrors& te = res.tensor_errors;
      double* to = out_.tensor_errors + i * 6;
      to[0] = te.zxx;
      to[1] = te.zxy;
      to[2] = te.zyx;
      to[3] = te.zyy;
      to[4] = te.a;
      to[5] = te.b;
    }
  } catch (const SingularMatrixError& e) {
    fail(i, FailureKind::singular, e.what());
  } catch (const NumericalError& e) {
    fail(i, FailureKind::numerical, e.what());
  } catch (const std::bad_alloc&) {
    fail(i, FailureKind::memory, "out of memory");
  } catch (const IntegrationError& e) {
    fail(i, FailureKind::beyond_range, e.what());
  } catch (const std::invalid_argument& e) {
    fail(i, FailureKind::refused, e.what());
  } catch (const std::exception& e) {
    fail(i, FailureKind::other, e.what());
  } catch (...) {
    fail(i, FailureKind::other, "unknown exception");
  }
}

}  // namespace csamt1d::python
