// The models of a batch: the batch-file format, model directories and list
// files, and the refusals that keep the batch going.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "survey/model_batch.hpp"
#include "survey/run_program.hpp"

namespace {

using csamt::survey::BatchModel;
using csamt::survey::BatchSourceError;
using csamt::survey::parse_model_batch;
using csamt_test::ScratchDir;
using csamt_test::write_file;
using ::testing::HasSubstr;

// Reduces a batch to its names in order, so that one comparison checks count, order and names
// together. The tests assert on it before they index into the batch.
std::vector<std::string> names_of(const std::vector<BatchModel>& v) {
  std::vector<std::string> n;
  for (const auto& m : v) n.push_back(m.name);
  return n;
}

// The first model's lines end in CRLF and the rest in LF, within one text. Blanks around a name
// are dropped and those inside it kept: "   model   last   " gives "last", while "half-space 100
// ohm m" stays whole.
TEST(ModelBatchFile, ModelsInOrderWithCommentsCrlfAndTheReadersForms) {
  const std::string text =
      "# three earths\r\n"
      "\r\n"
      "model half-space 100 ohm m\r\n"
      "1\r\n"
      "0.01 1.0\r\n"
      "model two-layer\n"
      "2\n"
      "# a comment between the layers\n"
      "0.01, 1.5, 5.0d2\n"
      "1.0D-1 1.0\n"
      "   model   last   \n"
      "1\n"
      ".002 1.\n";
  const auto models = parse_model_batch(text, "set.txt");
  ASSERT_EQ(names_of(models), (std::vector<std::string>{"half-space 100 ohm m", "two-layer", "last"}));
  // A refused model holds no value, so this has to pass before the layers are reached through the
  // pointer below; on failure it prints the refusal.
  for (const auto& m : models) ASSERT_TRUE(m.model.has_value()) << m.name << ": " << m.refusal;
  ASSERT_EQ(models[1].model->size(), 2u);
  const auto& l = models[1].model->layers();
  // Commas and blanks both separate values, and d or D marks an exponent: "5.0d2" is 500 and
  // "1.0D-1" is 0.1. The last layer's line carries no thickness.
  EXPECT_EQ(l[0].sigma, 0.01);
  EXPECT_EQ(l[0].anisotropy, 1.5);
  EXPECT_EQ(l[0].thickness, 500.0);
  EXPECT_EQ(l[1].sigma, 0.1);
  EXPECT_EQ(models[2].model->layers()[0].sigma, 0.002);
}

TEST(ModelBatchFile, ARefusedModelIsKeptWithTheReadersMessageAtTheBatchFilesLine) {
  // Line 7 holds the bad value; the models on either side are read.
  const std::string text =
      "model good-1\n"  // 1
      "1\n"             // 2
      "0.01 1.0\n"      // 3
      "model bad\n"     // 4
      "2\n"             // 5
      "0.01 1.0 500\n"  // 6
      "0.1 -1.0\n"      // 7
      "model short\n"   // 8
      "2\n"             // 9
      "0.01 1.0\n"      // 10
      "model good-2\n"  // 11
      "1\n"             // 12
      "0.1 1.0\n";      // 13
  const auto models = parse_model_batch(text, "set.txt");
  ASSERT_EQ(names_of(models), (std::vector<std::string>{"good-1", "bad", "short", "good-2"}));
  EXPECT_TRUE(models[0].model && models[3].model);
  EXPECT_FALSE(models[1].model);
  EXPECT_THAT(models[1].refusal, HasSubstr("set.txt, line 7"));
  // The word is matched exactly as the reader's message spells it.
  EXPECT_THAT(models[1].refusal, HasSubstr("lamda"));
  // The model ends where the next begins: its text runs out after line 10.
  EXPECT_FALSE(models[2].model);
  EXPECT_THAT(models[2].refusal, HasSubstr("set.txt: the file ends after line 10"));

  // A model with no lines of its own, between two models or at the end.
  const auto empty = parse_model_batch("model none\n# only a comment\n\nmodel one\n1\n0.01 1\nmodel last\n\n",
                                       "set.txt");
  ASSERT_EQ(names_of(empty), (std::vector<std::string>{"none", "one", "last"}));
  EXPECT_EQ(empty[0].refusal, "set.txt, line 1: the model named \"none\" has no layers: no line of it follows its "
                              "\"model\" line before the next model (line 4)");
  EXPECT_TRUE(empty[1].model);
  EXPECT_EQ(empty[2].refusal, "set.txt, line 7: the model named \"last\" has no layers: no line of it follows its "
                              "\"model\" line before the end of the file");

  // Commas, quotes and inner blanks are text: the table quotes them.
  EXPECT_TRUE(parse_model_batch("model a, \"b\"  c\n1\n0.01 1\n", "set.txt")[0].model);
}

// These faults throw for the whole batch, unlike a bad value inside one model, which is kept as
// that model's refusal while its neighbours are read.
TEST(ModelBatchFile, AFileWithoutItsStructureIsNoBatch) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "set.txt: no \"model NAME\" line"},
      {"# only a comment\n\n", "set.txt: no \"model NAME\" line"},
      {"1\n0.01 1.0\n", "set.txt, line 1: expected a line \"model NAME\" before the first model"},
      {"models a\n1\n0.01 1\n", "set.txt, line 1: expected a line \"model NAME\""},
      {"model\n1\n0.01 1\n", "set.txt, line 1: the model has no name"},
      {"model a\n1\n0.01 1\nmodel  a \n1\n0.1 1\n", "set.txt, line 4: a second model named \"a\""},
      // A name goes into messages and the table's cell as it is: only text.
      {"model ok\n1\n0.01 1\nmodel \x1b[31mred\n1\n0.01 1\n",
       "set.txt, line 4: the model name \"\\x1b[31mred\" holds characters that are not printable text"},
      {"model a\tb\n1\n0.01 1\n", "set.txt, line 1: the model name \"a\\x09b\" holds characters"},
      {"model red\xc2\x9b" "31m\n1\n0.01 1\n", "set.txt, line 1: the model name \"red\\xc2\\x9b31m\" holds"},
      {"model caf\xe9\n1\n0.01 1\n", "set.txt, line 1: the model name \"caf\\xe9\" holds characters"},
      {"model a\xe2\x80\xae" "b\n1\n0.01 1\n", "set.txt, line 1: the model name \"a\\xe2\\x80\\xaeb\" holds"},
  };
  for (const Case& c : cases) {
    try {
      parse_model_batch(c.text, "set.txt");
      // Reached when the parser returns without throwing. The failure is not fatal, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const BatchSourceError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.text;
    }
  }
}

