// The batch job: its tasks in table order and the batch table with its model
// column.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "survey/batch.hpp"
#include "survey/csv.hpp"
#include "survey/run_program.hpp"

namespace {

using csamt::survey::BatchJob;
using csamt::survey::BatchResult;
using ::testing::HasSubstr;

// Three models, two receivers and four frequencies give 24 tasks. The sizes all differ, so swapped
// loop dimensions show up, and the comma in the second name forces quoting in the table.
BatchJob small_job() {
  BatchJob job;
  job.names = {"a", "b,c", "d"};
  for (double s : {0.01, 0.1, 1.0}) job.models.emplace_back(std::vector<csamt1d::Layer>{{s, 1.0, 0.0}});
  job.receivers = {{1000.0, 1000.0}, {-500.0, 2000.0}};
  job.freqs = {10.0, 1.0, 0.1, 0.01};
  return job;
}

TEST(BatchJob, TaskIndexRunsModelByModelReceiverByReceiverFrequencyFastest) {
  const BatchJob job = small_job();
  ASSERT_EQ(job.tasks(), 3u * 2u * 4u);
  std::size_t i = 0;
  for (std::size_t m = 0; m < 3; ++m) {
    for (std::size_t r = 0; r < 2; ++r) {
      // i advances with j and is never reset, so it runs through 0 to 23 and equals m * 8 + r * 4
      // + j.
      for (std::size_t j = 0; j < 4; ++j, ++i) {
        EXPECT_EQ(job.model_of(i), m);
        EXPECT_EQ(job.receiver_of(i), r);
        EXPECT_EQ(job.freq_of(i), j);
      }
    }
  }
  // 13 = 1 * 8 + 1 * 4 + 1: the second model, second receiver and second frequency. The text
  // counts receivers from 1, while the indices count from 0.
  EXPECT_EQ(csamt::survey::task_where(job, 13), "model b,c, receiver 2 at (-500, 2000) m, 1 Hz");
  BatchJob unnamed = job;
  unnamed.named = false;
  EXPECT_EQ(csamt::survey::task_where(unnamed, 1), "receiver 1 at (1000, 1000) m, 1 Hz");
}

TEST(BatchCsv, FieldsQuotedOnlyWhereTheyMustBe) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A space inside a field needs no quotes but a leading one does; a quote inside a field is
  // doubled.
  const Case cases[] = {
      {"models/m001.in", "models/m001.in"},
      {"two layer", "two layer"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {" padded", "\" padded\""},
      {"line\nend", "\"line\nend\""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(csamt::survey::csv_field(c.in), c.out) << c.in;
}

TEST(BatchCsv, EachRowIsTheSingleModelRowAfterItsModelsName) {
  const BatchJob job = small_job();
  BatchResult result;
  // The loop below writes responses by task index, so they must exist first.
  result.resize(job.tasks());
  // Made-up responses that tell the tasks apart.
  for (std::size_t i = 0; i < job.tasks(); ++i) {
    auto& r = result.responses[i];
    r.x = job.receivers[job.receiver_of(i)].x;
    r.y = job.receivers[job.receiver_of(i)].y;
    r.freq = job.freqs[job.freq_of(i)];
    // The real part is the task index, so no two tasks share a tensor and a misplaced row cannot
    // match.
    r.tensor.zxy = {static_cast<double>(i), -0.5};
  }
  std::ostringstream out;
  csamt::survey::write_batch_csv(out, job, result);
  const auto lines = csamt_test::lines_of(out.str());
  ASSERT_EQ(lines.size(), 1u + job.tasks());
  EXPECT_EQ(lines[0], "model," + csamt::survey::csv_header());
  for (std::size_t m = 0; m < 3; ++m) {
    std::ostringstream single;
    csamt::survey::write_csv(single, csamt::survey::model_survey(job, result, m));
    const auto rows = csamt_test::lines_of(single.str());
    ASSERT_EQ(rows.size(), 1u + 8u);
    const std::string name = csamt::survey::csv_field(job.names[m]);
    // Both tables have their header at index 0, so row k (1 to 8) of model m is batch line m * 8 +
    // k, ending at 2 * 8 + 8 = 24.
    for (std::size_t k = 1; k < rows.size(); ++k) EXPECT_EQ(lines[m * 8 + k], name + "," + rows[k]);
  }
  EXPECT_THAT(lines[9], ::testing::StartsWith("\"b,c\",1000,1000,10,"));

  // A batch whose models were all refused: the header alone.
  BatchJob none = job;
  // Receivers and frequencies stay set, so the table must come out empty for want of models alone.
  none.models.clear();
  none.names.clear();
  std::ostringstream empty;
  csamt::survey::write_batch_csv(empty, none, BatchResult{});
  EXPECT_EQ(empty.str(), "model," + csamt::survey::csv_header() + "\n");
}

}  // namespace
