/*
 * Gathers models from directories, list files and batch files into one ordered vector.
 * read_model_sources drives it: it first compares the identities of the sources, then hands each
 * to the reader for its kind, and last looks for files and names that recur across sources. The
 * three readers differ in how they find model text, but all of them build entries through
 * read_entry, which turns a refusal by the model reader into an entry with a message. A source
 * that cannot be used as a whole throws instead, so nothing is returned for the run. An entry
 * holds either a model or a refusal, and later steps tell them apart by whether `model` is set.
 */
#include "survey/model_batch.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "common/terminal_text.hpp"

namespace csamt::survey {
namespace {

namespace fs = std::filesystem;

// LF is not in the set because lines_of has already cut the text at it; CR is, so CR LF files read
// like LF files.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's characters and lives only as long as they do. For an
// all-blank input the first loop runs b to the end, the second stops at once, and the view is
// empty.
std::string_view trimmed(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && is_blank(s[b])) ++b;
  std::size_t e = s.size();
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The file's text; `what` names the kind of file in the message.
std::string read_text_file(const std::string& path, const char* what) {
  // On Linux fopen can open a directory for reading and only the read fails, so directories are
  // caught first. An error in `ec` counts as "not a directory" here and is left for fopen to
  // report.
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    throw BatchSourceError(shown_path(path) + ": cannot read the " + what + ": Is a directory");
  }
  // Cleared so that a value left by an earlier call is not reported as the reason; if fopen sets
  // none, the message falls back to EIO.
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    throw BatchSourceError(shown_path(path) + ": cannot open the " + what + ": " + std::strerror(errno ? errno : EIO));
  }
  std::string text;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // The stream's error flag and errno are both taken before fclose, which ends the stream and may
  // change errno.
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) {
    throw BatchSourceError(shown_path(path) + ": cannot read the " + what + ": " + std::strerror(err ? err : EIO));
  }
  return text;
}

// Lines of a text, without their LF (a CR before it stays and counts as blank).
std::vector<std::string_view> lines_of(const std::string& text) {
  // The views point into `text`, which must outlive them unchanged. A final LF adds no empty line:
  // "a\nb\n" gives two lines, as does "a\nb", and an empty text gives none.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.emplace_back(text.data() + start, end - start);
    start = end + 1;
  }
  return lines;
}

bool is_comment_or_blank(std::string_view line) {
  const std::string_view t = trimmed(line);
  return t.empty() || t.front() == '#';
}

// The name after "model" when the line's first word is "model".
std::optional<std::string> model_header(std::string_view line) {
  // Three results are possible: nullopt for a line that is no header, an empty string for "model"
  // alone, which the caller refuses, and the trimmed name otherwise. A line shorter than the word
  // is safe, since substr cuts its count to what is there.
  const std::string_view t = trimmed(line);
  constexpr std::string_view word = "model";
  if (t.substr(0, word.size()) != word) return std::nullopt;
  if (t.size() > word.size() && !is_blank(t[word.size()])) return std::nullopt;  // "models", "model2"
  return std::string(trimmed(t.substr(word.size())));
}

// Why a name cannot stand in messages and in the table as it is.
constexpr const char* not_text =
    "holds characters that are not printable text (control characters such as ESC, invisible characters or bytes "
    "that are not UTF-8); a model's name goes into messages and into the table as it is";

// One model read with the parame.in reader; a refusal is kept with its message.
template <class Read>
BatchModel read_entry(std::string name, std::string file, Read read) {
  BatchModel m;
  m.name = std::move(name);
  m.file = std::move(file);
  // Only the two model exceptions become a refusal. Anything else, such as running out of memory,
  // passes through and ends the reading.
  try {
    m.model.emplace(read());
  } catch (const csamt1d::ModelFileError& e) {
    m.refusal = e.what();
  } catch (const csamt1d::ModelError& e) {
    m.refusal = e.what();
  }
  return m;
}

}  // namespace

