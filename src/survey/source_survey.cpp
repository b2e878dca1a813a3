/*
 * Evaluates one or two sources at every receiver and frequency and turns the results into CSV
 * text, section quantities or a general survey result. Each row goes through the unit-dipole
 * fields, their sum over the source, a scalar reading per source and, with two sources, a tensor
 * with error bounds. Rows are stored receiver by receiver with the frequency running fastest, and
 * the writers and converters recover both from the row index by the number of frequencies. The
 * error estimates gathered on the way settle the status of a row that did not fail. The CSV header
 * and row writer must list the same cells in the same order, because blank cells are counted from
 * the header.
 */
#include "survey/source_survey.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

#include "runtime/fatal.hpp"
#include "response/rotation.hpp"
#include "response/source_tensor.hpp"
#include "response/tensor_errors.hpp"
#include "survey/csv.hpp"
#include "survey/evaluation_pool.hpp"

namespace csamt::survey {
namespace {

// The least distance (m) of a receiver from a wire: every quadrature point
// along the wire is then at least this far from the receiver, twice the
// radius of the dipole fields' guard circle (csamt1d::within_guard).
constexpr double wire_min_distance = 2.0 * csamt1d::guard_radius;


// Relative error estimate of one evaluation of the unit dipoles: the larger of
// |dE|/|E| and |dH|/|H| over both dipoles; NaN without estimates.
double relative_estimate(const csamt1d::Response& r) {
  // Errors of 0.003 and 0.004 in Ex and Ey against |E| = 1 give 0.005; if the magnetic ratio is
  // 0.002, the result is 0.005. A field of zero norm is skipped, as its ratio would divide by
  // zero.
  double worst = 0.0;
  for (int k = 0; k < 2; ++k) {
    const csamt1d::DipoleFields& f = k == 0 ? r.fields.x : r.fields.y;
    const csamt1d::DipoleErrors& e = k == 0 ? r.field_errors.x : r.field_errors.y;
    const double ee = std::sqrt(e.ex * e.ex + e.ey * e.ey);
    const double eh = std::sqrt(e.hx * e.hx + e.hy * e.hy + e.hz * e.hz);
    // Returned at once because std::max(worst, NaN) yields worst, which would pass a missing
    // estimate off as a small error.
    if (std::isnan(ee) || std::isnan(eh)) return std::numeric_limits<double>::quiet_NaN();
    const double ne = std::sqrt(std::norm(f.ex) + std::norm(f.ey));
    const double nh = std::sqrt(std::norm(f.hx) + std::norm(f.hy) + std::norm(f.hz));
    if (ne > 0.0) worst = std::max(worst, ee / ne);
    if (nh > 0.0) worst = std::max(worst, eh / nh);
  }
  return worst;
}

}  // namespace

// One bit per integration, so that a row whose quadrature points used several can hold them all by
// OR: hankel and grid give 1 | 4 = 5. Any other value gives 0 and leaves no mark in the mask.
unsigned integration_bit(csamt1d::Integration integration) {
  switch (integration) {
    case csamt1d::Integration::hankel: return 1u;
    case csamt1d::Integration::polar: return 2u;
    case csamt1d::Integration::grid: return 4u;
    default: return 0u;
  }
}

// The names come in the fixed order hankel, polar, grid, whatever order the points used them in,
// so equal masks give equal text. Mask 5 gives the names of hankel and grid joined by '+'; mask 0
// gives an empty string.
std::string integration_text(const SourceRow& row) {
  std::string out;
  for (csamt1d::Integration i :
       {csamt1d::Integration::hankel, csamt1d::Integration::polar, csamt1d::Integration::grid}) {
    if ((row.integrations & integration_bit(i)) == 0) continue;
    if (!out.empty()) out += '+';
    out += csamt1d::integration_name(i);
  }
  return out;
}

// NaN stands for "not known" here; a 0 would read as an exact tensor.
Reliability row_reliability(const SourceRow& row) {
  if (!row.has_tensor) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  return reliability(row.tensor, row.tensor_errors);
}

// One figure per row, in the order of res.rows: the larger of the field error and the tensor's
// largest estimate. Rows that are not ok keep the NaN they start with.
std::vector<double> row_estimates(const SourceSurveyResult& res) {
  std::vector<double> out(res.rows.size(), std::numeric_limits<double>::quiet_NaN());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!res.ok(i)) continue;
    const double fields = source_field_error(res.rows[i]);
    const double tensor = largest_estimate(row_reliability(res.rows[i]));
    // std::isgreater is false when either side is NaN, so a row without tensor estimates falls
    // back to its field error: fields 0.01 and tensor NaN give 0.01.
    out[i] = std::isgreater(tensor, fields) ? tensor : fields;
  }
  return out;
}

