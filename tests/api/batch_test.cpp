// The batch of the library API: every model at every receiver and frequency,
// in task order, each response that of its own evaluation; a failing batch
// throws the error of its lowest failing task whatever the threads.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <vector>

#include "csamt1d/batch.hpp"
#include "csamt1d/errors.hpp"

namespace {

using csamt1d::Model;

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool same_bits(csamt1d::cplx a, csamt1d::cplx b) { return same_bits(a.real(), b.real()) && same_bits(a.imag(), b.imag()); }

TEST(EvaluateBatch, EveryTaskInOrderIsItsOwnEvaluationBitForBit) {
  fedisableexcept(FE_ALL_EXCEPT);
  const std::vector<Model> models = {
      Model({{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}}),
      Model({{1.0, 1.0, 0.0}}),
      Model({{0.05, 0.7, 120.0}, {0.001, 1.0, 0.0}}),
  };
  const std::vector<csamt1d::Receiver> receivers = {{1000.0, 1000.0}, {2500.0, 10.0}};
  const std::vector<double> freqs = {1000.0, 0.5};
  for (unsigned threads : {1u, 5u}) {
    const csamt1d::BatchResponses b = csamt1d::evaluate_batch(models, receivers, freqs, threads);
    ASSERT_EQ(b.responses.size(), 12u);
    ASSERT_EQ(b.messages.size(), 12u);
    std::size_t i = 0;
    for (const Model& m : models) {
      for (const auto& rcv : receivers) {
        for (double f : freqs) {
          SCOPED_TRACE(::testing::Message() << "task " << i << ", threads " << threads);
          const csamt1d::Response e = csamt1d::evaluate(m, rcv.x, rcv.y, f);
          const csamt1d::Response& r = b.responses[i++];
          EXPECT_EQ(r.x, rcv.x);
          EXPECT_EQ(r.y, rcv.y);
          EXPECT_EQ(r.freq, f);
          for (auto [a, c] : {std::pair{r.fields.x.ex, e.fields.x.ex}, std::pair{r.fields.y.hz, e.fields.y.hz},
                              std::pair{r.tensor.zxy, e.tensor.zxy}, std::pair{r.tensor.zyx, e.tensor.zyx},
                              std::pair{r.tensor.b, e.tensor.b}}) {
            EXPECT_TRUE(same_bits(a, c)) << a << " vs " << c;
          }
        }
      }
    }
  }
  EXPECT_TRUE(csamt1d::evaluate_batch({}, receivers, freqs).responses.empty());
}

TEST(EvaluateBatch, TheLowestFailingTasksErrorWhateverTheThreads) {
  fedisableexcept(FE_ALL_EXCEPT);
  const Model good({{0.01, 1.0, 0.0}});
  const Model metal({{1e40, 1.0, 100.0}, {0.01, 1.0, 0.0}});  // singular mode matrices
  const std::vector<double> freqs = {10.0, 1.0};
  for (unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(::testing::Message() << "threads " << threads);
    // Tasks 0-1 good, 2-3 at the source (refused), 4-7 the singular model.
    EXPECT_THROW(csamt1d::evaluate_batch({good, metal}, {{1000.0, 1000.0}, {0.0, 0.0}}, freqs, threads),
                 csamt1d::ReceiverError);
    // Tasks 0-3 singular, then the refused receiver.
    EXPECT_THROW(csamt1d::evaluate_batch({metal, good}, {{1000.0, 1000.0}, {0.0, 0.0}}, freqs, threads),
                 csamt1d::SingularMatrixError);
  }
}

}  // namespace