std::vector<BatchModel> parse_model_batch(const std::string& text, const std::string& name) {
  // These views refer to the caller's `text`, which stays alive for the whole call.
  const auto lines = lines_of(text);
  struct Section {
    std::string name;
    std::size_t header = 0;  // index of the "model" line
    std::size_t end = 0;     // one past its last line
  };
  std::vector<Section> sections;
  std::set<std::string> names;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto header = model_header(lines[i]);
    if (!header) {
      // Once a section is open, lines that are not headers are not judged here; they belong to
      // that section and go to the model reader.
      if (sections.empty() && !is_comment_or_blank(lines[i])) {
        throw BatchSourceError(shown_path(name) + ", line " + std::to_string(i + 1) +
                               ": expected a line \"model NAME\" before the first model");
      }
      continue;
    }
    const std::string at = shown_path(name) + ", line " + std::to_string(i + 1);
    if (header->empty()) throw BatchSourceError(at + ": the model has no name");
    if (!terminal_plain(*header)) {
      throw BatchSourceError(at + ": the model name " + quoted_token(*header) + " " + not_text);
    }
    // The name can be shown unescaped here because the terminal_plain check above has already
    // passed it.
    if (!names.insert(*header).second) throw BatchSourceError(at + ": a second model named \"" + *header + "\"");
    // A section is opened as if it ran to the end of the file, and the next header cuts it short.
    // With headers at indices 1 and 5 in a text of 9 lines, the sections cover indices 2 to 4 and
    // 6 to 8.
    if (!sections.empty()) sections.back().end = i;
    sections.push_back({*header, i, lines.size()});
  }
  if (sections.empty()) {
    throw BatchSourceError(shown_path(name) + ": no \"model NAME\" line: the batch holds no model");
  }

  std::vector<BatchModel> out;
  out.reserve(sections.size());
  for (const Section& s : sections) {
    bool empty = true;
    for (std::size_t i = s.header + 1; i < s.end && empty; ++i) empty = is_comment_or_blank(lines[i]);
    if (empty) {
      // Left to the reader, the model would be "a file that ends" early.
      BatchModel m;
      m.name = s.name;
      // Indices count from 0 and messages from 1, hence the + 1 on both the header and s.end,
      // which is the index of the next header.
      m.refusal = shown_path(name) + ", line " + std::to_string(s.header + 1) + ": the model named \"" + s.name +
                  "\" has no layers: no line of it follows its \"model\" line before " +
                  (s.end == lines.size() ? std::string("the end of the file")
                                         : "the next model (line " + std::to_string(s.end + 1) + ")");
      out.push_back(std::move(m));
      continue;
    }
    // The lines before the section become blank lines, which the reader skips,
    // so that its messages give the line numbers of the batch file.  Comment
    // lines inside the section are blanked too.
    std::string body(s.header + 1, '\n');
    for (std::size_t i = s.header + 1; i < s.end; ++i) {
      if (trimmed(lines[i]).substr(0, 1) != "#") body += lines[i];
      body += '\n';
    }
    // The empty file name keeps this model out of the same-file check in read_model_sources, where
    // only its name is compared.
    out.push_back(read_entry(s.name, "", [&] { return csamt1d::Model::read_text(body, name); }));
  }
  return out;
}

std::vector<BatchModel> read_model_batch_file(const std::string& path) {
  return parse_model_batch(read_text_file(path, "model batch file"), path);
}

std::vector<BatchModel> read_model_list(const std::string& path) {
  const std::string text = read_text_file(path, "model list");
  const fs::path base = fs::path(path).parent_path();
  std::vector<BatchModel> out;
  const auto lines = lines_of(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (is_comment_or_blank(lines[i])) continue;
    const std::string entry(trimmed(lines[i]));
    const fs::path p(entry);
    // A list given without a directory part has an empty base, and its entries are then opened as
    // written. For a list "sets/all.txt" the entry "p.in" is opened as "sets/p.in", while the
    // model's name remains "p.in".
    const std::string file = p.is_absolute() || base.empty() ? entry : (base / p).string();
    // Such an entry is refused without opening the file, and the rest of the list is still read.
    if (!terminal_plain(entry)) {
      BatchModel m;
      m.name = entry;
      m.refusal = shown_path(path) + ", line " + std::to_string(i + 1) + ": the model file name " +
                  quoted_token(entry) + " " + not_text;
      out.push_back(std::move(m));
      continue;
    }
    out.push_back(read_entry(entry, file, [&] { return csamt1d::Model::read_file(file); }));
  }
  // Refused entries count as entries, so this is reached only when the list has nothing but blank
  // and comment lines.
  if (out.empty()) throw BatchSourceError(shown_path(path) + ": the model list names no model file");
  return out;
}