namespace {

// Bounds of the tensor and tipper of two sources from the relative bound
// `rel` of their fields (E and H as vectors: rel |E| for Ex and Ey, rel |H|
// for Hx, Hy and Hz), in the survey axes, then turned by theta_deg: Z' = R Z
// R^T and T' = T R^T give |dZ'| <= |R| |dZ| |R|^T and |dT'| <= |dT| |R|^T
// elementwise.
csamt1d::TensorErrors two_source_errors(const csamt1d::DipoleFields& s1, const csamt1d::DipoleFields& s2, double rel,
                                        double theta_deg) {
  // The whole vector's bound is given to each component, since nothing tells how the error is
  // shared among them. With rel = 0.01, Ex = 3 and Ey = 4, |E| is 5 and both components get 0.05.
  const auto bounds = [rel](const csamt1d::DipoleFields& f) {
    const double e = rel * std::sqrt(std::norm(f.ex) + std::norm(f.ey));
    const double h = rel * std::sqrt(std::norm(f.hx) + std::norm(f.hy) + std::norm(f.hz));
    return csamt1d::DipoleErrors{e, e, h, h, h};
  };
  const csamt1d::TensorErrors d = response::propagate_tensor_errors({s1, s2}, {bounds(s1), bounds(s2)});
  const double th = theta_deg * csamt1d::pi / 180.0;
  // Absolute values keep the bounds from cancelling as signed terms would. At 0 degrees c = 1 and
  // s = 0 return the bounds unchanged; at 45 degrees four impedance bounds of 1 each become 2.
  const double c = std::fabs(std::cos(th)), s = std::fabs(std::sin(th));
  // |R| M |R|^T for M = [[xx, xy], [yx, yy]], |R| = [[c, s], [s, c]].
  const double m11 = c * d.zxx + s * d.zyx, m12 = c * d.zxy + s * d.zyy;
  const double m21 = s * d.zxx + c * d.zyx, m22 = s * d.zxy + c * d.zyy;
  csamt1d::TensorErrors out{};
  // Second product, by |R|^T on the right. The tipper has a single index to turn, so a and b take
  // this step only.
  out.zxx = m11 * c + m12 * s;
  out.zxy = m11 * s + m12 * c;
  out.zyx = m21 * c + m22 * s;
  out.zyy = m21 * s + m22 * c;
  out.a = d.a * c + d.b * s;
  out.b = d.a * s + d.b * c;
  return out;
}

// Distance (m) from the receiver to the nearest point of the source.
double source_distance(const sources::Source& src, double rx, double ry) {
  // A source that is not a wire is taken to be a point dipole; with a further alternative in the
  // variant, std::get would throw std::bad_variant_access.
  if (const auto* w = std::get_if<sources::GroundedWire>(&src)) return sources::distance_to_wire(*w, rx, ry);
  const auto& d = std::get<sources::PointDipole>(src);
  return std::hypot(rx - d.x, ry - d.y);
}

}  // namespace

// Total relative error of a row: the quadrature's own error plus the worst unit-dipole error
// magnified by the cancellation factor. With 0.001, 5 and 0.002 this is 0.001 + 5 * 0.002 = 0.011.
// Without a dipole estimate only the quadrature part is returned, so callers that need a full
// bound must test field_error for NaN themselves.
double source_field_error(const SourceRow& row) {
  if (std::isnan(row.field_error)) return row.quadrature_error;
  return row.quadrature_error + row.cancellation * row.field_error;
}

