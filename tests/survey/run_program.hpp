// Running the real executables in a scratch directory, for the tests of the
// survey tool and of the library API.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace csamt_test {

// A fresh directory under the system's temporary directory, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "csamt-survey-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Single-quotes a word for /bin/sh.
inline std::string quoted(const std::string& w) {
  std::string q = "'";
  for (char c : w) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct RunResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `exe args...` in `dir` with standard input from /dev/null.
inline RunResult run_program(const std::string& exe, const std::vector<std::string>& args, const ScratchDir& dir) {
  std::string cmd = "cd ";
  cmd += quoted(dir.path().string());
  cmd += " && ";
  cmd += quoted(exe);
  for (const auto& a : args) {
    cmd += ' ';
    cmd += quoted(a);
  }
  cmd += " </dev/null >";
  cmd += quoted(dir.file(".stdout"));
  cmd += " 2>";
  cmd += quoted(dir.file(".stderr"));
  const int raw = std::system(cmd.c_str());
  RunResult r;
  if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  r.out = read_file(dir.file(".stdout"));
  r.err = read_file(dir.file(".stderr"));
  return r;
}

// Splits text into lines (without their ends).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

inline std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::string::size_type start = 0;
  for (;;) {
    const auto p = s.find(sep, start);
    v.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return v;
    start = p + 1;
  }
}

// csamt1d's imped.out: per frequency the frequency, then Zxx, Zxy, Zyx, Zyy,
// A, B as "(re,im)" records.
struct ImpedRecord {
  std::string freq_text;
  double freq = 0.0;
  double re[6] = {}, im[6] = {};
};

inline std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

inline std::vector<ImpedRecord> parse_imped(const std::string& text) {
  std::vector<std::string> recs;
  for (const auto& l : lines_of(text)) {
    if (!trim(l).empty()) recs.push_back(trim(l));
  }
  std::vector<ImpedRecord> out;
  for (std::size_t k = 0; k + 7 <= recs.size(); k += 7) {
    ImpedRecord r;
    r.freq_text = recs[k];
    r.freq = std::strtod(recs[k].c_str(), nullptr);
    for (int i = 0; i < 6; ++i) {
      std::string c = recs[k + 1 + static_cast<std::size_t>(i)];
      c = c.substr(c.find('(') + 1);
      c = c.substr(0, c.find(')'));
      const auto parts = split(c, ',');
      r.re[i] = std::strtod(trim(parts.at(0)).c_str(), nullptr);
      r.im[i] = std::strtod(trim(parts.at(1)).c_str(), nullptr);
    }
    out.push_back(r);
  }
  return out;
}

// imped.out of the real csamt1d run on examples/parame.in (run once per test program).
inline const std::vector<ImpedRecord>& csamt1d_example_imped() {
  static const std::vector<ImpedRecord> records = [] {
    ScratchDir dir;
    std::filesystem::copy_file(std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in", dir.file("parame.in"));
    const RunResult r = run_program(CSAMT1D_EXE, {}, dir);
    if (r.status != 0) return std::vector<ImpedRecord>{};
    return parse_imped(read_file(dir.file("imped.out")));
  }();
  return records;
}

}  // namespace csamt_test
