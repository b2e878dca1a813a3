#!/usr/bin/python3
"""Least-squares digital filters for Hankel transforms of order n = 0 .. N on the shared grid.

    g(r) = int_0^inf K(k) J_n(k r) dk  ~  (1/r) sum_i w_i K(b_i / r),   b_i = exp(x0 + i delta),

with K read from the global grid k_j = exp(j delta), delta = ln(10)/32, through the 12-point Lagrange
interpolant in ln k, exactly as for the J0/J1 filters of tools/hankel_filter/design.py (its rows() and
lagrange() build the design matrix, so the fitted quantity is what src/transform/grid_filter.cpp sums).

Transform pairs of order n (a complex, Re a > 0, R = sqrt(r^2 + a^2)):
  K = k exp(-a k^2)        ->  sqrt(pi) r / (8 a^(3/2)) exp(-z) [I_((n-1)/2)(z) - I_((n+1)/2)(z)], z = r^2/(8a)
  K = exp(-a k)            ->  r^-n (R - a)^n / R   ((R - a)/r formed as r/(R + a): no cancellation)
  K = k exp(-a k)          ->  r^-n (R - a)^n (n R + a) / R^3
  K = k^(n+1) exp(-h U)/U  ->  r^n (-1/R d/dR)^n [exp(-c R)/R],  U = sqrt(k^2 + c^2), R = sqrt(r^2 + h^2)
                              (n <= 3: Sommerfeld's pair carried to order n, the earth's branch points;
                              its factor k^(n+1) is too steep in ln k for the grid beyond)
  K = 1, k, k^2            ->  1/r, n/r^2, (n^2 - 1)/r^3  (Abel limits; the growth of the electric kernels)
Rows are scaled by the local size of g (floored at a tenth of its maximum over a factor 3 in r) plus
1e-3 sup|K|/r for bounded kernels; Tikhonov term 1e-9 |w|.

Filter a (the fields) spans b = 1e-7 .. 10^3.5, filter b (error estimate) is shifted half a grid step
and runs to 10^3.9, as for J0/J1.  Writes src/transform/order_filters.cpp and prints the validation error
(parameters and offsets the fit did not see) per order.
"""
import argparse
import math
import os
import sys
from multiprocessing import Pool

import numpy as np
from scipy import special

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'hankel_filter'))
import design as base  # noqa: E402

DELTA = base.DELTA
FIX_PER_ORDER = float(os.environ.get("FIX_PER_ORDER", "0.2"))


def sommerfeld_poly(n):
    """Coefficients p_j with (-1/R d/dR)^n [exp(-c R)/R] = exp(-c R) sum_j p_j(c) R^-j, as functions of c."""
    # p as dict j -> polynomial coefficients in c (list, index = power of c)
    p = {1: {0: 1.0}}
    for _ in range(n):
        q = {}
        for j, poly in p.items():
            for e, v in poly.items():
                q.setdefault(j + 1, {}).setdefault(e + 1, 0.0)
                q[j + 1][e + 1] += v          # c R^-(j+1)
                q.setdefault(j + 2, {}).setdefault(e, 0.0)
                q[j + 2][e] += j * v          # j R^-(j+2)
        p = q
    return p


def gauss(n, a, r):
    """int_0^inf k exp(-a k^2) J_n(k r) dk = sqrt(pi) r / (8 a^(3/2)) exp(-z) [I_((n-1)/2)(z) - I_((n+1)/2)(z)],
    z = r^2 / (8 a), with the exponentially scaled I of scipy (complex argument, Amos' algorithm).

    (The equivalent form with 1F1((n+2)/2; n+1; -r^2/(4a)) is not usable here: scipy's hyp1f1 of a
    complex argument errs by up to 3e-4 relative at n ~ 20-64, r ~ 10-15, checked against mpmath and
    direct quadrature; the Bessel form agrees with mpmath to 1e-14.)"""
    z = r * r / (8 * a)
    d = special.ive(0.5 * (n - 1), z) - special.ive(0.5 * (n + 1), z)
    # ive = I exp(-|Re z|) and Re z > 0: exp(-z) I = ive exp(-i Im z).
    return math.sqrt(math.pi) * r / (8 * a ** 1.5) * np.exp(-1j * z.imag) * d