// Tests every receiver against every source and throws at the first pair that is too close,
// numbering both from 1 in the message.
void check_source_receivers(const std::vector<Receiver>& receivers, const std::vector<sources::Source>& srcs) {
  for (std::size_t r = 0; r < receivers.size(); ++r) {
    for (std::size_t k = 0; k < srcs.size(); ++k) {
      const std::string who = "receiver " + std::to_string(r + 1) + " at (" + number_text(receivers[r].x) + ", " +
                              number_text(receivers[r].y) + ") m";
      const std::string src = "source " + std::to_string(k + 1) + " (" + sources::describe(srcs[k]) + ")";
      if (const auto* w = std::get_if<sources::GroundedWire>(&srcs[k])) {
        // The comparison is strict, so a receiver exactly at the limit is accepted.
        if (sources::distance_to_wire(*w, receivers[r].x, receivers[r].y) < wire_min_distance) {
          throw csamt1d::ReceiverError(who + " lies within " + number_text(wire_min_distance) + " m of " + src);
        }
      } else {
        const auto& d = std::get<sources::PointDipole>(srcs[k]);
        try {
          // The check sees only the offset from the dipole, so its exception is replaced by one
          // that names the receiver and the source.
          csamt1d::check_receiver(receivers[r].x - d.x, receivers[r].y - d.y);
        } catch (const csamt1d::ReceiverError&) {
          throw csamt1d::ReceiverError(who + " lies within " + number_text(csamt1d::guard_radius) + " m of " + src);
        }
      }
    }
  }
}

double smallest_skin_depth(const csamt1d::Model& model, double freq) {
  double smax = 0.0;
  for (const auto& l : model.layers()) smax = std::max({smax, l.sigma, l.sigma / (l.anisotropy * l.anisotropy)});
  return std::sqrt(2.0 / (2.0 * csamt1d::pi * freq * csamt1d::mu0 * smax));
}

