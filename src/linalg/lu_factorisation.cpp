// Gaussian elimination with scaled partial pivoting (implicit row
// equilibration) for small complex systems, and the substitution solve that
// uses the factors.  Rows of the factors never move: the interchanges live in
// the pivot order only, and the multipliers are stored in place of the
// eliminated elements.

#include "linalg/lu_factorisation.hpp"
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

void check_order(int n, int cap, const char* routine) {
  if (n < 1 || n > cap) {
    throw std::invalid_argument(std::string(routine) + ": order " + std::to_string(n) + " outside 1.." +
                                std::to_string(cap));
  }
}

// Element (i, j) of an n x n column-major input matrix, 1-based.
inline const cplx& at(const cplx* m, int n, int i, int j) {
  return m[static_cast<std::size_t>((i - 1) + n * (j - 1))];
}

// Sum of factor(ip, j) x(j) over j = first..last in ascending order from (0, 0),
// on (re, im) pairs, rounded as the complex operators round it for finite values.
template <int Cap>
inline cplx dot(const LuFactors<Cap>& lu, int ip, int first, int last, const cplx* x) {
  pair::Pair sum{0.0, 0.0};
  for (int j = first; j <= last; ++j) {
    const pair::Pair xv = pair::of(x[static_cast<std::size_t>(j - 1)]);
    sum = sum + pair::times(pair::of(lu.factor(ip, j)), xv, pair::turned(xv));
  }
  return pair::to_cplx(sum);
}

}  // namespace

void write_solver_message(int code, std::ostream& out) {
  switch (code) {
    case 1:
      out << " matrix with zero row in decompose." << '\n';
      break;
    case 2:
      out << " singular matrix decompose. zero divide in solve." << '\n';
      break;
    default:
      throw std::invalid_argument("write_solver_message: code " + std::to_string(code) + " is not 1 or 2");
  }
  // The line must be on record before a division by zero in solve ends the run.
  out.flush();
}

