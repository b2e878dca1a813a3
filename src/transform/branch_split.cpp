#include "transform/branch_split.hpp"

#include <algorithm>
#include <cmath>

#include "common/constants.hpp"
#include "transform/gauss_kronrod.hpp"

namespace csamt::transform {

namespace {

double window(double k, double k0) {
  const double x = std::log(k / k0);
  if (std::fabs(x) >= window_reach) return 0.0;
  return 0.5 * (std::erf((x + window_half_width) / window_edge) - std::erf((x - window_half_width) / window_edge));
}

// u panel boundaries: 0, 1e-3 4^j, ..., up to `top`; and, where the TM air
// wave's pole lies near the path (u_p, complex), panels halving towards Re u_p
// on both sides until they are no longer than |Im u_p|.
std::vector<double> graded(double top, cplx u_p) {
  std::vector<double> b{0.0};
  for (double u = 1e-3; u < top; u *= 4.0) b.push_back(u);
  const double c = u_p.real(), d = std::fabs(u_p.imag());
  if (c > 0.0 && c < top) {
    b.push_back(c);
    for (double g = 0.5 * c; g > d && g > 1e-12 * c; g *= 0.5) {
      b.push_back(c - g);
      if (c + g < top) b.push_back(c + g);
    }
  }
  b.push_back(top);
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  return b;
}

// A nested rule on [-1, 1] for the panels: nodes, the result's weights and
// the estimate's weights on the same nodes.
struct PanelRule {
  const std::vector<double>& nodes;
  const std::vector<double>& weights;
  const std::vector<double>& estimate_weights;
  double estimate(std::size_t i) const { return estimate_weights[i]; }
};

// Panels in u next to the branch point: k = k0 (1 -+ u^2).
void add_u_panels(std::vector<InnerNode>& out, const PanelRule& g, double top, double k0, bool low, cplx u_p) {
  const std::vector<double> bounds = graded(top, u_p);
  for (std::size_t p = 0; p + 1 < bounds.size(); ++p) {
    const double a = bounds[p], b = bounds[p + 1];
    const double h = 0.5 * (b - a), c = 0.5 * (b + a);
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
      const double u = c + h * g.nodes[i];
      const double k = low ? k0 * (1.0 - u * u) : k0 * (1.0 + u * u);
      const cplx u0 = low ? cplx(0.0, -k0 * u * std::sqrt(2.0 - u * u)) : cplx(k0 * u * std::sqrt(2.0 + u * u), 0.0);
      const double wk = window(k, k0);
      // weight times jacobian 2 k0 u times window, multiplied in this order
      out.push_back({k, u0, h * g.weights[i] * 2.0 * k0 * u * wk, h * g.estimate(i) * 2.0 * k0 * u * wk});
    }
  }
}

// The pole u0 = pole_u0 in the u of one side: u^2 (2 +- u^2) = +-(u0/k0)^2.
cplx pole_in_u(cplx pole_u0, double k0, bool low) {
  const cplx e = (pole_u0 / k0) * (pole_u0 / k0);
  const cplx root = std::sqrt(1.0 + e);
  // 1 - sqrt(1 + e) and sqrt(1 + e) - 1 without cancellation: e / (1 + sqrt(1 + e)).
  const cplx u2 = low ? -e / (1.0 + root) : e / (1.0 + root);
  cplx u = std::sqrt(u2);
  if (u.real() < 0.0) u = -u;
  return u;
}

int panel_count(double ka, double kb, double width) {
  return std::max(1, static_cast<int>(std::ceil((kb - ka) / width)));
}

// `panels` equal panels in k over [ka, kb], with u0 formed from k.
void add_k_panels_n(std::vector<InnerNode>& out, const PanelRule& g, double ka, double kb, int panels, double k0) {
  const double h = 0.5 * (kb - ka) / panels;
  out.reserve(out.size() + static_cast<std::size_t>(panels) * g.nodes.size());
  for (int p = 0; p < panels; ++p) {
    const double c = ka + (2 * p + 1) * h;
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
      const double k = c + h * g.nodes[i];
      const cplx u0 = k >= k0 ? cplx(std::sqrt((k - k0) * (k + k0)), 0.0) : cplx(0.0, -std::sqrt((k0 - k) * (k0 + k)));
      const double wk = window(k, k0);
      out.push_back({k, u0, h * g.weights[i] * wk, h * g.estimate(i) * wk});
    }
  }
}

}  // namespace

