// Reading parame.in: the free-format rules, and every refusal with its message.
#include "io/model_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/support.hpp"

namespace csamt {
namespace {

using testing_support::ScratchDir;

// One accepted text and the model it must give. Three values per layer run top first in parame:
// sigmat, lamda, thickness, so layer i starts at position 3i - 2. The basement's text has no
// thickness, and its third slot is listed as 0.
struct Accepted {
  const char* name;
  const char* text;
  int mcap;
  std::vector<double> parame;  // positions 1..3*mcap, the basement's thickness slot 0
};

// Carries no state of its own; it ties the Accepted table to the TEST_P body, which runs once per
// row.
class ReaderAccepts : public ::testing::TestWithParam<Accepted> {};

// The text goes in as a string, so no file is touched; "parame.in" is only the label that error
// messages would carry.
TEST_P(ReaderAccepts, StoresTheLayers) {
  const Accepted& c = GetParam();
  const LayerModel m = read_model_text(c.text, "parame.in");
  EXPECT_EQ(m.mcap, c.mcap);
  // Runs past the listed values to position 100, so a surplus number stored in a later slot fails
  // the test as surely as a wrong layer value.
  for (int pos = 1; pos <= 100; ++pos) {
    // Positions count from 1 and the vector from 0, hence pos - 1. Beyond the list the slot must
    // read exactly 0.
    const double want = pos <= static_cast<int>(c.parame.size()) ? c.parame[static_cast<std::size_t>(pos - 1)] : 0.0;
    EXPECT_EQ(m.par(pos), want) << "position " << pos;
  }
}

// The rows pin two opposite rules. A layer short of values goes on reading the next line, while
// numbers left over once it is complete are dropped and the next layer starts on a fresh line. In
// "0.01", then "1.0 500.0 77", the layer becomes 0.01, 1.0, 500.0 and 77 is lost. The basement is
// complete after two values, so "0.002 1.5 7 8" drops 7 and 8. A single comma with blanks around
// it is one separator, also at the end of a line. The lambda turns each name into a test name, so
// names must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReaderAccepts,
    ::testing::Values(
        Accepted{"BasementOnly", "1\n0.01 1.0\n", 1, {0.01, 1.0, 0.0}},
        Accepted{"ThreeLayers", "3\n0.01    1.0     500.0\n0.1     1.5     300.0\n0.002   1.0\n", 3,
                 {0.01, 1.0, 500.0, 0.1, 1.5, 300.0, 0.002, 1.0, 0.0}},
        Accepted{"SurplusOnALineIgnored", "2\n0.01 1.0 500.0 99 98\n0.002 1.5 7 8\n", 2,
                 {0.01, 1.0, 500.0, 0.002, 1.5, 0.0}},
        Accepted{"LayerOverTwoLines", "3\n0.01 1.0\n500.0\n0.1 1.5 300\n0.002 1.0\n", 3,
                 {0.01, 1.0, 500.0, 0.1, 1.5, 300.0, 0.002, 1.0, 0.0}},
        Accepted{"SurplusAfterContinuationIgnored", "2\n0.01\n1.0 500.0 77\n0.002 1.0\n", 2,
                 {0.01, 1.0, 500.0, 0.002, 1.0, 0.0}},
        Accepted{"Commas", "3\n0.01,1.0,500.0\n0.1 , 1.5 ,300\n0.002,1.0,\n", 3,
                 {0.01, 1.0, 500.0, 0.1, 1.5, 300.0, 0.002, 1.0, 0.0}},
        Accepted{"CommaAtLineEndThenContinuation", "2\n0.01,\t1.0,\n500\n0.002 1\n", 2,
                 {0.01, 1.0, 500.0, 0.002, 1.0, 0.0}},
        Accepted{"FortranDoubleExponents", "2\n1.0d-2 1.0D+00 5.0d2\n2.0E-3 1.5e0\n", 2,
                 {0.01, 1.0, 500.0, 0.002, 1.5, 0.0}},
        Accepted{"NumberForms", "2\n.5 5. +5\n1E3 +.25\n", 2, {0.5, 5.0, 5.0, 1000.0, 0.25, 0.0}},
        Accepted{"RestOfCountLineIgnored", "2 layers: top, basement\n0.01 1 500\n0.002 1\n", 2,
                 {0.01, 1.0, 500.0, 0.002, 1.0, 0.0}},
        Accepted{"BlankLinesCarriageReturnsNoFinalLineEnd", "2\r\n\r\n0.01 1 500\r\n\r\n0.002 1", 2,
                 {0.01, 1.0, 500.0, 0.002, 1.0, 0.0}},
        Accepted{"TextAfterLastLayerIgnored", "1\n0.002 1.0\nthis is a comment\n", 1, {0.002, 1.0, 0.0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest count the reader takes. Layer 33 starts at position 3 * 33 - 2 = 97, so its values
// sit in 97 and 98 and its empty thickness slot is 99.
TEST(Reader, ThirtyThreeLayersFillAllHundredPositions) {
  std::string text = "33\n";
  // Sigmat i and thickness 10i differ from layer to layer, so a shifted index shows up: layer 32
  // must give 32 and 320.
  for (int i = 1; i < 33; ++i) text += std::to_string(i) + " 1.5 " + std::to_string(10 * i) + "\n";
  text += "0.5 2.0\n";
  const LayerModel m = read_model_text(text, "parame.in");
  ASSERT_EQ(m.mcap, 33);
  EXPECT_EQ(m.sigmat(32), 32.0);
  EXPECT_EQ(m.thickness(32), 320.0);
  EXPECT_EQ(m.par(97), 0.5);
  EXPECT_EQ(m.par(98), 2.0);
  EXPECT_EQ(m.par(99), 0.0);
}

// One refused text with the complete what() string it must produce, not just a fragment of it.
struct Refused {
  const char* name;
  const char* text;
  const char* message;
};

class ReaderRefuses : public ::testing::TestWithParam<Refused> {};

// The comparison is exact, so rewording a message in the reader means changing the matching row
// here too.
TEST_P(ReaderRefuses, WithAMessageNamingFileLineAndWhat) {
  const Refused& c = GetParam();
  try {
    (void)read_model_text(c.text, "parame.in");
    // Reached only when nothing was thrown. FAIL returns from the test body; an exception of
    // another type is not caught below and fails the test as well.
    FAIL() << "accepted";
  } catch (const ModelInputError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReaderRefuses,
    ::testing::Values(
        Refused{"Empty", "", "parame.in, line 1: the file is empty; expected the layer count (an integer)"},
        Refused{"CountZero", "0\n", "parame.in, line 1: the layer count 0 is outside 1..33"},
        Refused{"CountNegative", "-2\n0.01 1\n", "parame.in, line 1: the layer count -2 is outside 1..33"},
        Refused{"Count34", "34\n0.01 1 1\n", "parame.in, line 1: the layer count 34 is outside 1..33"},
        Refused{"CountHuge", "99999999999999999999\n",
                "parame.in, line 1: the layer count 99999999999999999999 is outside 1..33"},
        Refused{"CountNotInteger", "3.0\n", "parame.in, line 1: expected the layer count (an integer), found \"3.0\""},
        Refused{"CountAfterBlankLine", "\n\nabc\n",
                "parame.in, line 3: expected the layer count (an integer), found \"abc\""},
        Refused{"TruncatedBeforeBasement", "3\n0.01 1.0 500.0\n0.1 1.5 300\n",
                "parame.in: the file ends after line 3, before sigmat of layer 3 (the basement)"},
        Refused{"TruncatedInsideLayer", "2\n0.01 1.0\n",
                "parame.in: the file ends after line 2, before the thickness of layer 1"},
        Refused{"TruncatedBasement", "1\n0.01\n", "parame.in: the file ends after line 2, before lamda of layer 1"},
        Refused{"NotANumber", "3\n0.01 1.0 500.0\n0.1 abc 300.0\n0.002 1.0\n",
                "parame.in, line 3: expected lamda of layer 2 (a real number), found \"abc\""},
        Refused{"RepeatCount", "2\n2*0.01 500\n0.002 1\n",
                "parame.in, line 2: expected sigmat of layer 1 (a real number), found \"2*0.01\""},
        Refused{"ExponentWithoutDigits", "1\n1.0e 1\n",
                "parame.in, line 2: expected sigmat of layer 1 (a real number), found \"1.0e\""},
        Refused{"Infinity", "1\ninf 1\n", "parame.in, line 2: expected sigmat of layer 1 (a real number), found \"inf\""},
        Refused{"LongJunkShortenedInTheMessage", "1\n0123456789abcdefghij0123456789abcdefghijXYZ 1\n",
                "parame.in, line 2: expected sigmat of layer 1 (a real number), found "
                "\"0123456789abcdefghij0123456789abcdefghij\"..."},
        Refused{"EmptyValueBetweenCommas", "2\n0.01,,500\n0.002 1\n",
                "parame.in, line 2: an empty value (nothing between two commas) where lamda of layer 1 was expected"},
        Refused{"Overflow", "1\n1e400 1\n",
                "parame.in, line 2: sigmat of layer 1 \"1e400\" is outside the normal range of 64-bit reals"},
        Refused{"Subnormal", "2\n0.01 1 1d-310\n0.002 1\n",
                "parame.in, line 2: the thickness of layer 1 \"1d-310\" is outside the normal range of 64-bit reals"},
        Refused{"ZeroConductivity", "2\n0 1 500\n0.002 1\n",
                "parame.in, line 2: sigmat of layer 1 must be positive, found \"0\""},
        Refused{"NegativeBasementConductivity", "2\n0.01 1 500\n-0.002 1\n",
                "parame.in, line 3: sigmat of layer 2 (the basement) must be positive, found \"-0.002\""},
        Refused{"ZeroAnisotropy", "1\n0.01 0.0\n", "parame.in, line 2: lamda of layer 1 must be positive, found \"0.0\""},
        Refused{"ZeroThickness", "2\n0.01 1\n0\n0.002 1\n",
                "parame.in, line 3: the thickness of layer 1 must be positive, found \"0\""},
        Refused{"NegativeThickness", "3\n0.01 1 500\n0.1 1.5 -300\n0.002 1\n",
                "parame.in, line 3: the thickness of layer 2 must be positive, found \"-300\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderFile, ReadsTheFixtureAndNamesAFileItCannotOpenOrRead) {
  // The path is joined by literal concatenation, so the build must define CSAMT_SOURCE_DIR as a
  // quoted string.
  const LayerModel m = read_model_file(CSAMT_SOURCE_DIR "/tests/driver/fixtures/three_layer.in");
  EXPECT_EQ(m.mcap, 3);
  EXPECT_EQ(m.thickness(2), 300.0);

  ScratchDir dir;
  // The same path serves both failures below: first nothing exists there, then a directory does,
  // so the order of the two blocks matters.
  const std::string missing = (dir / "parame.in").string();
  try {
    (void)read_model_file(missing);
    FAIL() << "accepted a missing file";
  } catch (const ModelInputError& e) {
    // File-level failures carry the path as given and the system's error text, with no line
    // number.
    EXPECT_EQ(std::string(e.what()), missing + ": cannot open the model file: No such file or directory");
  }
  // On Linux a directory can be opened for reading and fails only at the first read, which is why
  // the message changes from "cannot open" to "cannot read".
  std::filesystem::create_directory(dir / "parame.in");
  try {
    (void)read_model_file(missing);
    FAIL() << "accepted a directory";
  } catch (const ModelInputError& e) {
    EXPECT_EQ(std::string(e.what()), missing + ": cannot read the model file: Is a directory");
  }
}

// The one conversion from the file's 1-based records to the 0-based layers
// that the earth (the program) and the model (the library) are built from:
// layer i of the file is element i - 1, top first, the basement last with
// thickness 0 whatever its unused slot holds; values are never mixed between
// layers or positions (every value in the fixture is distinct).
TEST(LayersOf, KeepTheFileOrderAndTheBasementLast) {
  // The ranges cannot overlap: sigma runs over 1..33, anisotropy over 101..133 and thickness over
  // 1001..1032, so any swap between layers or positions changes a checked number.
  std::string text = "33\n";
  for (int i = 1; i < 33; ++i) text += std::to_string(i) + " " + std::to_string(100 + i) + " " + std::to_string(1000 + i) + "\n";
  text += "33 133\n";
  LayerModel records = read_model_text(text, "parame.in");
  records.par(99) = 7.0;  // the basement's thickness slot is not a thickness
  const std::vector<csamt1d::Layer> layers = layers_of(records);
  // Stops the test on a wrong size, since the loop below indexes 33 elements.
  ASSERT_EQ(layers.size(), 33u);
  for (int i = 0; i < 33; ++i) {
    const csamt1d::Layer& l = layers[static_cast<std::size_t>(i)];
    EXPECT_EQ(l.sigma, i + 1.0) << i;
    EXPECT_EQ(l.anisotropy, 101.0 + i) << i;
    // Element 0 is layer 1 with thickness 1001, and element 31 has 1032. Element 32 is the
    // basement, where the 7 planted in position 99 must not come through.
    EXPECT_EQ(l.thickness, i < 32 ? 1001.0 + i : 0.0) << i;
  }
  // The library's model read from the same text holds the same layers.
  const csamt1d::Model model = csamt1d::Model::read_text(text, "parame.in");
  // This model comes from the text, not from the altered records, so the planted 7 plays no part
  // in it; both routes still have to end with a basement thickness of 0.
  ASSERT_EQ(model.size(), 33u);
  for (std::size_t i = 0; i < 33; ++i) {
    EXPECT_EQ(model.layers()[i].sigma, layers[i].sigma) << i;
    EXPECT_EQ(model.layers()[i].anisotropy, layers[i].anisotropy) << i;
    EXPECT_EQ(model.layers()[i].thickness, layers[i].thickness) << i;
  }
  // A record set that cannot be a model converts to no layers.
  for (int mcap : {0, 34}) {
    // The counts just outside 1..33 are set by hand because the reader throws on them and would
    // never return such a record set.
    LayerModel bad;
    bad.mcap = mcap;
    EXPECT_TRUE(layers_of(bad).empty()) << mcap;
  }
}

}  // namespace
}  // namespace csamt