def pairs(n, validation):
    out = []
    alphas = [math.pi / 12] if validation else [0.0, math.pi / 6, -math.pi / 6, math.pi / 3.2, -math.pi / 3.2]
    for t in alphas:
        a = np.exp(1j * t)
        for s in ([0.7] if validation else [1.0, 0.2]):
            aa = a * s
            out.append((lambda k, a=aa: k * np.exp(-a * k * k), lambda r, a=aa: gauss(n, a, r), None))
        out.append((lambda k, a=a: np.exp(-a * k),
                    lambda r, a=a: (r / (np.sqrt(r * r + a * a) + a)) ** n / np.sqrt(r * r + a * a), None))
        out.append((lambda k, a=a: k * np.exp(-a * k),
                    lambda r, a=a: (r / (np.sqrt(r * r + a * a) + a)) ** n
                    * (n * np.sqrt(r * r + a * a) + a) / (r * r + a * a) ** 1.5, None))
    if n <= 3:
        poly = sommerfeld_poly(n)
        thetas = [math.pi / 16, 3 * math.pi / 16] if validation else [0.0, math.pi / 8, math.pi / 4]
        for th in thetas:
            c = np.exp(-1j * th)
            for h in ([0.6, 2.0] if validation else [0.3, 1.0, 3.0]):
                def K(k, c=c, h=h):
                    u = np.sqrt(k * k + c * c)
                    return k ** (n + 1) * np.exp(-h * u) / u

                def g(r, c=c, h=h):
                    R = np.sqrt(r * r + h * h)
                    s = sum(sum(v * c ** e for e, v in pl.items()) * R ** (-j) for j, pl in poly.items())
                    return r ** n * np.exp(-c * R) * s
                out.append((K, g, None))
    # Powers: where the Abel limit vanishes (k for n = 0, k^2 for n = 1) the rows are scaled by
    # 1/r^(p+1), the size of the transform of a neighbouring power: the filter must return zero
    # on that scale (the large-k limits of the magnetic and electric kernels).
    out.append((lambda k: 1 + 0 * k + 0j, lambda r: 1 / r + 0j, None))
    out.append((lambda k: k + 0j, lambda r: n / r ** 2 + 0j, (lambda r: 1 / r ** 2) if n == 0 else None))
    out.append((lambda k: k * k + 0j, lambda r: (n * n - 1.0) / r ** 3 + 0j, (lambda r: 1 / r ** 3) if n == 1 else None))
    return out


def system(n, x0, nw, per_step, validation, lo, hi):
    As, gs = [], []
    rng = np.random.default_rng(7 if validation else 3)
    for K, g, zscale in pairs(n, validation):
        count = int((hi - lo) / DELTA * per_step)
        lr = np.linspace(lo, hi, count)
        if validation:
            lr = lr + rng.uniform(0, DELTA, lr.size)
        rs = np.exp(lr)
        with np.errstate(all='ignore'):
            A, gv = base.rows(K, g, rs, x0, nw, n)
        ok = np.all(np.isfinite(A), axis=1) & np.isfinite(gv)
        A, gv, rs = A[ok], gv[ok], rs[ok]
        if zscale is not None:
            sc = zscale(rs)
            As.append(np.vstack([A.real, A.imag]) / np.concatenate([sc, sc])[:, None])
            gs.append(np.concatenate([gv.real, gv.imag]) / np.concatenate([sc, sc]))
            continue
        sc = base.local_scale(rs, gv)
        with np.errstate(all='ignore'):
            probe = np.abs(K(np.exp(np.linspace(-30.0, 30.0, 601))))
        if np.all(np.isfinite(probe)) and probe[-1] <= 10.0 * probe[300] + 1e-300:
            sc = sc + base.FLOOR * probe.max() / rs
        keep = np.abs(gv) > 1e-4 * np.abs(gv).max() * np.minimum(1.0, (rs[0] / rs) ** 3)
        A, gv, sc = A[keep], gv[keep], sc[keep]
        As.append(np.vstack([A.real, A.imag]) / np.concatenate([sc, sc])[:, None])
        gs.append(np.concatenate([gv.real, gv.imag]) / np.concatenate([sc, sc]))
    return np.vstack(As), np.concatenate(gs)


