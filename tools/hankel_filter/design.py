#!/usr/bin/python3
"""Design of the J0 and J1 digital filters of the isotropic Hankel path.

A filter approximates
    g(r) = int_0^inf K(k) J_n(k r) dk  ~  (1/r) sum_i w_i K(b_i / r),   b_i = exp(x0 + i delta).
The kernel is sampled once per frequency on the global grid k_j = exp(j delta) (j integer) and every
receiver reads it from there: the filter abscissa b_i / r lies at grid position m + i + s with m an
integer and 0 <= s < 1, and K there is the P-point Lagrange interpolant (in ln k) of the grid
values K_{m+i+q}, q = 1 - P/2 .. P/2.  The weights are fitted by least squares with this
interpolation built in, so the fitted quantity is exactly what the C++ code evaluates:
    g(r) ~ (1/r) sum_i w_i sum_q L_q(s) K(exp((m + i + q) delta)).

Transform pairs (closed forms; c, a complex with Re > 0, R = sqrt(r^2 + h^2), U = sqrt(k^2 + c^2)):
  J0: K = k exp(-h U)/U        -> exp(-c R)/R                  (Sommerfeld; branch points of the earth)
      K = k exp(-a k)          -> a/(r^2 + a^2)^(3/2)
      K = exp(-a k)            -> 1/sqrt(r^2 + a^2)
      K = k^2 exp(-a k)        -> (2 a^2 - r^2)/(r^2 + a^2)^(5/2)
      K = k exp(-a k^2)        -> exp(-r^2/(4 a))/(2 a)
      K = k^2                  -> -1/r^3                        (static growth of the electric kernels)
  J1: K = k^2 exp(-h U)/U      -> (c R + 1) exp(-c R) r / R^3
      K = k exp(-a k)          -> r/(r^2 + a^2)^(3/2)
      K = exp(-a k)            -> (1 - a/sqrt(r^2 + a^2))/r
      K = k^2 exp(-a k^2)      -> r exp(-r^2/(4 a))/(4 a^2)
      K = 1, K = k             -> 1/r, 1/r^2
The earth's kernels carry branch points at k = k_n = sqrt(i omega mu0 sigma_n), at 45 degrees from
the real axis; c = exp(-i theta) with theta = 0, pi/8, pi/4 covers them.  Offsets from 1e-6 to 1e3
at 5 rows per grid step.  Each row is scaled by the size of g near that r: |g| floored at a tenth
of its local maximum over a factor 3 in r, plus the c = 0 value for the Sommerfeld pairs, plus
1e-3 sup|K| / r for bounded kernels (the absolute scale the fields need where g is tiny).

The J1 weights below b = 1e-2 are not fitted but the trapezoid rule's in ln b, delta b_i J1(b_i),
exact to rounding there (see fit()).

Writes src/transform/filter_tables.cpp (two filters: A, the one used, and B, an independent design
on the same grid, half a step apart and of another length, whose difference from A estimates
A's error) and prints the achieved accuracy on a validation set of parameters and offsets that
the fit did not see.
"""
import argparse
import math
import sys

import numpy as np
from scipy import special

ND = 32                     # grid points per decade
DELTA = math.log(10.0) / ND
P = 12                      # Lagrange taps of the grid interpolation
FLOOR = 1e-3                # absolute scale of bounded kernels, see system()
B_FIXED = 1e-2              # J1 weights below this b are the trapezoid rule's, see fit()