SourceSurveyResult run_source_survey(const csamt1d::Model& model, const std::vector<Receiver>& receivers,
                                     const std::vector<double>& freqs, const std::vector<sources::Source>& srcs,
                                     double rotate_deg, unsigned threads, const ProgressFn& progress,
                                     bool stop_on_failure, csamt1d::Integration integration) {
  if (srcs.empty() || srcs.size() > 2) {
    throw UsageError("give one or two sources (a tensor is formed from two), not " + std::to_string(srcs.size()));
  }
  // The sources are validated before any distance is measured from them, and both checks run
  // before the pool starts, so a bad layout costs no evaluations.
  for (const auto& s : srcs) sources::validate(s);
  check_source_receivers(receivers, srcs);
  SourceSurveyResult out;
  out.receivers = receivers;
  out.freqs = freqs;
  out.sources = srcs;
  out.rotate_deg = rotate_deg;
  out.integration = integration;
  const std::size_t nf = freqs.size();
  const std::size_t total = receivers.size() * nf;
  // Sized in full beforehand: each task writes only to its own index, so the threads need no lock
  // and the vectors never reallocate under them.
  out.rows.resize(total);
  out.messages.resize(total);
  out.status.resize(total);

  const double sigma_top = top_conductivity(model);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Task i covers one receiver and one frequency. With 3 frequencies, i = 7 is the third receiver
  // (7 / 3 = 2) at the second frequency (7 % 3 = 1).
  auto task = [&](std::size_t i) {
    const std::size_t r = i / nf;
    const std::size_t j = i % nf;
    const double f = freqs[j];
    fatal::set_where(where_text(r + 1, receivers[r], f).c_str());
    std::ostringstream messages;
    // The unit dipoles' fields with the integration's error estimate: the
    // largest relative estimate of the row is kept (NaN stays NaN: no estimate).
    double field_error = 0.0;
    unsigned integrations = 0;
    // Handed to source_field as the supplier of unit-dipole fields. Besides returning them it
    // updates field_error and integrations by reference, so both accumulate over all the sources
    // of the row.
    const sources::UnitDipoleFields unit = [&](double dx, double dy) {
      // Noted before the evaluation, so that if it throws the row still tells which integration
      // was being used.
      integrations |= integration_bit(csamt1d::resolve_integration(model, dx, dy, f, integration));
      const csamt1d::Response resp = csamt1d::evaluate(model, dx, dy, f, &messages, integration);
      const double e = relative_estimate(resp);
      field_error = std::isnan(e) || std::isnan(field_error) ? std::numeric_limits<double>::quiet_NaN()
                                                              : std::max(field_error, e);
      return resp.fields;
    };
    sources::WireQuadrature q;
    // The same limit that check_source_receivers has already enforced for wires.
    q.min_distance = wire_min_distance;
    q.skin_depth = smallest_skin_depth(model, f);
    SourceRow row;
    const EvaluationStatus st = run_evaluation([&] {
      for (const auto& s : srcs) {
        const sources::SourceField sf = sources::source_field(s, receivers[r].x, receivers[r].y, unit, q);
        // fields, scalar and scalar_defined each gain one entry per source, in source order, so
        // that index k means the same source in all three.
        row.fields.push_back(sf.f);
        row.evaluations += sf.evaluations;
        // The largest value over the sources is kept, so the row's single error figure covers the
        // worse of the two.
        row.quadrature_error = std::max(row.quadrature_error, sf.quadrature_error);
        row.cancellation = std::max(row.cancellation, sf.cancellation);
        try {
          row.scalar.push_back(response::scalar_csamt(sf.f, sources::azimuth_deg(s), f));
          row.scalar_defined.push_back(true);
        } catch (const std::domain_error&) {
          // A placeholder keeps the arrays aligned. The exception is handled here, so an undefined
          // scalar reading does not fail the row.
          row.scalar.push_back({});
          row.scalar_defined.push_back(false);
        }
      }
      // Copied only after the loop, when all sources have contributed, and before
      // source_field_error reads it for the tensor bounds.
      row.field_error = field_error;
      if (srcs.size() == 2) {
        // Set ahead of the tensor so that it is available even when the sources prove singular.
        row.source_sine = response::source_sine(row.fields[0], row.fields[1]);
        try {
          // The tensor is formed in the survey axes and then rotated; row.fields stay in the
          // survey axes. The error bounds below start from those same unrotated fields and get the
          // same angle.
          const response::SourceTensor two = response::tensor_from_sources(row.fields[0], row.fields[1]);
          row.tensor = response::rotate(two.tensor, rotate_deg);
          row.has_tensor = true;
          const double rel = source_field_error(row);
          // Without a dipole estimate rel would hold the quadrature part alone and understate the
          // error, so the bounds are set to NaN instead.
          row.tensor_errors = std::isnan(row.field_error)
                                  ? csamt1d::TensorErrors{nan, nan, nan, nan, nan, nan}
                                  : two_source_errors(row.fields[0], row.fields[1], rel, rotate_deg);
        } catch (const response::SingularSourcesError& e) {
          // The row goes on without a tensor: its fields and scalar readings remain valid, and
          // has_tensor stays unset.
          row.tensor_error = e.what();
        }
      }
    });
    EvaluationStatus status = st;
    // A failed evaluation may leave the row half filled, so it is emptied. Otherwise a field error
    // above the threshold settles the outcome, and the tensor's reliability is considered only
    // when the fields pass.
    if (!status.ok()) {
      row = SourceRow{};
    } else if (std::isgreater(source_field_error(row), inaccurate_threshold)) {
      status.outcome = Outcome::inaccurate;
    } else {
      mark_reliability(status, row_reliability(row));
    }
    // Set after the possible reset above, so that a failed row keeps its integrations and its
    // offset too.
    row.integrations = integrations;
    // The nearest source decides the offset: with sources 1500 m and 4000 m away, 1500 m is
    // expressed in skin depths of the top conductivity.
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& src : srcs) nearest = std::min(nearest, source_distance(src, receivers[r].x, receivers[r].y));
    row.r_over_delta = offset_skin_depths(nearest, sigma_top, f);
    out.status[i] = status;
    out.rows[i] = std::move(row);
    out.messages[i] = messages.str();
    fatal::set_where(nullptr);
    // Thrown only after the row, status and messages are stored, so the result includes the
    // failure that stopped the run.
    if (stop_on_failure && !out.status[i].ok()) throw StopAtFailure{};
  };
  const PoolRun run = run_on_pool(total, threads, task, progress, total);
  // When the run stops early, rows whose task never ran keep their default contents.
  out.complete = run.complete;
  out.evaluated = run.tasks;
  for (const auto& row : out.rows) out.evaluations += row.evaluations;
  return out;
}