def fit(args):
    n, x0, nw, lam = args
    A, g = system(n, x0, nw, 4, False, math.log(1e-6), math.log(1e3))
    # Below b = 1e-2 the weights of orders n >= 1 are the trapezoid rule's in ln b, delta b J_n(b),
    # exact to rounding there; fitted, they grow into large cancelling values (bounded kernels
    # carry no factor k that would suppress them).
    b = np.exp(x0 + np.arange(nw) * DELTA)
    fixed = b < (max(base.B_FIXED, FIX_PER_ORDER * n) if n >= 1 else 0.0)
    wf = DELTA * b[fixed] * special.jv(n, b[fixed])
    g = g - A[:, fixed] @ wf
    A = A[:, ~fixed]
    m = A.shape[1]
    Ar = np.vstack([A, lam * np.eye(m)])
    gr = np.concatenate([g, np.zeros(m)])
    wfree, *_ = np.linalg.lstsq(Ar, gr, rcond=1e-15)
    w = np.empty(nw)
    w[fixed] = wf
    w[~fixed] = wfree
    Av, gv = system(n, x0, nw, 3, True, math.log(2e-6), math.log(5e2))
    return n, w, float(np.abs(Av @ w - gv).max())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--orders', type=int, default=64)
    ap.add_argument('--out', default=None)
    ap.add_argument('--jobs', type=int, default=4)
    args = ap.parse_args()
    designs = {'a': (math.log(1e-7), math.log(10 ** 3.5)),
               'b': (math.log(1e-7) + 0.5 * DELTA, math.log(10 ** 3.9))}
    tables = {}
    with Pool(args.jobs) as pool:
        for name, (x0, xl) in designs.items():
            nw = int(round((xl - x0) / DELTA)) + 1
            res = pool.map(fit, [(n, x0, nw, 1e-9) for n in range(args.orders + 1)])
            for n, w, e in res:
                print(f'filter {name} order {n}: max |w| {np.abs(w).max():.2e}, validation error {e:.2e}',
                      file=sys.stderr)
            tables[name] = (x0, nw, [w for _, w, _ in sorted(res, key=lambda t: t[0])])
    if args.out:
        write_order_filters(args.out, tables, args.orders, 'tools/polar/design_orders.py',
                            'Transform pairs, design and\n// accuracy: tools/polar/README.md.')

def write_order_filters(path, tables, max_order, generator, about):
    """Writes src/transform/order_filters.cpp: per filter name the weights of every
    order (x0, weight count, weight arrays indexed by order 0 ..), 17 significant digits."""
    with open(path, 'w') as f:
        f.write(f'// Generated by {generator}; do not edit.  {about}\n')
        f.write('#include "transform/order_filters.hpp"\n\nnamespace csamt::transform {\n\nnamespace {\n\n')
        for name, (x0, nw, ws) in tables.items():
            f.write(f'const double {name}_w[{len(ws)}][{nw}] = {{\n')
            for n in range(len(ws)):
                w = ws[n]
                f.write('  {\n')
                for i in range(0, nw, 3):
                    f.write('    ' + ', '.join(f'{v:.17e}' for v in w[i:i + 3]) + ',\n')
                f.write('  },\n')
            f.write('};\n\n')
        f.write('}  // namespace\n\n')
        f.write(f'int order_filter_max_order() {{ return {max_order}; }}\n\n')
        for name, (x0, nw, ws) in tables.items():
            f.write(f'OrderFilter order_filter_{name}(int n) {{ return {{{x0!r}, {nw}, {name}_w[n]}}; }}\n\n')
        f.write('}  // namespace csamt::transform\n')


if __name__ == '__main__':
    main()