namespace {

// What a directory entry that is neither a regular file nor a directory is,
// for the note that passes over it; `st` is its status through links.
std::string entry_kind(const fs::path& p, const fs::file_status& st, const std::error_code& ec) {
  switch (st.type()) {
    case fs::file_type::fifo: return "a FIFO (named pipe)";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::block:
    case fs::file_type::character: return "a device";
    // The status was taken through links, so a dangling link looks the same as a missing file.
    // Asking again without following the link tells them apart.
    case fs::file_type::not_found: {
      std::error_code link_ec;
      if (fs::is_symlink(fs::symlink_status(p, link_ec))) return "a symbolic link to nothing (dangling)";
      return "gone while the directory was read";
    }
    default: break;
  }
  if (ec) return "cannot be examined (" + ec.message() + ")";
  return "not a regular file";
}

// A file's identity: the same file under any name.
using FileId = std::pair<dev_t, ino_t>;
// stat follows symbolic links, so a link and its target get the same identity. The result is empty
// when the path cannot be examined.
std::optional<FileId> file_id(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

const char* option_of(ModelSource::Kind k) {
  switch (k) {
    case ModelSource::directory: return "--models";
    case ModelSource::list: return "--model-list";
    case ModelSource::batch_file: break;
  }
  return "--model-batch";
}

}  // namespace

std::vector<BatchModel> read_model_directory(const std::string& dir, std::vector<std::string>* notes) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    throw BatchSourceError(shown_path(dir) + ": not a directory of model files" +
                           (ec ? ": " + ec.message() : std::string()));
  }
  // "models" and "models/" both give names such as "models/p.in", without a doubled slash.
  const std::string prefix = !dir.empty() && dir.back() == '/' ? dir : dir + "/";
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::string>> passed;  // name, why
  fs::directory_iterator it(dir, ec);
  if (ec) throw BatchSourceError(shown_path(dir) + ": cannot read the model directory: " + ec.message());
  // A failed increment sets `ec` and makes the iterator the end iterator, so the loop just stops;
  // the test of `ec` after it tells a broken listing from a complete one. Each entry's status uses
  // its own type_ec so as not to disturb this one.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.empty() || n.front() == '.') continue;
    std::error_code type_ec;
    const fs::file_status st = fs::status(it->path(), type_ec);
    if (fs::is_regular_file(st)) {
      names.push_back(n);
    } else if (!fs::is_directory(st)) {
      passed.emplace_back(n, entry_kind(it->path(), st, type_ec));
    }
  }
  if (ec) throw BatchSourceError(shown_path(dir) + ": cannot read the model directory: " + ec.message());
  // Directory iteration has no specified order; sorting makes the order of models and notes
  // repeatable.
  std::sort(names.begin(), names.end());
  std::sort(passed.begin(), passed.end());
  // The notes are added before the check for an empty result, so a caller learns what was passed
  // over even when that check throws.
  if (notes != nullptr) {
    for (const auto& [n, why] : passed) {
      notes->push_back(shown_path(prefix + n) + ": " + why + ", not a model file; passed over");
    }
  }
  if (names.empty()) throw BatchSourceError(shown_path(dir) + ": the directory holds no model file");
  std::vector<BatchModel> out;
  out.reserve(names.size());
  for (const std::string& n : names) {
    const std::string file = prefix + n;
    // The whole path is tested, not just the entry, because DIR/NAME is the model's name; a
    // directory name that fails the test makes each of its files a refused entry.
    if (!terminal_plain(file)) {
      BatchModel m;
      m.name = file;
      m.refusal = shown_path(file) + ": the model file name " + not_text;
      out.push_back(std::move(m));
      continue;
    }
    out.push_back(read_entry(file, file, [&] { return csamt1d::Model::read_file(file); }));
  }
  return out;
}

std::vector<BatchModel> read_model_sources(const std::vector<ModelSource>& sources, std::vector<std::string>* notes) {
  // Compared before any source is read, so a repeated one costs no parsing. The kind plays no part
  // in the comparison: one file given both as a list and as a batch file is refused too. The
  // pointers refer to elements of `sources`, which does not change during the call.
  std::vector<std::pair<FileId, const ModelSource*>> given;
  for (const ModelSource& s : sources) {
    const auto id = file_id(s.path);
    if (!id) continue;  // the reader names what is wrong with it
    for (const auto& [other, first] : given) {
      if (other != *id) continue;
      throw UsageError(std::string(option_of(s.kind)) + " " + quoted_token(s.path, '\'') + " names the same " +
                       (s.kind == ModelSource::directory ? "directory" : "file") + " as " + option_of(first->kind) +
                       " " + quoted_token(first->path, '\'') + ", given before; give each source of models once");
    }
    given.emplace_back(*id, &s);
  }
  std::vector<BatchModel> all;
  for (const ModelSource& s : sources) {
    std::vector<BatchModel> part;
    switch (s.kind) {
      case ModelSource::directory: part = read_model_directory(s.path, notes); break;
      case ModelSource::list: part = read_model_list(s.path); break;
      case ModelSource::batch_file: part = read_model_batch_file(s.path); break;
    }
    for (auto& m : part) all.push_back(std::move(m));
  }
  // One row set per model: a file reached a second time is left out with a
  // note (its rows are in the table once); a second model of a name already
  // taken is refused, since the table could not tell the two apart.
  std::vector<BatchModel> kept;
  kept.reserve(all.size());
  std::vector<std::pair<FileId, std::string>> files;  // identity, name of the model first read from it
  std::set<std::string> names;
  for (BatchModel& m : all) {
    // Refused entries skip both checks and are kept. They claim neither a file nor a name, so a
    // later good model may use the same name.
    if (m.model) {
      // The file is compared before the name. A list that holds "p.in" twice therefore has the
      // second left out with a note, instead of refused for its name. If the identity cannot be
      // had, only the name is checked.
      if (const auto id = m.file.empty() ? std::nullopt : file_id(m.file)) {
        const auto first = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == *id; });
        if (first != files.end()) {
          if (notes != nullptr) {
            notes->push_back("model " + shown_path(m.name) + " is the same file as model " +
                             shown_path(first->second) + ", already in the batch; left out");
          }
          continue;
        }
        // Recorded before the name check, so a file whose model is then refused for its name still
        // counts as reached.
        files.emplace_back(*id, m.name);
      }
      if (!names.insert(m.name).second) {
        // Dropping the model gives the entry the same form as one refused by the reader.
        m.model.reset();
        m.refusal = "a second model named " + shown_path(m.name) + "; an earlier model of the batch has that name";
      }
    }
    kept.push_back(std::move(m));
  }
  return kept;
}

}  // namespace csamt::survey