TEST(ModelDirectory, EveryVisibleFileInNameOrderRefusalsKept) {
  ScratchDir dir;
  const auto d = dir.path() / "models";
  // Creating the nested directory also creates its parent, which the writes below need. Its name
  // ends in .in like the model files, so passing it over must rest on what the entry is and not on
  // its name.
  std::filesystem::create_directories(d / "sub.in");  // a directory: not a model
  write_file((d / "b.in").string(), "1\n0.1 1.0\n");
  write_file((d / "a10.in").string(), "1\n0.01 1.0\n");
  write_file((d / "a9.in").string(), "x\n");
  write_file((d / ".hidden").string(), "garbage\n");
  write_file((d / "B.in").string(), "1\n1.0 1.0\n");
  const auto models = csamt::survey::read_model_directory(d.string());
  // A model read from a directory is named by the directory as it was given, a slash and the file
  // name.
  const std::string p = d.string() + "/";
  // Byte order of the names: upper case before lower, "a10" before "a9".
  EXPECT_EQ(names_of(models), (std::vector<std::string>{p + "B.in", p + "a10.in", p + "a9.in", p + "b.in"}));
  EXPECT_FALSE(models[2].model);
  EXPECT_THAT(models[2].refusal, HasSubstr(p + "a9.in, line 1"));
  EXPECT_EQ(models[0].model->layers()[0].sigma, 1.0);

  std::filesystem::create_directories(dir.path() / "empty");
  // An empty directory, a missing one and a regular file all throw. The file b.in is a good model,
  // so it is turned down here for not being a directory.
  for (const std::string& bad : {(dir.path() / "empty").string(), (dir.path() / "none").string(),
                                 (d / "b.in").string()}) {
    EXPECT_THROW(csamt::survey::read_model_directory(bad), BatchSourceError) << bad;
  }
}

