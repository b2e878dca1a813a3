// The Python module's batch evaluation, as plain C++ (it holds no Python
// state): results laid out by index and equal to single evaluations, the same
// bytes for any number of workers, the lowest failing index for any number of
// workers, cancellation, progress, and an empty batch.  Built without Python, so that it
// also runs under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "batch.hpp"
#include "csamt1d/csamt1d.hpp"

namespace {

using csamt1d::Integration;
using csamt1d::Model;
using csamt1d::python::BatchOutcome;
using csamt1d::python::BatchArrays;
using csamt1d::python::FailureKind;
using cplx = std::complex<double>;

Model example_model() { return Model::read_file(std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in"); }

// Output arrays of a batch, each with a guard element past its end that must
// stay untouched.
struct Arrays {
  std::size_t n;
  std::vector<cplx> fields, z, tipper;
  std::vector<double> rho_a, phase, field_errors, tensor_errors;
  explicit Arrays(std::size_t count)
      : n(count),
        fields(count * 10 + 1, cplx(-7.0, -7.0)),
        z(count * 4 + 1, cplx(-7.0, -7.0)),
        tipper(count * 2 + 1, cplx(-7.0, -7.0)),
        rho_a(count * 4 + 1, -7.0),
        phase(count * 4 + 1, -7.0),
        field_errors(count * 10 + 1, -7.0),
        tensor_errors(count * 6 + 1, -7.0) {}
  BatchArrays view() {
    return {fields.data(), z.data(),          tipper.data(),        rho_a.data(),
            phase.data(),  field_errors.data(), tensor_errors.data()};
  }
  bool guards_intact() const {
    return fields.back() == cplx(-7.0, -7.0) && z.back() == cplx(-7.0, -7.0) && tipper.back() == cplx(-7.0, -7.0) &&
           rho_a.back() == -7.0 && phase.back() == -7.0 && field_errors.back() == -7.0 &&
           tensor_errors.back() == -7.0;
  }
  bool same_bytes(const Arrays& o) const {
    auto eq = [](const auto& a, const auto& b) {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
    };
    return eq(fields, o.fields) && eq(z, o.z) && eq(tipper, o.tipper) && eq(rho_a, o.rho_a) && eq(phase, o.phase) &&
           eq(field_errors, o.field_errors) && eq(tensor_errors, o.tensor_errors);
  }
};

BatchOutcome run(const std::vector<Model>& models, const double* rcv, std::size_t nr, const double* fr,
                 std::size_t nf, unsigned threads, Integration integration, const BatchArrays& out,
                 bool stop_on_failure = true, const csamt1d::CancelToken* cancel = nullptr,
                 const std::function<void(std::size_t, std::size_t)>& progress = {}) {
  return csamt1d::python::run_batch(models, rcv, nr, fr, nf, threads, integration, out, stop_on_failure, progress,
                                    cancel);
}

const std::vector<double> receivers = {1000.0, 1000.0, 300.0, -2000.0};  // (x, y) pairs, m
const std::vector<double> freqs = {1000.0, 10.0, 0.1};                     // Hz

class PythonBatchIntegration : public ::testing::TestWithParam<Integration> {};

TEST_P(PythonBatchIntegration, LaysOutEachEvaluationByIndexAsTheLibraryComputesIt) {
  const Model model = example_model();
  Arrays out(6);
  const BatchOutcome batch = run({model}, receivers.data(), 2, freqs.data(), 3, 2, GetParam(), out.view());
  ASSERT_FALSE(batch.failure.has_value());
  EXPECT_EQ(batch.messages.size(), 6u);
  EXPECT_TRUE(out.guards_intact());
  for (std::size_t r = 0; r < 2; ++r) {
    for (std::size_t j = 0; j < 3; ++j) {
      const std::size_t i = r * 3 + j;
      const csamt1d::Response e =
          csamt1d::evaluate(model, receivers[2 * r], receivers[2 * r + 1], freqs[j], nullptr, GetParam());
      const std::array<cplx, 10> f = {e.fields.x.ex, e.fields.x.ey, e.fields.x.hx, e.fields.x.hy, e.fields.x.hz,
                                      e.fields.y.ex, e.fields.y.ey, e.fields.y.hx, e.fields.y.hy, e.fields.y.hz};
      for (int c = 0; c < 10; ++c) EXPECT_EQ(out.fields[i * 10 + c], f[c]) << i << " " << c;
      const std::array<cplx, 4> z = {e.tensor.zxx, e.tensor.zxy, e.tensor.zyx, e.tensor.zyy};
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(out.z[i * 4 + k], z[k]);
        EXPECT_EQ(out.rho_a[i * 4 + k], e.sounding[k].rho_a);
        EXPECT_EQ(out.phase[i * 4 + k], e.sounding[k].phase_deg);
      }
      EXPECT_EQ(out.tipper[i * 2], e.tensor.a);
      EXPECT_EQ(out.tipper[i * 2 + 1], e.tensor.b);
      const auto& fe = e.field_errors;
      const std::array<double, 10> ef = {fe.x.ex, fe.x.ey, fe.x.hx, fe.x.hy, fe.x.hz,
                                         fe.y.ex, fe.y.ey, fe.y.hx, fe.y.hy, fe.y.hz};
      const auto& te = e.tensor_errors;
      const std::array<double, 6> et = {te.zxx, te.zxy, te.zyx, te.zyy, te.a, te.b};
      // Bit patterns, so that the grid's NaN estimates compare too.
      EXPECT_EQ(std::memcmp(&out.field_errors[i * 10], ef.data(), sizeof ef), 0) << i;
      EXPECT_EQ(std::memcmp(&out.tensor_errors[i * 6], et.data(), sizeof et), 0) << i;
    }
  }
}

TEST_P(PythonBatchIntegration, SameBytesForAnyNumberOfWorkers) {
  const Model model = example_model();
  Arrays one(6);
  run({model}, receivers.data(), 2, freqs.data(), 3, 1, GetParam(), one.view());
  for (unsigned threads : {3u, 16u}) {
    Arrays many(6);
    const BatchOutcome batch = run({model}, receivers.data(), 2, freqs.data(), 3, threads, GetParam(), many.view());
    // Never more workers than tasks: six single cells on the grid, one chunk
    // of both receivers per frequency on the estimating paths.
    EXPECT_EQ(batch.threads, std::min(threads, GetParam() == Integration::grid ? 6u : 3u));
    EXPECT_TRUE(many.same_bytes(one)) << threads << " workers";
  }
}

INSTANTIATE_TEST_SUITE_P(BothIntegrations, PythonBatchIntegration,
                         ::testing::Values(Integration::automatic, Integration::grid),
                         [](const auto& info) { return info.param == Integration::grid ? "grid" : "automatic"; });

TEST(PythonBatch, ManyModelsAreLaidOutModelByModelAndFailAtTheLowestIndex) {
  // Evaluation (m * nr + r) * nf + j: each model's block holds the bytes a
  // batch of that model alone gives, for any number of workers.  The
  // isotropic model takes the Hankel path, the example the polar one, so the
  // blocks differ in kind as well as in value.
  const Model iso({{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  const Model aniso = example_model();
  const Model failing({{0.01, 1e73, 0.0}});  // underflows below 1 Hz: at 0.1 Hz of the sweep
  std::vector<Arrays> alone;
  for (const Model* m : {&iso, &aniso}) {
    alone.emplace_back(6);
    run({*m}, receivers.data(), 2, freqs.data(), 3, 2, Integration::automatic, alone.back().view());
  }
  for (unsigned threads : {1u, 5u}) {
    Arrays both(12);
    const BatchOutcome batch =
        run({iso, aniso}, receivers.data(), 2, freqs.data(), 3, threads, Integration::automatic, both.view());
    ASSERT_FALSE(batch.failure.has_value());
    EXPECT_TRUE(both.guards_intact());
    for (std::size_t m = 0; m < 2; ++m) {
      EXPECT_EQ(std::memcmp(&both.fields[m * 60], alone[m].fields.data(), 60 * sizeof(cplx)), 0) << m;
      EXPECT_EQ(std::memcmp(&both.z[m * 24], alone[m].z.data(), 24 * sizeof(cplx)), 0) << m;
      EXPECT_EQ(std::memcmp(&both.tensor_errors[m * 36], alone[m].tensor_errors.data(), 36 * sizeof(double)), 0)
          << m;
    }
    // A failing second model: with stopping, the failure reported is its
    // first failing evaluation, receiver 0 at 0.1 Hz (index (1 * 2 + 0) * 3 + 2).
    Arrays mixed(18);
    const BatchOutcome stop =
        run({iso, failing, aniso}, receivers.data(), 2, freqs.data(), 3, threads, Integration::grid, mixed.view());
    ASSERT_TRUE(stop.failure.has_value());
    EXPECT_EQ(stop.failure->index, 8u) << threads << " workers";
    EXPECT_EQ(stop.failure->kind, FailureKind::numerical);
  }
}

TEST(PythonBatch, NullErrorArraysAreLeftAlone) {
  // The module passes no estimate arrays for the grid integration.
  const Model model = example_model();
  Arrays out(6);
  BatchArrays view = out.view();
  view.field_errors = nullptr;
  view.tensor_errors = nullptr;
  const BatchOutcome batch = run({model}, receivers.data(), 2, freqs.data(), 3, 2, Integration::grid, view);
  EXPECT_FALSE(batch.failure.has_value());
  for (double v : out.field_errors) EXPECT_EQ(v, -7.0);
  for (double v : out.tensor_errors) EXPECT_EQ(v, -7.0);
}

TEST(PythonBatch, ReportsTheLowestFailingIndexForAnyNumberOfWorkers) {
  // An anisotropy coefficient of 1e73 underflows from 1 Hz down only: at
  // 10 kHz ... 0.1 mHz the first failure is evaluation 4 of receiver 0.
  const Model model({{0.01, 1e73, 0.0}});
  std::vector<double> sweep;
  for (int k = 0; k < 9; ++k) sweep.push_back(k == 0 ? 1e4 : sweep.back() / 10.0);
  for (unsigned threads : {1u, 4u, 18u}) {
    Arrays out(18);
    const BatchOutcome batch =
        run({model}, receivers.data(), 2, sweep.data(), 9, threads, Integration::grid, out.view());
    ASSERT_TRUE(batch.failure.has_value()) << threads;
    EXPECT_EQ(batch.failure->index, 4u) << threads;
    EXPECT_EQ(batch.failure->kind, FailureKind::numerical);
    EXPECT_NE(batch.failure->message.find("underflow"), std::string::npos) << batch.failure->message;
    EXPECT_TRUE(out.guards_intact());
  }
}

TEST(PythonBatch, GoingOnKeepsEveryFailureAndBlanksOnlyTheFailedSlots) {
  const Model model({{0.01, 1e73, 0.0}});
  std::vector<double> sweep;
  for (int k = 0; k < 9; ++k) sweep.push_back(k == 0 ? 1e4 : sweep.back() / 10.0);
  Arrays stopped(18);
  const BatchOutcome first =
      run({model}, receivers.data(), 2, sweep.data(), 9, 1, Integration::grid, stopped.view(), true);
  for (unsigned threads : {1u, 5u}) {
    Arrays out(18);
    const BatchOutcome batch =
        run({model}, receivers.data(), 2, sweep.data(), 9, threads, Integration::grid, out.view(), false);
    const auto& failures = batch.failures;
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front().index, first.failure->index);  // the stopping run's failure comes first
    std::vector<bool> failed(18, false);
    for (std::size_t k = 0; k < failures.size(); ++k) {
      if (k > 0) {
        EXPECT_LT(failures[k - 1].index, failures[k].index);
      }
      failed[failures[k].index] = true;
    }
    for (std::size_t i = 0; i < 18; ++i) {
      if (failed[i]) {
        EXPECT_TRUE(std::isnan(out.z[i * 4 + 1].real()) && std::isnan(out.rho_a[i * 4 + 1])) << i;
      } else {
        EXPECT_FALSE(std::isnan(out.z[i * 4 + 1].real())) << i;
        if (i < first.failure->index) {
          EXPECT_EQ(out.z[i * 4 + 1], stopped.z[i * 4 + 1]) << i;
        }
      }
    }
    EXPECT_TRUE(out.guards_intact());
  }
}

TEST(PythonBatch, CancelledRunsNothingAndProgressReportsEveryEvaluation) {
  const Model model = example_model();
  const std::vector<double> many(2 * 200, 1000.0);
  Arrays out(200);
  csamt1d::CancelToken token;
  token.cancel();
  const BatchOutcome none =
      run({model}, many.data(), 200, freqs.data(), 1, 2, Integration::automatic, out.view(), true, &token);
  EXPECT_FALSE(none.failure.has_value());
  EXPECT_TRUE(std::isnan(out.rho_a[4 * 199 + 1]));  // not run: blank
  EXPECT_TRUE(out.guards_intact());

  std::size_t last = 0, calls = 0;
  Arrays done(200);
  run({model}, many.data(), 200, freqs.data(), 1, 2, Integration::grid, done.view(), true, nullptr,
      [&](std::size_t d, std::size_t total) {
        EXPECT_EQ(total, 200u);
        EXPECT_GE(d, last);
        last = d;
        ++calls;
      });
  EXPECT_EQ(last, 200u);
  EXPECT_GE(calls, 1u);
}

TEST(PythonBatch, EmptyBatchRunsNoWorker) {
  const Model model = example_model();
  Arrays out(0);
  const BatchOutcome batch = run({model}, receivers.data(), 0, freqs.data(), 3, 8, Integration::automatic, out.view());
  EXPECT_EQ(batch.threads, 0u);
  EXPECT_TRUE(batch.messages.empty());
  EXPECT_TRUE(out.guards_intact());
}

}  // namespace