std::string source_csv_header(const SourceSurveyResult& res, const ColumnGroups& g) {
  std::string h = "x,y,freq";
  for (std::size_t k = 0; k < res.sources.size(); ++k) {
    std::string p = "s";
    p += std::to_string(k + 1);
    p += '_';
    for (const char* c : {"ex", "ey", "hx", "hy", "hz"}) {
      for (const char* part : {"re", "im"}) {
        h += ',';
        h += p;
        h += c;
        h += '_';
        h += part;
      }
    }
  }
  for (std::size_t k = 0; k < res.sources.size(); ++k) {
    std::string p = "s";
    p += std::to_string(k + 1);
    p += '_';
    h += ',';
    h += p;
    h += "rho,";
    h += p;
    h += "phase";
  }
  // The optional groups in g are all derived from the tensor, so with a single source they add no
  // columns.
  if (res.tensor()) {
    for (const char* c : {"zxx", "zxy", "zyx", "zyy", "a", "b"}) {
      for (const char* part : {"re", "im"}) h += std::string(",") + c + "_" + part;
    }
    for (const char* e : {"xx", "xy", "yx", "yy"}) h += std::string(",rho_") + e + ",phase_" + e;
    h += ",source_sine";
    if (g.det) h += ",zdet_re,zdet_im,rho_det,phase_det";
    if (g.phase_tensor) {
      h += ",pt_11,pt_12,pt_21,pt_22,pt_phimax_deg,pt_phimin_deg,pt_skew_deg,pt_alpha_deg,pt_strike_deg";
    }
    if (g.tipper) {
      h += ",tipper_mag,real_arrow_x,real_arrow_y,real_arrow_len,real_arrow_azimuth,imag_arrow_x,imag_arrow_y,"
           "imag_arrow_len,imag_arrow_azimuth";
    }
  }
  h += ",evaluations,quadrature_error,cancellation,field_error,status";
  // After the status: the integrations, the tensor's error bounds and
  // reliability (two sources), and the offset in skin depths.
  h += ",integration";
  if (res.tensor()) {
    for (const char* c : {"zxx", "zxy", "zyx", "zyy", "a", "b"}) h += std::string(",err_") + c;
    h += ",rel_err_z,rel_err_tipper";
  }
  h += ",r_over_delta,zone";
  return h;
}