// Entries that are neither model files nor subdirectories are passed over
// with a note naming each; a file whose name is not text is refused, named
// safely.
TEST(ModelDirectory, LinksToNothingFifosAndNamesThatAreNotTextAreNamed) {
  ScratchDir dir;
  const auto d = dir.path() / "models";
  std::filesystem::create_directories(d / "old");
  write_file((d / "a.in").string(), "1\n0.01 1.0\n");
  // The content is a good model, so the name alone can cause the refusal.
  write_file((d / "x\x1b[31m.in").string(), "1\n0.01 1.0\n");
  std::filesystem::create_symlink("missing.in", d / "dangling.in");
  // The target is relative to the link's own directory. This link leads to a.in, which is also
  // read directly: within one directory both are kept, each under its own name.
  std::filesystem::create_symlink("a.in", d / "link.in");
  // Opening a FIFO for reading blocks until a writer comes, so a reader that opened this entry
  // would hang the test. The entry has to be recognised by its type first.
  ASSERT_EQ(mkfifo((d / "pipe.in").c_str(), 0600), 0);
  std::vector<std::string> notes;
  const auto models = csamt::survey::read_model_directory(d.string(), &notes);
  const std::string p = d.string() + "/";
  ASSERT_EQ(names_of(models), (std::vector<std::string>{p + "a.in", p + "link.in", p + "x\x1b[31m.in"}));
  EXPECT_TRUE(models[0].model && models[1].model);
  EXPECT_FALSE(models[2].model);
  // The model's name keeps the raw ESC byte, as the list above shows; the refusal, which is meant
  // to be printed, must hold the escaped form instead.
  EXPECT_EQ(models[2].refusal.find('\x1b'), std::string::npos);
  EXPECT_THAT(models[2].refusal, HasSubstr(p + "x\\x1b[31m.in: the model file name holds characters that are not "
                                               "printable text"));
  // The whole list is compared, so the subdirectory "old" must produce no note.
  EXPECT_EQ(notes, (std::vector<std::string>{
                       p + "dangling.in: a symbolic link to nothing (dangling), not a model file; passed over",
                       p + "pipe.in: a FIFO (named pipe), not a model file; passed over"}));
}

