#!/usr/bin/python3
"""Order-n Hankel filters designed from their frequency response (n = 0 .. N, filters a and b).

The filter sum of src/polar (same grid, same 12-point Lagrange interpolation in ln k as
tools/hankel_filter/design.py and src/transform/grid_filter.cpp):

    r g(r) = r int_0^inf K(k) J_n(k r) dk  ~  sum_i w_i K(b_i / r),   b_i = exp(t_i),  t_i = x0 + i delta,

delta = ln(10)/32.  With y = ln k, rho = ln r and kappa(y) = K(e^y) the exact transform is the
correlation r g = int kappa(t - rho) h(t) dt of kappa with h(t) = J_n(e^t) e^t.  For the input
kappa = exp(i omega y) both sides carry exp(-i omega rho); the exact one is multiplied by

    Hhat(omega) = int h(t) e^(i omega t) dt = int_0^inf J_n(b) b^(i omega) db
                = 2^(i omega) Gamma((n + 1 + i omega)/2) / Gamma((n + 1 - i omega)/2)

(the Mellin transform of J_n at s = 1 + i omega; unit modulus on the real axis), the filter's by
W(omega) = sum_i w_i e^(i omega t_i).  The weights are the samples

    w_i = delta (h * tau)(t_i) = (delta / 2 pi) int Hhat(omega) T(omega) e^(-i omega t_i) d omega

of h low-passed by the taper T(omega) = (erf((omega + wc)/s) - erf((omega - wc)/s)) / 2 (a
rectangle of half-width wc smoothed by a Gaussian of width s; its kernel tau is sin(wc u)/(pi u)
exp(-s^2 u^2/4), so the weights fall off like a Gaussian beyond the group delay of Hhat,
ln|n + 1 + i omega| <= ln(n + 1 + Omega)).  Then W(omega) = sum_m (Hhat T)(omega - 2 m Omega),
Omega = pi/delta = 43.66: an input of spectrum S(omega) is transformed with the error
int S |W - Hhat| d omega ~ int S (|1 - T(omega)| + T(2 Omega - |omega|)).  Layered-earth kernels are
analytic in |Im y| < pi/4 (the branch points sqrt(k^2 - i omega mu sigma) at arg k = pi/4), so
S ~ exp(-pi |omega|/4): 1e-13 at wc = 38.  T is entire and T(-i a) = 1 - O(exp(-(wc^2 - a^2)/s^2)),
so the powers k^a (a = 0, 1, 2: the kernels' growth) come out at their Abel limits
Hhat(-i a) = 1, n, n^2 - 1 without being imposed.

Ends: the lattice is cut at b_0 = 1e-7 and at the last weight (10^3.5 for a, 10^3.9 for b).  Below
b_0 the weights are delta J_n(b) b (h is smooth there and T passes it unchanged); their moments
sum_(i<0) w_i b_i^c, c = 0, 1, 2, are put on the first three weights, so a kernel that is a
quadratic in k below b_0 / r is transformed as if the lattice went on.  Beyond the last weight
the tapered weights are below 1e-16.

The grid: the kernel at b_i / r is the 12-point Lagrange interpolant of the grid values, which
turns exp(i omega y) into R(omega, s) exp(i omega y), s the fractional grid position of the
abscissae; |R - 1| ~ (omega delta)^12 / 12! prod|s - q| is 5e-7 at omega = 10, 1e-3 at 20 and 0.05
at 30.  The weights are designed for Hhat T / Rbar, Rbar the mean of R over s (a receiver's s is
anywhere in [0, 1)), which leaves R/Rbar - 1 and halves the error on kernels whose spectrum
reaches omega ~ 15-25 (the Gaussian pairs of the validation, limited to 1e-7 .. 4e-7 by this).
Without the interpolation the filters reproduce the pairs to 3e-12 (absolute, |g| 1e-2 .. 1e-5).

Filter a: wc = 38, s = 3.5 on t_i = ln(1e-7) + i delta.  Filter b (the error estimate): half a step
shifted (so the interpolation sees the other half of s), wc = 33, s = 3, to 10^3.9: a and b agree
where the input spectrum is below omega ~ 25 and differ where it is not.

Validation: the closed-form pairs and offsets of design_orders.py (its validation set, through
the Lagrange interpolation, scaled as there).  --compare FILE also validates the weights of an
order_filters.cpp (e.g. the least-squares design) against the same pairs, side by side.

  /usr/bin/python3 tools/polar/design_orders_spectral.py --orders 64 --jobs 4 \
      --out src/transform/order_filters.cpp [--compare old_order_filters.cpp]
"""
import argparse
import math
import os
import re
import sys
from multiprocessing import Pool

import numpy as np
from scipy import special

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import design_orders as ls  # noqa: E402  (validation pairs and system)

DELTA = ls.DELTA
OMEGA = math.pi / DELTA

DESIGNS = {
    # name: (x0, last b, wc, s)
    'a': (math.log(1e-7), 10 ** 3.5, 38.0, 3.5),
    'b': (math.log(1e-7) + 0.5 * DELTA, 10 ** 3.9, 33.0, 3.0),
}


def hhat(n, w):
    """Mellin transform of J_n at 1 + i w."""
    return np.exp(1j * w * math.log(2.0) + special.loggamma(0.5 * (n + 1 + 1j * w))
                  - special.loggamma(0.5 * (n + 1 - 1j * w)))


def taper(w, wc, s):
    return 0.5 * (special.erf((w + wc) / s) - special.erf((w - wc) / s))


