// The batch options of the command line: sources kept in command-line order,
// and the combinations a batch cannot take.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "survey/options.hpp"

namespace {

using csamt::survey::ModelSource;
using csamt::survey::parse_options;
using csamt::survey::UsageError;
using ::testing::HasSubstr;

// The four model options stand between --at and --freqs and use both spellings, "--opt value" and
// "--opt=value", so the order checked is the one across different options and not merely the order
// within a single option.
TEST(BatchOptions, SourcesInCommandLineOrderAndTheRunIsABatch) {
  const auto o = parse_options({"--models", "a", "--at", "1,1", "--model-batch=set.txt", "--model-list", "l.txt",
                                "--models=b/", "--freqs", "10"});
  EXPECT_TRUE(o.batch());
  EXPECT_TRUE(o.model_path.empty());
  // This has to stop the test, because the loop below indexes the first four sources.
  ASSERT_EQ(o.model_sources.size(), 4u);
  const std::pair<ModelSource::Kind, const char*> expected[] = {{ModelSource::directory, "a"},
                                                                 {ModelSource::batch_file, "set.txt"},
                                                                 {ModelSource::list, "l.txt"},
                                                                 {ModelSource::directory, "b/"}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(o.model_sources[k].kind, expected[k].first) << k;
    EXPECT_EQ(o.model_sources[k].path, expected[k].second) << k;
  }
  EXPECT_FALSE(parse_options({"--model", "m.in", "--at", "1,1"}).batch());
}

TEST(BatchOptions, CombinationsABatchCannotTake) {
  // Each case also gives --at 1,1, so a missing receiver cannot be the reason for the refusal. In
  // the third case --at itself stands where the directory of --models belongs.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--models", "a", "--model", "m.in", "--at", "1,1"}, "--model FILE runs one model"},
      {{"--model-list", "l.txt", "--plot", "p.svg", "--at", "1,1"}, "--plot draws the curves of one model"},
      {{"--models", "--at", "1,1"}, "--models needs a value DIR, got the option '--at'"},
      {{"--model-batch=", "--at", "1,1"}, "--model-batch needs a value FILE"},
      {{"--at", "1,1"}, "--model FILE is required (or a batch of models)"},
  };
  for (const auto& c : cases) {
    try {
      parse_options(c.args);
      // Getting here means that no exception was thrown. An exception of another type is not
      // caught below and fails the test by itself.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const UsageError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

}  // namespace