// Across the sources of a run each model comes once: a source given twice is
// a usage slip, a model file reached again is left out with a note, a name
// taken again is refused.
TEST(ModelSources, ASourceGivenTwiceIsRefusedAModelFileReachedTwiceIsReadOnce) {
  using csamt::survey::ModelSource;
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "k");
  write_file(dir.file("k/a.in"), "1\n0.01 1.0\n");
  write_file(dir.file("k/b.in"), "1\n0.1 1.0\n");
  write_file(dir.file("list.txt"), "k/b.in\n./k/a.in\n");
  // This batch file names a model "k/a.in" just as a list would name the file, though the two have
  // nothing else in common. The name clash further down depends on it.
  write_file(dir.file("set1.txt"), "model k/a.in\n1\n0.5 1.0\nmodel z\n1\n0.5 1.0\n");
  std::filesystem::create_hard_link(dir.file("set1.txt"), dir.file("same.txt"));
  const std::string k = dir.file("k");
  // The pairs spell one source in different ways: the same text, a trailing slash, a detour
  // through "..", and a hard link given as another kind of source. The last has a path of its own,
  // so comparing path text, even after normalising it, would miss it.
  for (const auto& twice : std::vector<std::vector<ModelSource>>{
           {{ModelSource::directory, k}, {ModelSource::directory, k}},
           {{ModelSource::directory, k}, {ModelSource::directory, k + "/"}},
           {{ModelSource::directory, k}, {ModelSource::directory, k + "/../k"}},
           {{ModelSource::batch_file, dir.file("set1.txt")}, {ModelSource::list, dir.file("same.txt")}}}) {
    try {
      csamt::survey::read_model_sources(twice);
      ADD_FAILURE() << twice[1].path << " accepted twice";
    } catch (const csamt::survey::UsageError& e) {
      EXPECT_THAT(e.what(), HasSubstr("names the same")) << twice[1].path;
      EXPECT_THAT(e.what(), HasSubstr("given before; give each source of models once"));
    }
  }
  std::vector<std::string> notes;
  // The directory's models carry full paths as names, so the batch file's "k/a.in" is still free.
  // The list's entry for that file was left out and does not take the name either.
  const auto models = csamt::survey::read_model_sources(
      {{ModelSource::directory, k}, {ModelSource::list, dir.file("list.txt")},
       {ModelSource::batch_file, dir.file("set1.txt")}},
      &notes);
  // The list's two files are the directory's: left out, each with a note.
  ASSERT_EQ(names_of(models), (std::vector<std::string>{k + "/a.in", k + "/b.in", "k/a.in", "z"}));
  for (const auto& m : models) EXPECT_TRUE(m.model) << m.name;
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "model k/b.in is the same file as model " + k + "/b.in, already in the batch; left out",
                       "model ./k/a.in is the same file as model " + k + "/a.in, already in the batch; left out"}));

  // A name taken by an earlier model: the second model is refused, whatever
  // its file.
  write_file(dir.file("list2.txt"), "k/a.in\n");
  // With the batch file first, its "k/a.in" holds the name when the list brings the file k/a.in.
  // The files differ, so this is a clash of names: the later model stays in the batch as a refusal
  // instead of being left out with a note.
  const auto taken = csamt::survey::read_model_sources(
      {{ModelSource::batch_file, dir.file("set1.txt")}, {ModelSource::list, dir.file("list2.txt")}});
  ASSERT_EQ(names_of(taken), (std::vector<std::string>{"k/a.in", "z", "k/a.in"}));
  EXPECT_TRUE(taken[0].model && taken[1].model);
  EXPECT_FALSE(taken[2].model);
  EXPECT_EQ(taken[2].refusal, "a second model named k/a.in; an earlier model of the batch has that name");
}

TEST(ModelList, PathsFromTheListsDirectoryCommentsSkippedMissingFilesRefused) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "job" / "m");
  write_file(dir.file("job/m/one.in"), "1\n0.01 1.0\n");
  write_file(dir.file("abs.in"), "1\n0.5 1.0\n");
  // Relative entries start from the list's directory, job, and not from the working directory.
  // Blanks around an entry and a CRLF ending are stripped; otherwise the last path would end in a
  // carriage return and fail to open.
  write_file(dir.file("job/list.txt"), "# models of the job\n\nm/one.in\n  m/missing.in  \n" + dir.file("abs.in") +
                                           "\r\n");
  const auto models = csamt::survey::read_model_list(dir.file("job/list.txt"));
  // Models are named as the list writes them, while the refusal below shows the path that was
  // tried, with job/ in front.
  ASSERT_EQ(names_of(models), (std::vector<std::string>{"m/one.in", "m/missing.in", dir.file("abs.in")}));
  EXPECT_EQ(models[0].model->layers()[0].sigma, 0.01);
  EXPECT_FALSE(models[1].model);
  EXPECT_THAT(models[1].refusal, HasSubstr("job/m/missing.in: cannot open the model file"));
  EXPECT_EQ(models[2].model->layers()[0].sigma, 0.5);

  write_file(dir.file("empty.txt"), "# nothing\n");
  // A list that holds only comments is an error of the source, like a list that cannot be opened;
  // a single missing model, as above, is not.
  EXPECT_THROW(csamt::survey::read_model_list(dir.file("empty.txt")), BatchSourceError);
  EXPECT_THROW(csamt::survey::read_model_list(dir.file("no-such-list.txt")), BatchSourceError);
}

}  // namespace
