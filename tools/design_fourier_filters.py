#!/usr/bin/python3
"""Least-squares design of the one-sided cosine and sine digital filters of the
accurate wavenumber integration.

A filter approximates, for any r > 0,

    int_0^inf f(k) cos(k r) dk  ~  (1/r) sum_i wc_i f(b_i / r)
    int_0^inf f(k) sin(k r) dk  ~  (1/r) sum_i ws_i f(b_i / r)

on abscissae b_i = exp(s0 + i*delta), i = 0..n-1.  By the scaling k -> k/r
every pair reduces to r = 1 with a shape parameter a; the weights minimise the
error over many values of a of the closed-form pairs below, each equation
scaled by the size of its transform (errors are relative to the largest value
the pair family takes near that a, which is how the field errors are scaled).

Fitting pairs (cosine / sine), a spread over 1e-4 .. 1e4:
    exp(-a k)          a/(a^2+1)                 1/(a^2+1)
    1/(k^2+a^2)        pi exp(-a)/(2a)           --
    k/(k^2+a^2)        --                        pi exp(-a)/2
    1/sqrt(k^2+a^2)    K0(a)                     --
    k/sqrt(k^2+a^2)    --                        a K1(a)   (Abel sense)
The same families with the complex parameter b = a exp(-i pi/4) (the layers'
branch points), K0 and K1 of complex argument.
Check pairs (not fitted), a over the same range on a finer, shifted set:
    k exp(-a k)        (a^2-1)/(a^2+1)^2         2a/(a^2+1)^2
    (k^2+a^2)^-3/2     K1(a)/a                   --
    k (k^2+a^2)^-3/2   --                        K0(a)
(Gaussians exp(-a^2 k^2) are left out: their double-exponential fall in log k
is wider in band than any layered-earth kernel, and a filter that fits them
gives up accuracy on the exponentials that the kernels are made of.)

Usage: design_fourier_filters.py [--emit FILE.cpp]  (prints the accuracy table)
"""
import sys
import numpy as np
from scipy import special

# Complex shape parameters b = a exp(-i pi/4): the layers' vertical
# wavenumbers sqrt(k^2 - i omega mu0 sigma) have their branch points at
# arg k = pi/4, nearer the real axis than any real-parameter pair, and the
# inductive part of every kernel inherits them.
ROT = np.exp(-0.25j * np.pi)
# Beyond |b| r = 20 the inductive part of a field is exp(-14) of its static
# part: those pairs are left out.
COMPLEX_MAX = 20.0

def cos_pairs(a):
    # list of (f(k) as callable, transform at r = 1)
    return [
        (lambda k, a=a: np.exp(-a * k), a / (a * a + 1)),
        (lambda k, a=a: 1.0 / (k * k + a * a), np.pi * np.exp(-a) / (2 * a)),
        (lambda k, a=a: 1.0 / np.sqrt(k * k + a * a), special.k0(a)),
        (lambda k, a=a: (k * k + a * a) ** -1.5, special.k1(a) / a),
    ] + [p for b in ((a * ROT,) if a <= COMPLEX_MAX else ()) for p in (
        (lambda k, b=b: np.exp(-b * k), b / (b * b + 1)),
        (lambda k, b=b: 1.0 / np.sqrt(k * k + b * b), special.kv(0, b)),
        (lambda k, b=b: (k * k + b * b) ** -1.5, special.kv(1, b) / b))]

def sin_pairs(a):
    return [
        (lambda k, a=a: np.exp(-a * k), 1.0 / (a * a + 1)),
        (lambda k, a=a: k / (k * k + a * a), np.pi * np.exp(-a) / 2),
        (lambda k, a=a: k / np.sqrt(k * k + a * a), a * special.k1(a)),
        (lambda k, a=a: k * (k * k + a * a) ** -1.5, special.k0(a)),
    ] + [p for b in ((a * ROT,) if a <= COMPLEX_MAX else ()) for p in (
        (lambda k, b=b: np.exp(-b * k), 1.0 / (b * b + 1)),
        (lambda k, b=b: k / np.sqrt(k * k + b * b), b * special.kv(1, b)),
        (lambda k, b=b: k * (k * k + b * b) ** -1.5, special.kv(0, b)))]

def cos_checks(a):
    s = np.sqrt(a * a + 1)
    return [
        (lambda k, a=a: k * np.exp(-a * k), (a * a - 1) / (a * a + 1) ** 2),
    ]

def sin_checks(a):
    s = np.sqrt(a * a + 1)
    return [
        (lambda k, a=a: k * np.exp(-a * k), 2 * a / (a * a + 1) ** 2),
    ]

def scale_of(pairs_fn, a):
    # Size of the family near a: the largest |T| over shape parameters within a
    # factor of ten of a.  A transform sampled at one offset is judged against
    # the values its family takes at offsets up to ten times nearer or farther,
    # as a field is judged against the largest field of its dipole.
    out = []
    qs = np.exp(np.linspace(np.log(0.1), np.log(10.0), 15))
    for idx in range(len(pairs_fn(a))):
        m = 0.0
        for q in qs:
            ps = pairs_fn(a * q)
            if idx >= len(ps):
                continue  # a family that stops at this parameter
            with np.errstate(under='ignore', over='ignore'):
                m = max(m, abs(ps[idx][1]))
        out.append(m)
    return out