double outer_factor(double k, double k0) {
  const double x = std::log(k / k0);
  if (std::fabs(x) >= window_reach) return 1.0;
  return 0.5 * (std::erfc((x + window_half_width) / window_edge) + std::erfc((window_half_width - x) / window_edge));
}

double offset_class(double r) {
  double c = design_offset;
  for (int m = 0; m < 10 && 0.5 * c >= 2.0 * r; ++m) c *= 0.5;
  return c;
}

namespace {

// Where J(k r) hardly turns over the inner range even at the design offset
// (k0 r < 0.01, below about 25 Hz at 20 km), rules of fewer points do what the
// longer ones do above (measured against the quadrature reference: Gauss
// rules of 8 and 6 points gave the errors of 10 and 8 to 1e-10 at 1 Hz).
bool turning(double k0) { return k0 * design_offset >= 0.01; }

// Nested rules: next to k0 G7-K15 (G5-K11 where J hardly turns), the Gauss
// rule one step below the separate rules' estimate; beyond, on panels twice
// as wide, G10-K21 (G8-K17).
const KronrodRule& nested_u_rule(double k0) { return gauss_kronrod(turning(k0) ? 7 : 5); }
const KronrodRule& nested_k_rule(double k0) { return gauss_kronrod(turning(k0) ? 10 : 8); }

void u_panels(std::vector<InnerNode>& out, const PanelRule& g, double k0, cplx pole_u0) {
  // Next to k0, in u: k0/2 .. k0 and k0 .. 2 k0.
  add_u_panels(out, g, std::sqrt(0.5), k0, true, pole_in_u(pole_u0, k0, true));
  add_u_panels(out, g, 1.0, k0, false, pole_in_u(pole_u0, k0, false));
}

// The parts of the k range away from k0, where the window's edges lie: at
// most 2 window_edge wide in ln k, nl below k0/2 and nh above 2 k0.
struct Parts {
  int nl, nh;
  double x_lo, x_hi, xl, xh;
  Parts()
      : x_lo(-window_reach), x_hi(window_reach), xl(std::log(0.5)), xh(std::log(2.0)) {
    nl = static_cast<int>(std::ceil((xl - x_lo) / (2.0 * window_edge)));
    nh = static_cast<int>(std::ceil((x_hi - xh) / (2.0 * window_edge)));
  }
  int count() const { return nl + nh; }
  void bounds(double k0, int p, double& a, double& b) const {
    if (p < nl) {
      a = k0 * std::exp(x_lo + (xl - x_lo) * p / nl);
      b = k0 * std::exp(x_lo + (xl - x_lo) * (p + 1) / nl);
    } else {
      a = k0 * std::exp(xh + (x_hi - xh) * (p - nl) / nh);
      b = k0 * std::exp(xh + (x_hi - xh) * (p - nl + 1) / nh);
    }
  }
};

}  // namespace

double nested_class(double r) {
  const double c = offset_class(r);
  return c >= 2.0 * r ? c : 2.0 * c;
}

std::vector<InnerNode> nested_u_nodes(double k0, cplx pole_u0) {
  const KronrodRule& g = nested_u_rule(k0);
  std::vector<InnerNode> out;
  u_panels(out, PanelRule{g.nodes, g.weights, g.gauss_weights}, k0, pole_u0);
  return out;
}

std::vector<KPiece> nested_k_pieces(double k0, double offset) {
  const Parts parts;
  const double width = 4.0 * 2.0 * pi / offset;  // four periods of J(k r) at the offset
  std::vector<KPiece> out;
  for (int p = 0; p < parts.count(); ++p) {
    double a = 0.0, b = 0.0;
    parts.bounds(k0, p, a, b);
    out.push_back({p, panel_count(a, b, width)});
  }
  return out;
}

std::vector<InnerNode> nested_k_piece_nodes(double k0, KPiece piece) {
  const KronrodRule& g = nested_k_rule(k0);
  double a = 0.0, b = 0.0;
  Parts().bounds(k0, piece.part, a, b);
  std::vector<InnerNode> out;
  add_k_panels_n(out, PanelRule{g.nodes, g.weights, g.gauss_weights}, a, b, piece.panels, k0);
  return out;
}

std::vector<InnerNode> nested_k_nodes(double k0, double offset) {
  std::vector<InnerNode> out;
  for (const KPiece& piece : nested_k_pieces(k0, offset)) {
    const std::vector<InnerNode> n = nested_k_piece_nodes(k0, piece);
    out.insert(out.end(), n.begin(), n.end());
  }
  return out;
}

}  // namespace csamt::transform