void write_source_csv(std::ostream& out, const SourceSurveyResult& res, const ColumnGroups& g) {
  // Kept because its commas give the number of cells to blank in a failed row. One source makes 22
  // commas; taking off 3 for y, freq and status and 3 for the cells after the status leaves 16: 10
  // field parts, 2 scalar values and 4 error figures.
  const std::string header = source_csv_header(res, g);
  out << header << '\n';
  // Cells after the status: the integration, the tensor's 6 bounds and 2
  // relative errors, r/delta and the zone.
  const std::size_t after_status = 1 + (res.tensor() ? 8 : 0) + 2;
  // Cells between freq and status, left empty in a failed row.
  const std::size_t numbers =
      static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) - 3 - after_status;
  std::string row;
  auto put = [&row](double v) {
    row += ',';
    row += number_text(v);
  };
  auto put_c = [&put](const csamt1d::cplx& z) {
    put(z.real());
    put(z.imag());
  };
  // Every cell after the first writes its comma before its value, so n bare commas make n empty
  // cells.
  auto blank = [&row](std::size_t n) { row.append(n, ','); };
  const std::size_t nf = res.freqs.size();
  for (std::size_t i = 0; i < res.rows.size(); ++i) {
    const SourceRow& r = res.rows[i];
    const Receiver& rcv = res.receivers[i / nf];
    const double f = res.freqs[i % nf];
    row = number_text(rcv.x);
    put(rcv.y);
    put(f);
    if (!res.ok(i)) {
      // No numbers; the integrations it reached, if any.
      blank(numbers);
      row += ',';
      row += status_text(res.status[i]);
      row += ',';
      row += integration_text(r);
      // One fewer, as the integration cell has just been written.
      blank(after_status - 1);
      row += '\n';
      out << row;
      continue;
    }
    for (const auto& d : r.fields) {
      for (const auto& z : {d.ex, d.ey, d.hx, d.hy, d.hz}) put_c(z);
    }
    for (std::size_t k = 0; k < r.scalar.size(); ++k) {
      if (r.scalar_defined[k]) {
        put(r.scalar[k].rho_a);
        put(r.scalar[k].phase_deg);
      } else {
        blank(2);
      }
    }
    if (res.tensor()) {
      if (r.has_tensor) {
        const auto& t = r.tensor;
        for (const auto& z : {t.zxx, t.zxy, t.zyx, t.zyy, t.a, t.b}) put_c(z);
        for (const auto& z : {t.zxx, t.zxy, t.zyx, t.zyy}) {
          put(csamt1d::apparent_resistivity(z, f));
          put(csamt1d::phase_degrees(z));
        }
      } else {
        // 6 complex values make 12 cells, and 4 pairs of resistivity and phase make 8.
        blank(20);
      }
      // Written with or without a tensor, as it is computed before the tensor can be refused.
      put(r.source_sine);
      if (g.det) {
        if (r.has_tensor) {
          const auto d = response::determinant_impedance(r.tensor, f);
          put_c(d.z);
          put(d.rho_a);
          put(d.phase_deg);
        } else {
          blank(4);
        }
      }
      if (g.phase_tensor) {
        const response::PhaseTensor p = r.has_tensor ? response::phase_tensor(r.tensor) : response::PhaseTensor{};
        // A tensor alone does not guarantee a phase tensor, so this flag decides whether numbers
        // or blanks are written.
        if (p.defined) {
          for (double v :
               {p.p11, p.p12, p.p21, p.p22, p.phi_max_deg, p.phi_min_deg, p.beta_deg, p.alpha_deg, p.strike_deg}) {
            put(v);
          }
        } else {
          blank(9);
        }
      }
      if (g.tipper) {
        if (r.has_tensor) {
          const auto a = response::induction_arrows(r.tensor);
          for (double v : {a.magnitude, a.real_x, a.real_y, a.real_length, a.real_azimuth_deg, a.imag_x, a.imag_y,
                           a.imag_length, a.imag_azimuth_deg}) {
            put(v);
          }
        } else {
          blank(9);
        }
      }
    }
    put(static_cast<double>(r.evaluations));
    put(r.quadrature_error);
    put(r.cancellation);
    // A missing estimate becomes an empty cell, not a number that could be taken for a measured
    // error.
    if (std::isnan(r.field_error)) {
      blank(1);
    } else {
      put(r.field_error);
    }
    row += ',';
    row += status_text(res.status[i]);
    row += ',';
    row += integration_text(r);
    if (res.tensor()) {
      if (r.has_tensor) {
        const auto& te = r.tensor_errors;
        for (double e : {te.zxx, te.zxy, te.zyx, te.zyy, te.a, te.b}) put(e);
        const Reliability rel = row_reliability(r);
        put(rel.z);
        put(rel.tipper);
      } else {
        // The 6 bounds and the 2 relative errors.
        blank(8);
      }
    }
    put(r.r_over_delta);
    row += ',';
    row += offset_zone(r.r_over_delta);
    row += '\n';
    out << row;
  }
}

