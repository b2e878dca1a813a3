// The polar path's default fields (polar::options_for) on every row of the
// anisotropy sweep (sweep_models.hpp: 32 earths, 6 frequencies, 15
// receivers), written at full precision, and the change between two such
// files: per row the scaled change of E and of H (over the largest |E|, |H|
// of a dipole of the first file, the larger of the two dipoles), the largest
// over the receivers at 5 km and beyond and over all, and the rows that moved
// most.  Shows what a change of the evaluation does to its numbers.
// Build from the repository root after building the library:
//   g++ -std=c++20 -O2 -I. -Isrc -Iinclude tools/polar/default_fields.cpp build/libcsamt1d.a -pthread
//     -o build/polar_default_fields
//   build/polar_default_fields [class] > fields.txt      (four threads; also the seconds per earth and frequency)
//   build/polar_default_fields --compare old.txt new.txt
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "earth/earth.hpp"
#include "polar/polar.hpp"
#include "tools/polar/field_compare.hpp"
#include "tools/polar/sweep_models.hpp"

namespace {

using polar_tools::Ten;

struct Row {
  double seconds = 0.0;  // of the whole call for this earth and frequency
  Ten f{};
};

std::map<std::string, Row> read(const char* path) {
  std::map<std::string, Row> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t bar = line.find(" | ");
    if (bar == std::string::npos) continue;
    std::istringstream s(line.substr(bar + 3));
    Row r;
    s >> r.seconds;
    for (auto& c : r.f) {
      double re = 0.0, im = 0.0;
      s >> re >> im;
      c = {re, im};
    }
    out[line.substr(0, bar)] = r;
  }
  return out;
}

int compare(const char* a, const char* b) {
  const auto old_rows = read(a), new_rows = read(b);
  double far = 0.0, all = 0.0, t_old = 0.0, t_new = 0.0;
  std::string far_at, all_at;
  std::map<std::string, std::pair<double, double>> seconds;  // per earth and frequency
  std::vector<std::pair<double, std::string>> moved;
  std::size_t n = 0;
  for (const auto& [key, o] : old_rows) {
    const auto it = new_rows.find(key);
    if (it == new_rows.end()) continue;
    ++n;
    const double d = std::max(polar_tools::scaled(it->second.f, o.f, 0), polar_tools::scaled(it->second.f, o.f, 1));
    double x = 0.0, y = 0.0;
    std::sscanf(key.c_str() + key.rfind('(') + 1, "%lf, %lf", &x, &y);
    if (d > all) all = d, all_at = key;
    moved.emplace_back(d, key);
    if (std::hypot(x, y) >= 5000.0 && d > far) far = d, far_at = key;
    seconds[key.substr(0, key.rfind('('))] = {o.seconds, it->second.seconds};
  }
  for (const auto& [k, s] : seconds) t_old += s.first, t_new += s.second;
  std::printf("%zu rows in both files\n", n);
  std::printf("largest scaled change, receivers at 5 km and beyond: %.2e at %s\n", far, far_at.c_str());
  std::printf("largest scaled change, all receivers:                %.2e at %s\n", all, all_at.c_str());
  std::sort(moved.rbegin(), moved.rend());
  std::size_t over = 0;
  for (const auto& m : moved) over += m.first > 1e-10 ? 1 : 0;
  std::printf("rows that moved by more than 1e-10: %zu; the largest:\n", over);
  for (std::size_t k = 0; k < std::min<std::size_t>(12, moved.size()); ++k)
    std::printf("  %.2e  %s\n", moved[k].first, moved[k].second.c_str());
  std::printf("seconds of the %zu calls (one thread each): %.1f and %.1f\n", seconds.size(), t_old, t_new);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--compare") == 0) return compare(argv[2], argv[3]);
  const std::string only = argc > 1 ? argv[1] : "";
  std::vector<polar_tools::SweepModel> ms = polar_tools::sweep_models();
  if (!only.empty())
    ms.erase(std::remove_if(ms.begin(), ms.end(), [&](const auto& m) { return m.cls != only; }), ms.end());
  const auto& rec = polar_tools::sweep_receivers;
  const auto& freqs = polar_tools::sweep_frequencies;
  std::vector<std::string> rows(ms.size() * freqs.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (std::size_t job; (job = next++) < rows.size();) {
        const auto& m = ms[job / freqs.size()];
        const double f = freqs[job % freqs.size()];
        const csamt::Earth earth(polar_tools::layer_model(m.layers), f);
        const auto t0 = std::chrono::steady_clock::now();
        const auto p = csamt::polar::fields(earth, rec);
        const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        for (std::size_t i = 0; i < rec.size(); ++i) {
          char b[96];
          std::snprintf(b, sizeof b, "%s %g (%g, %g) | %.3f", m.name.c_str(), f, rec[i].x, rec[i].y, sec);
          std::string line = b;
          for (const auto& c : polar_tools::ten(p[i].fields)) {
            char v[64];
            std::snprintf(v, sizeof v, " %.17g %.17g", c.real(), c.imag());
            line += v;
          }
          rows[job] += line + "\n";
        }
      }
    });
  for (auto& t : threads) t.join();
  for (const auto& s : rows) std::fputs(s.c_str(), stdout);
}
