#include "survey/output_collisions.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/terminal_text.hpp"
#include "survey/options.hpp"

namespace csamt::survey {
namespace {

namespace fs = std::filesystem;

struct Identity {
  bool on_disk = false;  // dev and ino known
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;      // absolute, normalised; "-" for standard output
};

Identity identify(const std::string& path) {
  Identity id;
  struct stat st {};
  if (path == "-") {
    id.name = path;
    // Standard output is a file only when it was redirected to one.
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
      id.on_disk = true;
      id.dev = st.st_dev;
      id.ino = st.st_ino;
    }
    return id;
  }
  if (::stat(path.c_str(), &st) == 0) {
    id.on_disk = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  std::error_code ec;
  const fs::path abs = fs::absolute(path, ec);
  // weakly_canonical follows links in the part of the path that exists and tidies the rest, so a
  // file not yet there gets one name through a linked directory or the real one. If it fails, the
  // absolute path is normalised as text.
  const fs::path norm = ec ? fs::path(path) : fs::weakly_canonical(abs, ec);
  id.name = (ec ? abs.lexically_normal() : norm).string();
  return id;
}

bool same_file(const Identity& a, const Identity& b) {
  // Inodes come first because two hard links share one under different names; names decide when
  // either side has no inode.
  if (a.on_disk && b.on_disk) return a.dev == b.dev && a.ino == b.ino;
  return a.name == b.name;
}

std::string shown(const std::string& option, const std::string& path) {
  return option + " " + (path == "-" ? std::string("-") : quoted_token(path, '\''));
}

// Whether `path` is the directory `dir` or lies below it: one of its
// ancestors (itself included, symbolic links resolved) is that directory.
bool at_or_below(const std::string& path, const Identity& dir) {
  fs::path p = identify(path).name;
  for (;;) {
    if (same_file(identify(p.string()), dir)) return true;
    const fs::path up = p.parent_path();
    if (up.empty() || up == p) return false;
    p = up;
  }
}

// Whether a file on the disk is one of the entries of `dir` (standard output
// redirected into it).
bool entry_of(const Identity& file, const std::string& dir) {
  if (!file.on_disk) return false;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && st.st_dev == file.dev && st.st_ino == file.ino) return true;
  }
  return false;
}

// The model, the CSV and the plot must lie outside the EDI directory, which is
// replaced whole: a file in it would be deleted with the earlier run's files.
void check_edi_directory(const std::string& edi_dir, const std::string& model_path, const std::string& csv_path,
                         const std::string& plot_path) {
  if (edi_dir == "-") {
    throw UsageError("--edi -: the EDI files (one per receiver) go into a directory, not to standard output; give "
                     "a directory name");
  }
  const Identity edi = identify(edi_dir);
  struct Input {
    const char* option;
    const std::string& path;
    const char* what;
  };
  const Input inputs[] = {{"--model", model_path, "the model file"},
                          {"--csv", csv_path, "the table"},
                          {"--plot", plot_path, "the picture"}};
  for (const Input& in : inputs) {
    if (in.path.empty()) continue;
    const bool inside = in.path == "-" ? entry_of(identify(in.path), edi_dir) : at_or_below(in.path, edi);
    if (!inside) continue;
    if (in.path != "-" && same_file(identify(in.path), edi)) {
      throw UsageError(shown(in.option, in.path) + " is the EDI directory " + shown("--edi", edi_dir) +
                       "; give each its own name");
    }
    throw UsageError(shown(in.option, in.path) + (in.path == "-" ? " is redirected into" : " lies in") +
                     " the EDI directory " + shown("--edi", edi_dir) + ", which is replaced whole: " + in.what +
                     " would be deleted; put it elsewhere");
  }
}

}  // namespace

void check_output_paths(const std::string& model_path, const std::string& csv_path, const std::string& plot_path,
                        const std::string& edi_dir) {
  if (!edi_dir.empty()) check_edi_directory(edi_dir, model_path, csv_path, plot_path);
  const Identity model = identify(model_path);
  struct Output {
    const char* option;
    const std::string& path;
  };
  const Output outputs[] = {{"--csv", csv_path}, {"--plot", plot_path}};
  for (const Output& o : outputs) {
    if (o.path.empty()) continue;
    // The model exists or its reading fails anyway; only a file on the disk
    // can be overwritten.
    if (model.on_disk && same_file(identify(o.path), model)) {
      throw UsageError(shown(o.option, o.path) + " is the model file " + quoted_token(model_path, '\'') +
                       ": the model would be overwritten by the output");
    }
  }
  if (!csv_path.empty() && !plot_path.empty() && same_file(identify(csv_path), identify(plot_path))) {
    if (csv_path == "-" && plot_path == "-") {
      throw UsageError("--csv - and --plot - both write to standard output; give one of them a file");
    }
    throw UsageError(shown("--csv", csv_path) + " and " + shown("--plot", plot_path) +
                     " are the same file; give each output its own");
  }
}

}  // namespace csamt::survey