def lagrange(s, p=P):
    """Weights L_q(s), q = 1 - p/2 .. p/2, of the interpolant at s (0 <= s < 1), rows per s."""
    s = np.atleast_1d(s)
    q = np.arange(1 - p // 2, p // 2 + 1)
    L = np.ones((s.size, p))
    for a in range(p):
        for b in range(p):
            if a != b:
                L[:, a] *= (s - q[b]) / (q[a] - q[b])
    return L, q


def rows(kernel, g, rs, x0, n, order):
    """Design rows for one pair: A (len(rs) x n) and the targets g(rs), complex."""
    tau = (x0 - np.log(rs)) / DELTA
    m = np.floor(tau).astype(int)
    s = tau - m
    L, q = lagrange(s)
    jmin = m.min() + q[0]
    jmax = m.max() + n - 1 + q[-1]
    js = np.arange(jmin, jmax + 1)
    kv = kernel(np.exp(js * DELTA))
    idx = (m[:, None, None] + np.arange(n)[None, :, None] + q[None, None, :]) - jmin
    A = np.einsum('rnq,rq->rn', kv[idx], L) / rs[:, None]
    return A, g(rs)


def local_scale(rs, gv):
    lg = np.log(rs)
    ag = np.abs(gv)
    loc = np.array([ag[np.abs(lg - l) <= math.log(3.0)].max() for l in lg])
    return np.sqrt(ag ** 2 + (0.1 * loc) ** 2)


def pairs(validation=False):
    """(order, kernel, closed form, r range in units of the pair's length) per pair."""
    out = []
    thetas = [0.0, math.pi / 8, math.pi / 4]
    hs = [0.0, 0.3, 1.0, 3.0]
    if validation:
        thetas = [math.pi / 16, 3 * math.pi / 16, 0.24 * math.pi]
        hs = [0.1, 0.6, 2.0]
    for th in thetas:
        c = np.exp(-1j * th)
        for h in hs:
            def k0(k, c=c, h=h):
                u = np.sqrt(k * k + c * c)
                return k * np.exp(-h * u) / u

            def g0(r, c=c, h=h):
                R = np.sqrt(r * r + h * h)
                return np.exp(-c * R) / R

            def k1(k, c=c, h=h):
                u = np.sqrt(k * k + c * c)
                return k * k * np.exp(-h * u) / u

            def g1(r, c=c, h=h):
                R = np.sqrt(r * r + h * h)
                return (c * R + 1) * np.exp(-c * R) * r / R ** 3
            def s0(r, h=h):
                return 1 / np.sqrt(r * r + h * h)

            def s1(r, h=h):
                return r / (r * r + h * h) ** 1.5
            out.append((0, k0, g0, s0))
            out.append((1, k1, g1, s1))
    alphas = [np.exp(1j * t) for t in ([0.0, math.pi / 6, -math.pi / 6] if not validation else [math.pi / 12])]
    for a in alphas:
        out.append((0, lambda k, a=a: k * np.exp(-a * k), lambda r, a=a: a / (r * r + a * a) ** 1.5, None))
        out.append((0, lambda k, a=a: np.exp(-a * k), lambda r, a=a: 1 / np.sqrt(r * r + a * a), None))
        out.append((0, lambda k, a=a: k * k * np.exp(-a * k),
                    lambda r, a=a: (2 * a * a - r * r) / (r * r + a * a) ** 2.5, None))
        out.append((1, lambda k, a=a: k * np.exp(-a * k), lambda r, a=a: r / (r * r + a * a) ** 1.5, None))
        out.append((1, lambda k, a=a: np.exp(-a * k), lambda r, a=a: (1 - a / np.sqrt(r * r + a * a)) / r, None))
    for a in ([1.0] if not validation else [0.7]):
        out.append((0, lambda k, a=a: k * np.exp(-a * k * k), lambda r, a=a: np.exp(-r * r / (4 * a)) / (2 * a), None))
        out.append((1, lambda k, a=a: k * k * np.exp(-a * k * k),
                    lambda r, a=a: r * np.exp(-r * r / (4 * a)) / (4 * a * a), None))
    out.append((0, lambda k: k * k + 0j, lambda r: -1 / r ** 3 + 0j, None))
    out.append((1, lambda k: 1 + 0 * k + 0j, lambda r: 1 / r + 0j, None))
    out.append((1, lambda k: k + 0j, lambda r: 1 / r ** 2 + 0j, None))
    return out


def system(order, x0, n, per_step, validation, lo, hi):
    """Stacked, scaled real design system of one order."""
    As, gs = [], []
    rng = np.random.default_rng(7 if validation else 3)
    for o, K, g, gs_ in pairs(validation):
        if o != order:
            continue
        count = int((hi - lo) / DELTA * per_step)
        lr = np.linspace(lo, hi, count)
        if validation:
            lr = lr + rng.uniform(0, DELTA, lr.size)
        rs = np.exp(lr)
        with np.errstate(all='ignore'):
            A, gv = rows(K, g, rs, x0, n, order)
        sc = local_scale(rs, gv)
        if gs_ is not None:
            sc = sc + np.abs(gs_(rs))
        # A bounded kernel's transform is judged against sup|K| / r, the size of
        # int K J_n(k r) dk for K of that size: where g itself is much smaller
        # (small r for J1, where the kernel changes far below the filter's main
        # abscissae), absolute accuracy on that scale is what the fields need.
        with np.errstate(all='ignore'):
            probe = np.abs(K(np.exp(np.linspace(-30.0, 30.0, 601))))
        if np.all(np.isfinite(probe)) and probe[-1] <= 10.0 * probe[300] + 1e-300:
            sc = sc + FLOOR * probe.max() / rs
        base = np.abs(gv) + (np.abs(gs_(rs)) if gs_ is not None else 0.0)
        keep = base > 1e-4 * np.abs(gv).max() * np.minimum(1.0, (rs[0] / rs) ** 3)
        A, gv, sc = A[keep], gv[keep], sc[keep]
        As.append(np.vstack([A.real, A.imag]) / np.concatenate([sc, sc])[:, None])
        gs.append(np.concatenate([gv.real, gv.imag]) / np.concatenate([sc, sc]))
    return np.vstack(As), np.concatenate(gs)


def fit(order, x0, n, lam):
    A, g = system(order, x0, n, 5, False, math.log(1e-6), math.log(1e3))
    # Order 1: below b = B_FIXED the integrand K(b) J1(b) is smooth in ln b and
    # the trapezoid rule in ln b is exact to rounding, so those weights are
    # fixed at delta b J1(b).  Fitted, they come out a thousand times larger,
    # cancelling, and a kernel that changes at small k r (the TE step of a thin
    # conductive sheet) sees them in full: J1 kernels carry no factor k there.
    # (Order 0 multiplies K = k f, which suppresses its small-b weights, and
    # fixing them spoils its fit.)
    b = np.exp(x0 + np.arange(n) * DELTA)
    fixed = b < (B_FIXED if order == 1 else 0.0)
    wf = DELTA * b[fixed] * special.j1(b[fixed])
    g = g - A[:, fixed] @ wf
    A = A[:, ~fixed]
    m = A.shape[1]
    # Tikhonov term keeps the weights from growing into cancelling oscillations.
    Ar = np.vstack([A, lam * np.eye(m)])
    gr = np.concatenate([g, np.zeros(m)])
    wfree, *_ = np.linalg.lstsq(Ar, gr, rcond=1e-15)
    w = np.empty(n)
    w[fixed] = wf
    w[~fixed] = wfree
    return w


def accuracy(order, x0, w, validation=True):
    A, g = system(order, x0, w.size, 3, validation, math.log(2e-6), math.log(5e2))
    return np.abs(A @ w - g).max()


def emit(path, filters):
    with open(path, 'w') as f:
        f.write('// Generated by tools/hankel_filter/design.py; do not edit.  The design, the transform\n')
        f.write('// pairs it was fitted to and the accuracy achieved are in tools/hankel_filter/README.md.\n')
        f.write('#include "transform/filter_tables.hpp"\n\nnamespace csamt::transform {\n\n')
        for name, (x0, w0, w1) in filters.items():
            for order, w in ((0, w0), (1, w1)):
                f.write(f'static const double {name}_j{order}[{w.size}] = {{\n')
                for i in range(0, w.size, 3):
                    f.write('    ' + ', '.join(f'{v:.17e}' for v in w[i:i + 3]) + ',\n')
                f.write('};\n\n')
        f.write('const FilterPair& filter_a() {\n')
        x0, w0, w1 = filters['a']
        f.write(f'  static const FilterPair t{{{{{x0!r}, {w0.size}, a_j0}}, {{{x0!r}, {w1.size}, a_j1}}}};\n  return t;\n}}\n\n')
        f.write('const FilterPair& filter_b() {\n')
        x0, w0, w1 = filters['b']
        f.write(f'  static const FilterPair t{{{{{x0!r}, {w0.size}, b_j0}}, {{{x0!r}, {w1.size}, b_j1}}}};\n  return t;\n}}\n\n')
        f.write('}  // namespace csamt::transform\n')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--out', default=None)
    ap.add_argument('--lam', type=float, default=1e-9)
    args = ap.parse_args()
    designs = {
        # name: (ln b_first, ln b_last)
        'a': (math.log(1e-7), math.log(10 ** 3.5)),
        'b': (math.log(1e-7) + 0.5 * DELTA, math.log(10 ** 3.9)),
    }
    filters = {}
    for name, (x0, xl) in designs.items():
        n = int(round((xl - x0) / DELTA)) + 1
        w0 = fit(0, x0, n, args.lam)
        w1 = fit(1, x0, n, args.lam)
        e0, e1 = accuracy(0, x0, w0), accuracy(1, x0, w1)
        print(f'filter {name}: {n} weights, b from {math.exp(x0):.3e} to {math.exp(x0 + (n - 1) * DELTA):.3e}, '
              f'max |w| J0 {np.abs(w0).max():.2e} J1 {np.abs(w1).max():.2e}; '
              f'validation error J0 {e0:.2e} J1 {e1:.2e}', file=sys.stderr)
        filters[name] = (x0, w0, w1)
    if args.out:
        emit(args.out, filters)


if __name__ == '__main__':
    main()