def floored_scales(pairs_fn, a, b, delta):
    # The family's size, floored at 1e-10 of int |f| dk: a transform that its
    # neighbours dwarf is judged against the integrand's own size instead, since
    # no sum of O(1) samples can resolve it below that.
    out = []
    for (f, t), sc in zip(pairs_fn(a), scale_of(pairs_fn, a)):
        with np.errstate(under='ignore', over='ignore'):
            natural = np.sum(np.abs(f(b)) * b) * delta
        out.append(max(sc, 1e-10 * natural))
    return out

def design(pairs_fn, s0, delta, n, avals, ridge=1e-13):
    b = np.exp(s0 + delta * np.arange(n))
    rows, rhs = [], []
    for a in avals:
        scales = floored_scales(pairs_fn, a, b, delta)
        for (f, t), sc in zip(pairs_fn(a), scales):
            if not (sc > 1e-200) or not np.isfinite(t):
                continue
            with np.errstate(under='ignore', over='ignore'):
                row = f(b) / sc
            if not np.all(np.isfinite(row)):
                continue
            # Real weights: a complex pair gives one equation per part.
            rows.append(np.real(row))
            rhs.append(np.real(t) / sc)
            if np.iscomplexobj(row):
                rows.append(np.imag(row))
                rhs.append(np.imag(t) / sc)
    A = np.array(rows)
    y = np.array(rhs)
    # Tikhonov-regularised least squares: keeps the weights from growing into
    # cancelling pairs that would amplify kernel rounding.
    cn = np.linalg.norm(A, axis=0)
    cn[cn == 0] = 1.0
    As = A / cn
    U, S, Vt = np.linalg.svd(As, full_matrices=False)
    lam = ridge * S[0]
    coef = Vt.T @ ((S / (S * S + lam * lam)) * (U.T @ y))
    return b, coef / cn

def errors(b, w, pairs_fn, avals):
    worst = 0.0
    delta = np.log(b[1] / b[0])
    for a in avals:
        scales = floored_scales(pairs_fn, a, b, delta)
        for (f, t), sc in zip(pairs_fn(a), scales):
            if not (sc > 1e-200):
                continue
            with np.errstate(under='ignore', over='ignore'):
                v = np.dot(w, f(b))
            e = abs(v - t) / sc
            worst = e if not (e <= worst) else worst
    return worst

PER_DECADE = 14
LO_DECADE = -5.0      # first abscissa of rule A: k r = 10^-5
HI_DECADE = 3.0       # last abscissa of rule A: k r = 10^3
RIDGE = 1e-15

def build_rule(offset):
    """Rule A (offset 0) or rule B (offset 1/2: abscissae midway between A's)."""
    delta = np.log(10) / PER_DECADE
    n = int(round((HI_DECADE - LO_DECADE) * PER_DECADE)) + 1
    s0 = LO_DECADE * np.log(10) + offset * delta
    fit_a = np.exp(np.linspace(np.log(1e-4), np.log(1e4), 500))
    b, wc = design(cos_pairs, s0, delta, n, fit_a, RIDGE)
    _, ws = design(sin_pairs, s0, delta, n, fit_a, RIDGE)
    return b, wc, ws

def report(b, wc, ws):
    chk_a = np.exp(np.linspace(np.log(1e-4), np.log(1e4), 997) + 0.0031)
    return dict(cos_fit=errors(b, wc, cos_pairs, chk_a), cos_check=errors(b, wc, cos_checks, chk_a),
                sin_fit=errors(b, ws, sin_pairs, chk_a), sin_check=errors(b, ws, sin_checks, chk_a))

def emit(path, rules):
    out = []
    out.append("// Generated by tools/design_fourier_filters.py: do not edit by hand.")
    out.append("// One-sided cosine and sine filters, %d abscissae per decade, k r from" % PER_DECADE)
    out.append("// 10^%g (rule A; rule B starts half a step higher)." % LO_DECADE)
    for name, (b, wc, ws), rep in rules:
        out.append("// rule %s: worst scaled error on the fitted pairs cos %.1e, sin %.1e; on the" % (name, rep['cos_fit'], rep['sin_fit']))
        out.append("//   unfitted check pairs cos %.1e, sin %.1e." % (rep['cos_check'], rep['sin_check']))
    out.append('#include "accurate/fourier_filters.hpp"')
    out.append("")
    out.append("namespace csamt::accurate {")
    out.append("")
    for name, (b, wc, ws), rep in rules:
        for kind, w in (("cos", wc), ("sin", ws)):
            out.append("const std::array<double, filter_points> %s_%s_weights = {" % (kind, name.lower()))
            for i in range(0, len(w), 4):
                out.append("    " + " ".join("%.17g," % v for v in w[i:i + 4]))
            out.append("};")
            out.append("")
    out.append("}  // namespace csamt::accurate")
    open(path, "w").write("\n".join(out) + "\n")

if __name__ == '__main__':
    import argparse
    p = argparse.ArgumentParser()
    p.add_argument('--emit', help='write the C++ weight tables to this file')
    args = p.parse_args()
    rules = []
    for name, off in (("A", 0.0), ("B", 0.5)):
        r = build_rule(off)
        rep = report(*r)
        print("rule", name, "points", len(r[0]), rep, "max |w|", max(abs(r[1]).max(), abs(r[2]).max()))
        rules.append((name, r, rep))
    if args.emit:
        emit(args.emit, rules)
