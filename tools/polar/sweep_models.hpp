// The earths, receivers and frequencies of the polar anisotropy sweep
// (anisotropy_sweep.cpp), shared by the tools that rerun parts of it.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "polar/polar.hpp"
#include "tools/polar/field_compare.hpp"

namespace polar_tools {

struct SweepModel {
  std::string cls, name;
  Layers layers;
};

inline std::string lamda_text(double l) {
  char b[32];
  if (l < 1.0)
    std::snprintf(b, sizeof b, "1/%g", std::round(1.0 / l));
  else
    std::snprintf(b, sizeof b, "%g", l);
  return b;
}

// Anisotropy 1/10 .. 10 in the cover (100 ohm m, 200 m over 10 ohm m, 300 m
// over 500 ohm m), in a middle layer and the basement of the example (100 ohm
// m 500 m / 10 ohm m 300 m / 500 ohm m), in a 1 m layer; resistive covers 1e5
// and 1e6 times more resistive than the layer below; conductive 1 S/m covers;
// the example.
inline std::vector<SweepModel> sweep_models() {
  std::vector<SweepModel> out;
  const std::vector<double> all = {0.1, 0.125, 1.0 / 6.0, 0.2, 0.25, 1.0 / 3.0, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0};
  const std::vector<double> some = {0.1, 0.2, 5.0, 6.0, 10.0};
  for (double l : all)
    out.push_back({"cover", "cover lamda " + lamda_text(l), {{0.01, l, 200.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}});
  for (double l : some)
    out.push_back({"middle layer", "middle lamda " + lamda_text(l), {{0.01, 1.0, 500.0}, {0.1, l, 300.0}, {0.002, 1.0, 0.0}}});
  for (double l : {0.1, 10.0})
    out.push_back({"basement", "basement lamda " + lamda_text(l), {{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, l, 0.0}}});
  for (double l : {0.1, 10.0})
    out.push_back({"1 m layer", "1 m layer lamda " + lamda_text(l),
                   {{0.01, 1.0, 200.0}, {0.1, l, 1.0}, {0.01, 1.0, 300.0}, {0.002, 1.0, 0.0}}});
  for (double l : {0.1, 0.2, 6.0, 10.0})
    for (double s : {1e-5, 1e-6})
      out.push_back({"resistive cover",
                     std::string(s == 1e-5 ? "1e-5" : "1e-6") + " S/m lamda " + lamda_text(l) + " cover on 1 S/m",
                     {{s, l, 200.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}}});
  for (double l : {0.1, 10.0})
    out.push_back({"conductive cover", "1 S/m lamda " + lamda_text(l) + " cover on 0.01",
                   {{1.0, l, 100.0}, {0.01, 1.0, 1000.0}, {0.002, 1.0, 0.0}}});
  out.push_back({"example", "example (lamda 1.5)", {{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}}});
  return out;
}

// 15 receivers 0.5 m .. 50 km on and off the axes (m).
inline const std::vector<csamt::polar::Receiver> sweep_receivers = {
    {0.5, 0.0},       {0.0, 0.5},     {1.0, 0.5},         {30.0, 10.0},  {300.0, 300.0},
    {0.0, 1500.0},    {1000.0, 1000.0}, {5000.0, 0.0},    {6000.0, 3500.0}, {0.0, 7000.0},
    {6928.0, 4000.0}, {0.0, 20000.0}, {20000.0, 30000.0}, {50000.0, 0.0}, {0.0, 50000.0}};

inline const std::vector<double> sweep_frequencies = {1e-4, 1.0, 100.0, 1000.0, 3000.0, 10000.0};  // Hz

}  // namespace polar_tools
