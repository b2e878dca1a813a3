/*
 * Turns a directory, a list file or a batch file into one vector of models in a fixed order. Each
 * reader finds its entries and passes them one by one through read_entry, which keeps either a
 * model or the message of its refusal. A fault of the source itself is thrown instead, so no
 * vector comes back and models already read are dropped. read_model_sources picks the reader by
 * the kind of source and joins the results in the order given.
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

namespace csamt::survey {
namespace {

namespace fs = std::filesystem;

// LF is not in the set because lines_of has already cut it off; CR is, so a file with CR LF
// endings reads like one with LF.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Copies nothing: the result points into the caller's characters. A line of blanks alone ends with
// b == e and gives an empty view.
std::string_view trimmed(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && is_blank(s[b])) ++b;
  std::size_t e = s.size();
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The file's text; `what` names the kind of file in the message.
std::string read_text_file(const std::string& path, const char* what) {
  std::error_code ec;
  // A path that does not exist is no directory either and goes on to fopen, whose errno gives the
  // reason.
  if (fs::is_directory(path, ec)) throw BatchSourceError(path + ": cannot read the " + what + ": Is a directory");
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    throw BatchSourceError(path + ": cannot open the " + what + ": " + std::strerror(errno ? errno : EIO));
  }
  std::string text;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // The error flag and errno are both taken before fclose, which may change errno.
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) throw BatchSourceError(path + ": cannot read the " + what + ": " + std::strerror(err ? err : EIO));
  return text;
}

// Lines of a text, without their LF (a CR before it stays and counts as blank).
std::vector<std::string_view> lines_of(const std::string& text) {
  // The views point into `text`, which must outlive them. A final LF opens no further line: "a"
  // and LF give one line, "a" and two LFs give two.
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
  // The word "model" alone gives an empty name, not nullopt, so that the caller can tell a
  // nameless model from a line of another kind.
  const std::string_view t = trimmed(line);
  constexpr std::string_view word = "model";
  if (t.substr(0, word.size()) != word) return std::nullopt;
  if (t.size() > word.size() && !is_blank(t[word.size()])) return std::nullopt;  // "models", "model2"
  return std::string(trimmed(t.substr(word.size())));
}

// One model read with the parame.in reader; a refusal is kept with its message.
template <class Read>
BatchModel read_entry(std::string name, Read read) {
  BatchModel m;
  m.name = std::move(name);
  // Only the two model errors become a refusal. Another exception, such as std::bad_alloc, passes
  // through and ends the reading.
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
  // The first pass settles the structure of the whole file, so a missing or repeated name far down
  // is thrown before any model text is parsed.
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
      // Once a section is open, a line that is no header belongs to it and is left to the model
      // reader to judge.
      if (sections.empty() && !is_comment_or_blank(lines[i])) {
        throw BatchSourceError(name + ", line " + std::to_string(i + 1) +
                               ": expected a line \"model NAME\" before the first model");
      }
      continue;
    }
    if (header->empty()) {
      throw BatchSourceError(name + ", line " + std::to_string(i + 1) + ": the model has no name");
    }
    if (!names.insert(*header).second) {
      throw BatchSourceError(name + ", line " + std::to_string(i + 1) + ": a second model named \"" + *header +
                             "\"");
    }
    // A section ends where the next header stands; the last one keeps the end it was created with,
    // the number of lines.
    if (!sections.empty()) sections.back().end = i;
    sections.push_back({*header, i, lines.size()});
  }
  if (sections.empty()) throw BatchSourceError(name + ": no \"model NAME\" line: the batch holds no model");

  std::vector<BatchModel> out;
  out.reserve(sections.size());
  for (const Section& s : sections) {
    // The lines before the section become blank lines, which the reader skips,
    // so that its messages give the line numbers of the batch file.  Comment
    // lines inside the section are blanked too.
    std::string body(s.header + 1, '\n');
    for (std::size_t i = s.header + 1; i < s.end; ++i) {
      if (trimmed(lines[i]).substr(0, 1) != "#") body += lines[i];
      body += '\n';
    }
    out.push_back(read_entry(s.name, [&] { return csamt1d::Model::read_text(body, name); }));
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
  for (const std::string_view line : lines_of(text)) {
    if (is_comment_or_blank(line)) continue;
    const std::string entry(trimmed(line));
    const fs::path p(entry);
    // For the list "runs/list.txt" the entry "a.in" opens "runs/a.in" but keeps the name "a.in". A
    // list given without a directory has an empty base, and the entry is used as written.
    const std::string file = p.is_absolute() || base.empty() ? entry : (base / p).string();
    out.push_back(read_entry(entry, [&] { return csamt1d::Model::read_file(file); }));
  }
  if (out.empty()) throw BatchSourceError(path + ": the model list names no model file");
  return out;
}

std::vector<BatchModel> read_model_directory(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    throw BatchSourceError(dir + ": not a directory of model files" + (ec ? ": " + ec.message() : std::string()));
  }
  std::vector<std::string> names;
  fs::directory_iterator it(dir, ec);
  if (ec) throw BatchSourceError(dir + ": cannot read the model directory: " + ec.message());
  // An increment that fails sets ec and leaves the end iterator, so the loop stops and the test of
  // ec after it tells a failure from the real end.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string n = it->path().filename().string();
    // A separate error code: an entry whose type cannot be found is skipped and does not count as
    // a failure to read the directory.
    std::error_code type_ec;
    if (n.empty() || n.front() == '.' || !fs::is_regular_file(it->path(), type_ec)) continue;
    names.push_back(n);
  }
  if (ec) throw BatchSourceError(dir + ": cannot read the model directory: " + ec.message());
  // The iterator gives the names in no specified order; sorting makes the order of the models
  // repeatable.
  std::sort(names.begin(), names.end());
  if (names.empty()) throw BatchSourceError(dir + ": the directory holds no model file");
  const std::string prefix = !dir.empty() && dir.back() == '/' ? dir : dir + "/";
  std::vector<BatchModel> out;
  out.reserve(names.size());
  for (const std::string& n : names) {
    const std::string file = prefix + n;
    out.push_back(read_entry(file, [&] { return csamt1d::Model::read_file(file); }));
  }
  return out;
}

std::vector<BatchModel> read_model_sources(const std::vector<ModelSource>& sources) {
  std::vector<BatchModel> all;
  for (const ModelSource& s : sources) {
    std::vector<BatchModel> part;
    switch (s.kind) {
      case ModelSource::directory: part = read_model_directory(s.path); break;
      case ModelSource::list: part = read_model_list(s.path); break;
      case ModelSource::batch_file: part = read_model_batch_file(s.path); break;
    }
    // Names are checked for duplicates only within one batch file; equal names from two sources
    // both stay.
    for (auto& m : part) all.push_back(std::move(m));
  }
  return all;
}

}  // namespace csamt::survey