_response_cache = {}


def interpolation_response(w):
    """Mean over the grid position s in [0, 1) of the 12-point Lagrange interpolant's response
    R(w, s) = sum_q L_q(s) exp(i w delta (q - s)) to exp(i w y): what the grid makes of the input
    exp(i w y) at a filter abscissa, relative to its exact value.  The mean over s is a 48-point
    Gauss-Legendre rule (the integrand is a polynomial of degree 11 in s times exp(-i w delta s),
    w delta < 5: exact to rounding)."""
    key = (w.size, float(w[0]), float(w[-1]))
    if key not in _response_cache:
        x, gw = np.polynomial.legendre.leggauss(48)
        ss, gw = 0.5 * (x + 1.0), 0.5 * gw
        L, q = ls.base.lagrange(ss)
        ph = np.exp(1j * (w[:, None, None] * DELTA) * (q[None, None, :] - ss[None, :, None]))
        _response_cache[key] = np.einsum('osq,sq,s->o', ph, L, gw)
    return _response_cache[key]


def weights(n, x0, nw, wc, s, nq=1 << 15):
    """Tapered weights of order n on t_i = x0 + i delta, i = 0 .. nw - 1, with the left-end moments."""
    # The integrand is even-symmetric in the sense Hhat(-w) = conj Hhat(w), so
    # w_i = (delta/pi) Re int_0^inf Hhat T e^(-i w t_i) dw; T < 1e-21 beyond wc + 7 s.
    # Trapezoid rule in w: its error is the weights' aliasing at t_i +- 2 pi / dw (>= 600 in t,
    # where the weights are zero to rounding).
    om = np.linspace(0.0, wc + 7.0 * s, nq)
    dw = om[1] - om[0]
    f = hhat(n, om) * taper(om, wc, s) / interpolation_response(om)
    f[0] *= 0.5
    t = x0 + np.arange(nw) * DELTA
    w = np.empty(nw)
    for i0 in range(0, nw, 32):
        tt = t[i0:i0 + 32]
        w[i0:i0 + 32] = (DELTA / math.pi) * dw * np.real(np.exp(-1j * np.outer(tt, om)) @ f)
    # Left end: moments c = 0, 1, 2 of the weights delta J_n(b) b below b_0, on the first three.
    tl = x0 - np.arange(1, 4000) * DELTA
    bl = np.exp(tl)
    wl = DELTA * special.jv(n, bl) * bl
    b3 = np.exp(t[:3] - x0)  # in units of b_0 (conditioning)
    V = np.vstack([b3 ** c for c in range(3)])
    m = np.array([np.sum(wl * np.exp((tl - x0) * c)) for c in range(3)])
    w[:3] += np.linalg.solve(V, m)
    return w


def validation_error(n, x0, w):
    A, g = ls.system(n, x0, w.size, 3, True, math.log(2e-6), math.log(5e2))
    return float(np.abs(A @ w - g).max())


def design(args):
    n, name = args
    x0, last, wc, s = DESIGNS[name]
    nw = int(round((math.log(last) - x0) / DELTA)) + 1
    w = weights(n, x0, nw, wc, s)
    moments = [abs(np.sum(w * np.exp(c * (x0 + np.arange(nw) * DELTA))) - e) / max(1.0, abs(e))
               for c, e in ((0, 1.0), (1, float(n)), (2, n * n - 1.0))]
    return name, n, x0, w, validation_error(n, x0, w), max(moments)


def read_table(path):
    """{name: (x0, [weights per order])} of a generated order_filters.cpp."""
    src = open(path).read()
    out = {}
    for name in ('a', 'b'):
        body = re.search(r'const double %s_w\[(\d+)\]\[(\d+)\] = \{(.*?)\n\};' % name, src, re.S)
        x0 = float(re.search(r'order_filter_%s\(int n\) \{ return \{([-0-9.e+]+),' % name, src).group(1))
        rowsrc = re.findall(r'\{([^{}]*)\}', body.group(3))
        out[name] = (x0, [np.array([float(v) for v in r.replace('\n', ' ').split(',') if v.strip()])
                          for r in rowsrc])
    return out


def check_old(args):
    name, n, x0, w = args
    return name, n, validation_error(n, x0, w)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--orders', type=int, default=64)
    ap.add_argument('--out', default=None)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--compare', default=None, help='order_filters.cpp whose weights are validated alongside')
    args = ap.parse_args()
    jobs = [(n, name) for name in DESIGNS for n in range(args.orders + 1)]
    with Pool(args.jobs) as pool:
        res = pool.map(design, jobs)
        old = {}
        if args.compare:
            tab = read_table(args.compare)
            todo = [(name, n, tab[name][0], tab[name][1][n]) for name in tab
                    for n in range(min(args.orders + 1, len(tab[name][1])))]
            old = {(name, n): e for name, n, e in pool.map(check_old, todo)}
    tables = {}
    print('filter order  max|w|     moments   validation  (least squares)')
    for name, n, x0, w, e, mom in res:
        tables.setdefault(name, (x0, w.size, {}))[2][n] = w
        extra = f'  {old[(name, n)]:.2e}' if (name, n) in old else ''
        print(f'{name:>6} {n:5d}  {np.abs(w).max():.2e}  {mom:.1e}   {e:.2e}{extra}')
    if args.out:
        ls.write_order_filters(args.out, tables, args.orders, 'tools/polar/design_orders_spectral.py',
                               'Design and\n// accuracy: tools/polar/README.md.')

if __name__ == '__main__':
    main()