namespace {

// The factorisation for order N (N = 0: the order n given at run time); the
// fixed orders let the loops unroll, the operations are the same.
template <int N, int Cap>
void factor_order(LuFactors<Cap>& lu, int n_run, const cplx* a, std::ostream* out) {
  const int n = N > 0 ? N : n_run;

  // Reciprocal of the largest modulus of each input row, 0 for a zero row.
  // Entries 1..n are set by the row scan before any is read.
  std::array<double, static_cast<std::size_t>(Cap)> scales;

  // Row scan: copy the row into the factors and find its largest modulus.  Moduli are
  // formed only where their bounds leave the maximum open.
  for (int i = 1; i <= n; ++i) {
    lu.pivot(i) = i;
    bool found = false;
    int jbest = 1;
    modulus::Bound best{0.0, 0.0};
    for (int j = 1; j <= n; ++j) {
      const cplx z = at(a, n, i, j);
      lu.factor(i, j) = z;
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
      if (out) write_solver_message(1, *out);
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
      const int ip = lu.pivot(i);
      const cplx z = lu.factor(ip, k);
      if (z.real() == 0.0 && z.imag() == 0.0) continue;
      const double scale = scales[static_cast<std::size_t>(ip - 1)];
      modulus::Bound m = modulus::bound(z.real(), z.imag());
      if (!m.exact() && !(scale >= 1.0e-150 && scale <= 1.0e150)) modulus::settle(m, z.real(), z.imag());
      modulus::Bound size{m.lo * scale, m.hi * scale};
      if (found) {
        if (size.hi <= best.lo) continue;
        if (!(size.lo > best.hi)) {
          if (!best_mod.exact()) {
            const int bp = lu.pivot(idxpiv);
            const cplx zb = lu.factor(bp, k);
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
      if (out) write_solver_message(2, *out);
      continue;
    }
    if (idxpiv != k) {
      const std::int32_t t = lu.pivot(k);
      lu.pivot(k) = lu.pivot(idxpiv);
      lu.pivot(idxpiv) = t;
    }
    const int kp = lu.pivot(k);
    const cplx pivot = lu.factor(kp, k);
    const int kp1 = k + 1;
    for (int i = kp1; i <= n; ++i) {
      const int ip = lu.pivot(i);
      const cplx em = -division::divide(lu.factor(ip, k), pivot);
      lu.factor(ip, k) = -em;
      // factor(ip, j) + em factor(kp, j) on (re, im) pairs, rounded as the complex
      // operators round it for finite values.
      const pair::Pair ev = pair::of(em);
      const pair::Pair en = pair::turned(ev);
      for (int j = kp1; j <= n; ++j) {
        lu.factor(ip, j) = pair::to_cplx(pair::of(lu.factor(ip, j)) + pair::times(pair::of(lu.factor(kp, j)), ev, en));
      }
    }
  }

  // Last pivot.
  const int kp = lu.pivot(n);
  const cplx last = lu.factor(kp, n);
  if (last.real() == 0.0 && last.imag() == 0.0) if (out) write_solver_message(2, *out);  // modulus 0
}


template <int N, int Cap>
void solve_order(const LuFactors<Cap>& lu, int n_run, const cplx* b, cplx* x) {
  const int n = N > 0 ? N : n_run;
  auto bb = [b](int i) -> const cplx& { return b[static_cast<std::size_t>(i - 1)]; };
  auto xx = [x](int i) -> cplx& { return x[static_cast<std::size_t>(i - 1)]; };

  // Forward substitution with the unit lower factor: L z = P b, z kept in x.
  int ip = lu.pivot(1);
  xx(1) = bb(ip);
  for (int i = 2; i <= n; ++i) {
    ip = lu.pivot(i);
    const cplx sum = dot(lu, ip, 1, i - 1, x);
    xx(i) = bb(ip) - sum;
  }

  // Back substitution with the upper factor.  A zero diagonal factor, already
  // reported by lu_factor, divides by zero here: a division-by-zero flag (or
  // the trap, where armed) and a non-finite result.
  ip = lu.pivot(n);
  xx(n) = division::divide(xx(n), lu.factor(ip, n));
  const int np1 = n + 1;
  for (int iback = 2; iback <= n; ++iback) {
    const int i = np1 - iback;
    ip = lu.pivot(i);
    const cplx sum = dot(lu, ip, i + 1, n, x);
    xx(i) = division::divide(xx(i) - sum, lu.factor(ip, i));
  }
}

}  // namespace

template <int Cap>
void lu_factor(LuFactors<Cap>& f, int n, const cplx* a, std::ostream* messages) {
  check_order(n, Cap, "lu_factor");
  if constexpr (Cap == 2 || Cap == 3) {
    if (n == Cap) return factor_order<Cap, Cap>(f, n, a, messages);
  }
  factor_order<0, Cap>(f, n, a, messages);
}

template <int Cap>
void lu_solve(const LuFactors<Cap>& f, int n, const cplx* b, cplx* x) {
  check_order(n, Cap, "lu_solve");
  if constexpr (Cap == 2 || Cap == 3) {
    if (n == Cap) return solve_order<Cap, Cap>(f, n, b, x);
  }
  solve_order<0, Cap>(f, n, b, x);
}

template void lu_factor<2>(LuFactors<2>&, int, const cplx*, std::ostream*);
template void lu_factor<3>(LuFactors<3>&, int, const cplx*, std::ostream*);
template void lu_factor<30>(LuFactors<30>&, int, const cplx*, std::ostream*);
template void lu_solve<2>(const LuFactors<2>&, int, const cplx*, cplx*);
template void lu_solve<3>(const LuFactors<3>&, int, const cplx*, cplx*);
template void lu_solve<30>(const LuFactors<30>&, int, const cplx*, cplx*);

}  // namespace csamt
