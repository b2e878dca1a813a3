#include "sources/source_field.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

#include "common/number_text.hpp"
#include "transform/gauss_legendre.hpp"

namespace csamt::sources {
namespace {

struct WireFrame {
  double ax, ay;  // first electrode
  double tx, ty;  // unit vector along the wire
  double length;  // m
  double p, d;    // receiver: parameter of the foot, distance from the line
};

WireFrame frame(const GroundedWire& w, double rx, double ry) {
  WireFrame f{};
  f.ax = w.x0;
  f.ay = w.y0;
  f.length = std::hypot(w.x1 - w.x0, w.y1 - w.y0);
  f.tx = (w.x1 - w.x0) / f.length;
  f.ty = (w.y1 - w.y0) / f.length;
  const double qx = rx - w.x0, qy = ry - w.y0;
  f.p = qx * f.tx + qy * f.ty;
  f.d = std::fabs(qx * f.ty - qy * f.tx);
  return f;
}

// Bernstein parameter of the singular points p +- i d for the panel [t0, t1]:
// rho = |z + sqrt(z - 1) sqrt(z + 1)| with z the point mapped onto [-1, 1]
// (this product of principal roots is the root of z^2 - 1 that makes rho > 1).
double bernstein_rho(double t0, double t1, double p, double d) {
  const double h = t1 - t0;
  const std::complex<double> z((2.0 * p - t0 - t1) / h, 2.0 * d / h);
  const std::complex<double> w = z + std::sqrt(z - 1.0) * std::sqrt(z + 1.0);
  return std::max(std::abs(w), 1.0 / std::abs(w));
}

// The error of the n-point rule on a panel is bounded by (64/15) M
// rho^(-2n) / (rho^2 - 1) with M the largest modulus of the integrand on the
// ellipse, relative to its size on the panel.  The near field grows like
// 1/distance^3 towards the singular points (a pole of order 3 when the
// receiver lies on the wire's line), so on an ellipse a little inside the
// singular points M is of order (rho / (rho - 1))^3.  The margin below is that
// growth times a constant set from the wire-quadrature table
// (tools/wire_quadrature.md): over 56 receivers and frequencies, from 0.5 m
// to 10 km from a 2 km wire and skin depths from 50 m to 16 km, the actual
// error stays below the requested tolerance (at most 0.84 of it for 1e-5) and
// within a factor of 2 of the prediction.
double error_margin(double rho) {
  const double g = rho / (rho - 1.0);
  return 64.0 * g * g * g;
}

}  // namespace

double distance_to_wire(const GroundedWire& w, double rx, double ry) {
  const WireFrame f = frame(w, rx, ry);
  const double t = std::clamp(f.p, 0.0, f.length);
  return std::hypot(f.p - t, f.d);
}

std::vector<WirePanel> wire_panels(const GroundedWire& w, double rx, double ry, const WireQuadrature& q) {
  validate(w);
  const WireFrame f = frame(w, rx, ry);
  if (distance_to_wire(w, rx, ry) < q.min_distance) {
    throw csamt1d::ReceiverError("receiver at (" + number_text(rx) + ", " + number_text(ry) + ") m lies within " +
                                 number_text(q.min_distance) + " m of the " + describe(w));
  }
  std::vector<WirePanel> done;
  // Work list of panels; the foot of the perpendicular splits the wire first
  // when it lies inside, so that no panel has the nearest point in its interior.
  std::vector<std::pair<double, double>> todo;
  if (f.p > 0.0 && f.p < f.length) {
    todo.push_back({f.p, f.length});
    todo.push_back({0.0, f.p});
  } else {
    todo.push_back({0.0, f.length});
  }
  while (!todo.empty()) {
    const auto [t0, t1] = todo.back();
    todo.pop_back();
    const double rho = bernstein_rho(t0, t1, f.p, f.d);
    const double h = t1 - t0;
    const double near = std::hypot(f.p - std::clamp(f.p, t0, t1), f.d);
    const bool skin =
        q.skin_depth > 0.0 && h > 2.0 * q.skin_depth && near < q.skin_depth * std::log(1.0 / std::min(q.rel_tol, 0.5));
    if ((rho < q.panel_min_rho || skin) && h > 1e-9 * f.length) {
      const double mid = 0.5 * (t0 + t1);
      todo.push_back({mid, t1});
      todo.push_back({t0, mid});
      continue;
    }
    const double margin = error_margin(rho);
    int n = q.min_points;
    while (n < transform::max_gauss_points && margin * std::pow(rho, -2.0 * n) > q.rel_tol) ++n;
    done.push_back({t0, t1, n, margin * std::pow(rho, -2.0 * n)});
  }
  std::sort(done.begin(), done.end(), [](const WirePanel& a, const WirePanel& b) { return a.t0 < b.t0; });
  return done;
}

SourceField source_field(const Source& src, double rx, double ry, const UnitDipoleFields& unit,
                         const WireQuadrature& q) {
  validate(src);
  SourceField out;
  if (const auto* d = std::get_if<PointDipole>(&src)) {
    double c = 0.0, s = 0.0;
    cos_sin_deg(d->azimuth_deg, c, s);
    const csamt1d::Fields u = unit(rx - d->x, ry - d->y);
    csamt1d::DipoleFields f = along(u, c, s);
    if (d->moment != 1.0) {
      f = {d->moment * f.ex, d->moment * f.ey, d->moment * f.hx, d->moment * f.hy, d->moment * f.hz};
    }
    out.f = f;
    out.evaluations = 1;
    return out;
  }
  const auto& w = std::get<GroundedWire>(src);
  const WireFrame fr = frame(w, rx, ry);
  WireQuadrature rule_q = q;
  for (int pass = 0;; ++pass) {
    csamt1d::DipoleFields sum{};
    double abs_e = 0.0, abs_h = 0.0;
    double worst = 0.0;
    for (const WirePanel& p : wire_panels(w, rx, ry, rule_q)) {
      const transform::GaussRule rule = transform::gauss_legendre(p.points);
      const double half = 0.5 * (p.t1 - p.t0);
      const double mid = 0.5 * (p.t0 + p.t1);
      for (std::size_t k = 0; k < rule.nodes.size(); ++k) {
        const double t = mid + half * rule.nodes[k];
        const double sx = fr.ax + t * fr.tx, sy = fr.ay + t * fr.ty;
        const csamt1d::DipoleFields g = along(unit(rx - sx, ry - sy), fr.tx, fr.ty);
        const double wk = half * rule.weights[k];
        sum.ex += wk * g.ex;
        sum.ey += wk * g.ey;
        sum.hx += wk * g.hx;
        sum.hy += wk * g.hy;
        sum.hz += wk * g.hz;
        abs_e += wk * std::sqrt(std::norm(g.ex) + std::norm(g.ey));
        abs_h += wk * std::sqrt(std::norm(g.hx) + std::norm(g.hy) + std::norm(g.hz));
        ++out.evaluations;
      }
      worst = std::max(worst, p.predicted_error);
    }
    const double res_e = std::sqrt(std::norm(sum.ex) + std::norm(sum.ey));
    const double res_h = std::sqrt(std::norm(sum.hx) + std::norm(sum.hy) + std::norm(sum.hz));
    // A field that cancels to nothing at all (by symmetry) has no relative
    // error to speak of; its cancellation is not counted.
    double c = 1.0;
    if (res_e > 0.0) c = std::max(c, abs_e / res_e);
    if (res_h > 0.0) c = std::max(c, abs_h / res_h);
    const double i = w.current;
    out.f = {i * sum.ex, i * sum.ey, i * sum.hx, i * sum.hy, i * sum.hz};
    out.quadrature_error = worst * c;
    out.cancellation = c;
    // One rerun with the tolerance tightened by the cancellation, as far as
    // rounding allows.
    if (pass > 0 || out.quadrature_error <= q.rel_tol || rule_q.rel_tol <= 1e-14) return out;
    rule_q.rel_tol = std::max(q.rel_tol / c, 1e-14);
  }
}

}  // namespace csamt::sources