// One quantity per source, with values in row order, which is the station * nfreq + j layout that
// SectionQuantity expects.
std::vector<SectionQuantity> scalar_sections(const SourceSurveyResult& res) {
  std::vector<SectionQuantity> out;
  for (std::size_t k = 0; k < res.sources.size(); ++k) {
    SectionQuantity q;
    q.label = "Scalar, source " + std::to_string(k + 1);
    for (const auto& row : res.rows) {
      // A failed row has empty scalar arrays, so the size is tested before indexing. The
      // resistivity of 0 then written marks the point as having no value.
      const bool defined = k < row.scalar_defined.size() && row.scalar_defined[k];
      q.rho.push_back(defined ? row.scalar[k].rho_a : 0.0);
      q.phase.push_back(defined ? row.scalar[k].phase_deg : 0.0);
    }
    out.push_back(std::move(q));
  }
  return out;
}

// The same for a plain survey, whose responses hold the fields of the two unit dipoles: the
// reading is taken at azimuth 0 for x and 90 degrees for y. Where it is undefined, a resistivity
// of 0 again means no value, and pushing it keeps later points in place.
std::vector<SectionQuantity> scalar_sections(const SurveyResult& res) {
  std::vector<SectionQuantity> out;
  for (int k = 0; k < 2; ++k) {
    SectionQuantity q;
    q.label = k == 0 ? "Scalar, x-dipole" : "Scalar, y-dipole";
    for (const auto& r : res.responses) {
      try {
        const auto s = response::scalar_csamt(k == 0 ? r.fields.x : r.fields.y, k == 0 ? 0.0 : 90.0, r.freq);
        q.rho.push_back(s.rho_a);
        q.phase.push_back(s.phase_deg);
      } catch (const std::domain_error&) {
        q.rho.push_back(0.0);
        q.phase.push_back(0.0);
      }
    }
    out.push_back(std::move(q));
  }
  return out;
}

// Recasts the result in the general survey form. Source 1 takes the x-dipole slot and source 2 the
// y-dipole slot whatever their azimuths, so scalar readings must come from the SourceSurveyResult
// overload of scalar_sections; the other one would assume azimuths of 0 and 90 degrees.
SurveyResult as_survey_result(const SourceSurveyResult& res) {
  SurveyResult s;
  s.receivers = res.receivers;
  s.freqs = res.freqs;
  s.messages = res.messages;
  s.status = res.status;
  s.complete = res.complete;
  s.evaluated = res.evaluated;
  for (std::size_t k = 0; k < res.sources.size(); ++k) {
    s.sources_text +=
        (k ? "; " : "") + std::string("source ") + std::to_string(k + 1) + ": " + sources::describe(res.sources[k]);
  }
  const std::size_t nf = res.freqs.size();
  s.responses.resize(res.rows.size());
  for (std::size_t i = 0; i < res.rows.size(); ++i) {
    const SourceRow& r = res.rows[i];
    csamt1d::Response& o = s.responses[i];
    o.x = res.receivers[i / nf].x;
    o.y = res.receivers[i / nf].y;
    o.freq = res.freqs[i % nf];
    // Failed rows have no fields and single-source rows have one, so the remaining slots keep
    // their defaults.
    if (!r.fields.empty()) o.fields.x = r.fields[0];
    if (r.fields.size() > 1) o.fields.y = r.fields[1];
    if (r.has_tensor) {
      o.tensor = r.tensor;
      o.tensor_errors = r.tensor_errors;
      // Soundings are derived again from the rotated tensor, so they agree with the impedances
      // stored beside them; o.freq must be set by this point.
      o.sounding[csamt1d::xx] = csamt1d::sounding(r.tensor.zxx, o.freq);
      o.sounding[csamt1d::xy] = csamt1d::sounding(r.tensor.zxy, o.freq);
      o.sounding[csamt1d::yx] = csamt1d::sounding(r.tensor.zyx, o.freq);
      o.sounding[csamt1d::yy] = csamt1d::sounding(r.tensor.zyy, o.freq);
    }
  }
  return s;
}

}  // namespace csamt::survey
