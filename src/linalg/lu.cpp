// Gaussian elimination with scaled partial pivoting (implicit row
// equilibration) for small complex systems, and the substitution solve that
// uses the factors.  Rows of ul never move: the pivot order lives in dsi only,
// and the multipliers are stored in place of the eliminated elements.

#include "linalg/lu.hpp"
#include "linalg/complex_division.hpp"
#include "linalg/complex_pair.hpp"
#include "linalg/modulus.hpp"

#include <array>
#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>

namespace csamt {
namespace {

constexpr int max_order = 30;  // bounded by the 30 x 30 ul record

void check_order(int n, const char* routine) {
  if (n < 1 || n > max_order) {
    throw std::invalid_argument(std::string(routine) + ": order " + std::to_string(n) +
                                " outside 1..30");
  }
}

// Element (i, j) of an n x n column-major input matrix, 1-based.
inline const cplx& at(const cplx* m, int n, int i, int j) {
  return m[static_cast<std::size_t>((i - 1) + n * (j - 1))];
}

// Sum of ul(ip, j) x(j) over j = first..last in ascending order from (0, 0),
// on (re, im) pairs, rounded as the complex operators round it for finite values.
inline cplx dot(const LuRecords& lu, int ip, int first, int last, const cplx* x) {
  pair::Pair sum{0.0, 0.0};
  for (int j = first; j <= last; ++j) {
    const pair::Pair xv = pair::of(x[static_cast<std::size_t>(j - 1)]);
    sum = sum + pair::times(pair::of(lu.ul_at(ip, j)), xv, pair::turned(xv));
  }
  return pair::to_cplx(sum);
}

}  // namespace

void sing(int code, std::ostream& out) {
  switch (code) {
    case 1:
      out << " matrix with zero row in decompose." << '\n';
      break;
    case 2:
      out << " singular matrix decompose. zero divide in solve." << '\n';
      break;
    default:
      throw std::invalid_argument("sing: message code " + std::to_string(code) + " is not 1 or 2");
  }
  // The line must be on record before a division by zero in solve ends the run.
  out.flush();
}

namespace {

// The factorisation for order N (N = 0: the order n given at run time); the
// fixed orders let the loops unroll, the operations are the same.
template <int N>
void decomp_order(LuRecords& lu, int n_run, const cplx* a, std::ostream& out) {
  const int n = N > 0 ? N : n_run;

  // Reciprocal of the largest modulus of each input row, 0 for a zero row.
  // Entries 1..n are set by the row scan before any is read.
  std::array<double, 300> scales;

  // Row scan: copy the row into ul and find its largest modulus.  Moduli are
  // formed only where their bounds leave the maximum open.
  for (int i = 1; i <= n; ++i) {
    lu.dsi_at(i) = i;
    bool found = false;
    int jbest = 1;
    modulus::Bound best{0.0, 0.0};
    for (int j = 1; j <= n; ++j) {
      const cplx z = at(a, n, i, j);
      lu.ul_at(i, j) = z;
      if (z.real() == 0.0 && z.imag() == 0.0) continue;
      modulus::Bound b = modulus::bound(z.real(), z.imag());
      if (found) {
        if (b.hi <= best.lo) continue;
        if (!(b.lo > best.hi)) {
          const cplx zb = at(a, n, i, jbest);
          modulus::settle(best, zb.real(), zb.imag());
          modulus::settle(b, z.real(), z.imag());
          if (!(b.lo > best.lo)) continue;
        }
      }
      found = true;
      jbest = j;
      best = b;
    }
    if (found) {
      const cplx zb = at(a, n, i, jbest);
      modulus::settle(best, zb.real(), zb.imag());
      scales[static_cast<std::size_t>(i - 1)] = 1.0 / best.lo;
    } else {
      sing(1, out);
      scales[static_cast<std::size_t>(i - 1)] = 0.0;
    }
  }

  // Elimination, column by column.
  const int nm1 = n - 1;
  for (int k = 1; k <= nm1; ++k) {
    // Pivot search by scaled size; strict comparison, so the earliest
    // position in the current pivot order wins a tie and a zero row
    // (scale 0) is never chosen.
    // The scaled sizes are compared through bounds where these decide; a
    // zero element (size 0) is never chosen.
    bool found = false;
    int idxpiv = k;
    modulus::Bound best{0.0, 0.0};  // bounds on the size of the candidate
    modulus::Bound best_mod{0.0, 0.0};
    for (int i = k; i <= n; ++i) {
      const int ip = lu.dsi_at(i);
      const cplx z = lu.ul_at(ip, k);
      if (z.real() == 0.0 && z.imag() == 0.0) continue;
      const double scale = scales[static_cast<std::size_t>(ip - 1)];
      modulus::Bound m = modulus::bound(z.real(), z.imag());
      if (!m.exact() && !(scale >= 1.0e-150 && scale <= 1.0e150)) modulus::settle(m, z.real(), z.imag());
      modulus::Bound size{m.lo * scale, m.hi * scale};
      if (found) {
        if (size.hi <= best.lo) continue;
        if (!(size.lo > best.hi)) {
          if (!best_mod.exact()) {
            const int bp = lu.dsi_at(idxpiv);
            const cplx zb = lu.ul_at(bp, k);
            modulus::settle(best_mod, zb.real(), zb.imag());
            const double s_b = scales[static_cast<std::size_t>(bp - 1)];
            best.lo = best.hi = best_mod.lo * s_b;
          }
          if (!m.exact()) {
            modulus::settle(m, z.real(), z.imag());
            size.lo = size.hi = m.lo * scale;
          }
          if (!(size.lo > best.lo)) continue;
        }
      }
      found = true;
      idxpiv = i;
      best = size;
      best_mod = m;
    }
    if (!found) {
      // No usable pivot in this column: report it and leave the column as is.
      sing(2, out);
      continue;
    }
    if (idxpiv != k) {
      const std::int32_t t = lu.dsi_at(k);
      lu.dsi_at(k) = lu.dsi_at(idxpiv);
      lu.dsi_at(idxpiv) = t;
    }
    const int kp = lu.dsi_at(k);
    const cplx pivot = lu.ul_at(kp, k);
    const int kp1 = k + 1;
    for (int i = kp1; i <= n; ++i) {
      const int ip = lu.dsi_at(i);
      const cplx em = -division::divide(lu.ul_at(ip, k), pivot);
      lu.ul_at(ip, k) = -em;
      // ul(ip, j) + em ul(kp, j) on (re, im) pairs, rounded as the complex
      // operators round it for finite values.
      const pair::Pair ev = pair::of(em);
      const pair::Pair en = pair::turned(ev);
      for (int j = kp1; j <= n; ++j) {
        lu.ul_at(ip, j) = pair::to_cplx(pair::of(lu.ul_at(ip, j)) + pair::times(pair::of(lu.ul_at(kp, j)), ev, en));
      }
    }
  }

  // Last pivot.
  const int kp = lu.dsi_at(n);
  const cplx last = lu.ul_at(kp, n);
  if (last.real() == 0.0 && last.imag() == 0.0) sing(2, out);  // modulus 0
}


template <int N>
void solve_order(const LuRecords& lu, int n_run, const cplx* b, cplx* x) {
  const int n = N > 0 ? N : n_run;
  auto bb = [b](int i) -> const cplx& { return b[static_cast<std::size_t>(i - 1)]; };
  auto xx = [x](int i) -> cplx& { return x[static_cast<std::size_t>(i - 1)]; };

  // Forward substitution with the unit lower factor: L z = P b, z kept in x.
  int ip = lu.dsi_at(1);
  xx(1) = bb(ip);
  for (int i = 2; i <= n; ++i) {
    ip = lu.dsi_at(i);
    const cplx sum = dot(lu, ip, 1, i - 1, x);
    xx(i) = bb(ip) - sum;
  }

  // Back substitution with the upper factor.  A zero diagonal factor, already
  // reported by decomp, divides by zero here and ends the run through the
  // floating-point trap.
  ip = lu.dsi_at(n);
  xx(n) = division::divide(xx(n), lu.ul_at(ip, n));
  const int np1 = n + 1;
  for (int iback = 2; iback <= n; ++iback) {
    const int i = np1 - iback;
    ip = lu.dsi_at(i);
    const cplx sum = dot(lu, ip, i + 1, n, x);
    xx(i) = division::divide(xx(i) - sum, lu.ul_at(ip, i));
  }
}

}  // namespace

void decomp(LuRecords& lu, int n, const cplx* a, std::ostream& out) {
  check_order(n, "decomp");
  switch (n) {
    case 2:
      decomp_order<2>(lu, n, a, out);
      break;
    case 3:
      decomp_order<3>(lu, n, a, out);
      break;
    default:
      decomp_order<0>(lu, n, a, out);
      break;
  }
}

void solve(const LuRecords& lu, int n, const cplx* b, cplx* x) {
  check_order(n, "solve");
  switch (n) {
    case 2:
      solve_order<2>(lu, n, b, x);
      break;
    case 3:
      solve_order<3>(lu, n, b, x);
      break;
    default:
      solve_order<0>(lu, n, b, x);
      break;
  }
}

}  // namespace csamt
