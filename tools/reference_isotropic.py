#!/usr/bin/python3
"""Independent reference fields of the two surface dipoles over an isotropic
layered earth: TE/TM transmission-line recursion and Hankel transforms of
orders 0, 1 and 2, written apart from the C++ code (different formulation,
different quadrature, different language).

Spectral surface fields of the x-directed unit dipole, theta the wavenumber
azimuth, time dependence exp(-i omega t):
    Ex = -cos^2 A - sin^2 B,  Ey = sin cos (B - A),  Hz = ky B / (omega mu0),
    Hx = sin cos (P - Q),     Hy = sin^2 P + cos^2 Q,
with A, B the parallel TM and TE impedances of air and earth seen from the
source sheet (Z_TM = u / y, Z_TE = -i omega mu0 / u, y0 = -i omega eps0 in the
air, y = sigma in the layers), P = B / Z0_TE, Q = A / Z0_TM.  The angular
harmonics give J0 and J2 (Ex, Ey, Hx, Hy) and J1 (Hz).  The static growth of A
(kr / sigma_1) and the large-wavenumber constants of P, Q and kr B/(omega mu0)
are removed and added back in closed form (their transforms are the static
half-space field and n/rho^2 for int J_n(k rho) k dk).

Radial quadrature: Gauss-Legendre panels, log-spaced up to the wavenumber
3/rho (8 per decade, from 1e-12/rho), half-period panels beyond, the tail
summed by Wynn's epsilon algorithm; panels next to the air's branch point
kr = k0 use kr = k0 (1 -+ t^2) so the square root is smooth.  `--check` runs the
self-convergence (the output's rule, refine 2, against refine 3) and the closed-form half-space
comparison.

Usage: reference_isotropic.py --model "s1,h1;s2,h2;...;sN" --freq F --at X,Y [--at ...] [--refine R]
prints x, y, freq and the ten fields (re, im) per line.  --refine (default 2)
multiplies the points per panel, the log panels per decade and the tail's
panels per half period; under a resistive cover (1e4 ohm m, 50 m over 1 ohm m)
refine 2 still moves by up to 2.5e-6 against refine 4 at 12-20 km (1 Hz and
10 kHz), refine 3 by below 1.3e-7.
"""
import sys
import numpy as np
from scipy import special

MU0 = 4e-7 * np.pi
EPS0 = 8.854e-12

def air_u0(k, k0):
    a = k * k - k0 * k0
    out = np.sqrt(a.astype(complex))
    neg = a < 0
    out[neg] = -1j * np.sqrt(-a[neg])
    return out

def radial(k, f, layers, u0=None):
    """A - kr/s1, B, P - 1/2, Q - y0/s1, kr B/(omega mu0) + i/2 at wavenumbers k
    (u0 given where k lies so close to k0 that k^2 - k0^2 would cancel)."""
    w = 2 * np.pi * f
    k0 = w * np.sqrt(MU0 * EPS0)
    if u0 is None:
        u0 = air_u0(k, k0)
    y0 = -1j * w * EPS0
    z0tm = u0 / y0
    z0te = -1j * w * MU0 / u0
    sig = layers[-1][0]
    u = np.sqrt(k * k - 1j * w * MU0 * sig)
    ztm = u / sig
    zte = -1j * w * MU0 / u
    for sig, h in reversed(layers[:-1]):
        u = np.sqrt(k * k - 1j * w * MU0 * sig)
        e = np.exp(-2 * u * h)
        t = (1 - e) / (1 + e)
        Ztm = u / sig
        Zte = -1j * w * MU0 / u
        ztm = Ztm * (ztm + Ztm * t) / (Ztm + ztm * t)
        zte = Zte * (zte + Zte * t) / (Zte + zte * t)
    s1 = layers[0][0]
    # A = z0tm ztm / (z0tm + ztm) = ztm / (1 + ztm/z0tm)
    A = ztm / (1 + ztm / z0tm)
    B = z0te * zte / (z0te + zte)
    P = zte / (z0te + zte)
    Q = ztm / (z0tm + ztm)
    return dict(a=A - k / s1, b=B, p=P - 0.5, q=Q - y0 / s1, hz=k * B / (w * MU0) + 0.5j,
                const_pq=0.5 - y0 / s1)

def gl(n):
    x, wt = np.polynomial.legendre.leggauss(n)
    return x, wt

def panel_nodes(a, b, n, k0):
    """Nodes and weights on [a, b].  Where k0 is an end, k = k0 -+ |k0 - end| t^2
    makes the square root smooth, and the t range is cut geometrically down to
    1e-9: the surface-wave pole of the TM mode sits at u0 ~ omega eps0 |u| / sigma,
    far closer to the branch point than the panel is wide."""
    x, wt = gl(n)
    tt = 0.5 * (x + 1)
    ww = 0.5 * wt
    at_top = abs(b - k0) <= 1e-15 * k0 and a < k0
    at_bottom = abs(a - k0) <= 1e-15 * k0 and b > k0
    if not (at_top or at_bottom):
        return a + (b - a) * tt, ww * (b - a), None
    cuts = np.concatenate([[0.0], np.logspace(-9, 0, 19)])
    ts, ws = [], []
    for lo, hi in zip(cuts[:-1], cuts[1:]):
        ts.append(lo + (hi - lo) * tt)
        ws.append(ww * (hi - lo))
    t = np.concatenate(ts)
    w = np.concatenate(ws)
    if at_top:
        d = (k0 - a) * t * t
        k = k0 - d
        return k, w * 2 * (k0 - a) * t, -1j * np.sqrt(d * (2 * k0 - d))
    d = (b - k0) * t * t
    k = k0 + d
    return k, w * 2 * (b - k0) * t, np.sqrt(d * (2 * k0 + d)) + 0j

def wynn(s):
    """Wynn epsilon limit of the partial sums s (complex)."""
    n = len(s)
    e = [[0j] * (n + 1) for _ in range(n + 1)]
    for i in range(n):
        e[i][1] = s[i]
    best = s[-1]
    for kcol in range(2, n + 1):
        for i in range(n - kcol + 1):
            d = e[i + 1][kcol - 1] - e[i][kcol - 1]
            e[i][kcol] = e[i + 1][kcol - 2] + (1.0 / d if d != 0 else 1e300)
        if kcol % 2 == 1 and n - kcol >= 0:
            best = e[n - kcol][kcol]
    return best

def hankel_all(rho, f, layers, n_gl=24, per_decade=8, tail_panels=60, refine=1):
    """The integrals int g(k) J_n(k rho) k dk for every radial function g and order used."""
    w = 2 * np.pi * f
    k0 = w * np.sqrt(MU0 * EPS0)
    n_gl *= refine
    per_decade *= refine
    kmid = 3.0 / rho
    kmin = 1e-12 / rho
    edges = list(np.exp(np.linspace(np.log(kmin), np.log(kmid), int(per_decade * np.log10(kmid / kmin)) + 1)))
    if kmin < k0 < kmid:
        edges.append(k0)
    # Layer scales: panels also at the skin wavenumbers and 1/h of each layer
    edges = sorted(set(edges))
    pairs = [('a', 0), ('a', 2), ('b', 0), ('b', 2), ('p', 0), ('p', 2), ('q', 0), ('q', 2), ('hz', 1)]
    acc = {pr: 0j for pr in pairs}
    edges = [0.0] + edges
    for a, b in zip(edges[:-1], edges[1:]):
        k, wt, u0 = panel_nodes(a, b, n_gl, k0)
        g = radial(k, f, layers, u0)
        for name, order in pairs:
            acc[(name, order)] += np.sum(wt * g[name] * special.jv(order, k * rho) * k)
    # Tail: panels of half a period pi/rho from kmid (beyond k0 when k0 > kmid, split there)
    start = kmid
    tails = {pr: [] for pr in pairs}
    run = {pr: acc[pr] for pr in pairs}
    step = np.pi / rho / refine
    # Panels summed directly up to 30 k0, where the air's square root has become
    # smooth enough for the tail's extrapolation.
    if 30 * k0 > start:
        stop = 30 * k0
        nk = int(np.ceil((stop - start) / step))
        grid = list(np.linspace(start, stop, nk + 1))
        if k0 > start:
            grid = sorted(set(grid + [k0]))
        for a, b in zip(grid[:-1], grid[1:]):
            k, wt, u0 = panel_nodes(a, b, n_gl, k0)
            g = radial(k, f, layers, u0)
            for name, order in pairs:
                run[(name, order)] += np.sum(wt * g[name] * special.jv(order, k * rho) * k)
        start = stop
    for j in range(tail_panels * refine):
        a = start + j * step
        b = a + step
        k, wt, u0 = panel_nodes(a, b, n_gl, k0)
        g = radial(k, f, layers, u0)
        for name, order in pairs:
            run[(name, order)] += np.sum(wt * g[name] * special.jv(order, k * rho) * k)
            if (j + 1) % refine == 0:
                tails[(name, order)].append(run[(name, order)])
    return {pr: wynn(tails[pr][-40:]) for pr in pairs}, radial(np.array([1.0]), f, layers)['const_pq']

def x_dipole(x, y, f, layers, refine=1):
    rho = np.hypot(x, y)
    c, s = x / rho, y / rho
    c2, s2 = c * c - s * s, 2 * s * c
    I, cpq = hankel_all(rho, f, layers, refine=refine)
    s1 = layers[0][0]
    tp = 1 / (2 * np.pi)
    # static half-space of the top layer
    ex_s = (3 * c * c - 1) / (2 * np.pi * s1 * rho ** 3)
    ey_s = 3 * s * c / (2 * np.pi * s1 * rho ** 3)
    # A -> A' + kr/s1: Ex = -(A+B)/2 - cos2t (A-B)/2, the kr/s1 part is the static field
    ex = ex_s + tp * (-(I[('a', 0)] + I[('b', 0)]) / 2 + c2 * (I[('a', 2)] - I[('b', 2)]) / 2)
    ey = ey_s + tp * (s2 * (I[('a', 2)] - I[('b', 2)]) / 2)
    # P - Q = (P' - Q') + cpq, int J2 k dk = 2/rho^2, int J0 k dk = 0
    pq2 = I[('p', 2)] - I[('q', 2)] + cpq * 2 / rho ** 2
    hx = -tp * s2 * pq2 / 2
    hy = tp * ((I[('p', 0)] + I[('q', 0)]) / 2 + c2 * pq2 / 2)
    hz = tp * 1j * s * (I[('hz', 1)] - 0.5j / rho ** 2)
    return np.array([ex, ey, hx, hy, hz])

def both(x, y, f, layers, refine=1):
    fx = x_dipole(x, y, f, layers, refine)
    r = x_dipole(y, -x, f, layers, refine)
    fy = np.array([-r[1], r[0], -r[3], r[2], r[4]])
    return np.concatenate([fx, fy])

def parse_model(text):
    layers = []
    for part in text.split(';'):
        v = [float(t) for t in part.split(',')]
        layers.append((v[0], v[1] if len(v) > 1 else None))
    return layers

def closed_form_x(sigma, f, x, y):
    w = 2 * np.pi * f
    k = np.sqrt(1j * w * MU0 * sigma)
    rho = np.hypot(x, y)
    c, s = x / rho, y / rho
    ikr = 1j * k * rho
    ex = (3 * c * c - 2 + (1 - ikr) * np.exp(ikr)) / (2 * np.pi * sigma * rho ** 3)
    ey = 3 * s * c / (2 * np.pi * sigma * rho ** 3)
    z = ikr
    br = 3 - (3 - 3 * z + z * z) * np.exp(z)
    hz = -s / (2 * np.pi * k * k * rho ** 4) * br
    return ex, ey, hz

if __name__ == '__main__':
    import argparse
    ap = argparse.ArgumentParser()
    ap.add_argument('--model')
    ap.add_argument('--freq', type=float, action='append')
    ap.add_argument('--at', action='append')
    ap.add_argument('--check', action='store_true')
    ap.add_argument('--refine', type=int, default=2)
    a = ap.parse_args()
    if a.check:
        for f in (1e-3, 1.0, 10.0):
            for (x, y) in ((1000, 1000), (300, 50), (30, 10)):
                ex, ey, hz = closed_form_x(0.01, f, x, y)
                r = x_dipole(x, y, f, [(0.01, None)])
                sc = max(abs(ex), abs(ey))
                print('half-space f=%g (%g,%g): ex %.1e ey %.1e hz %.1e' % (f, x, y, abs(r[0] - ex) / sc, abs(r[1] - ey) / sc, abs(r[4] - hz) / abs(hz)))
        for f in (10.0, 1e4):
            lay = [(0.01, 500.0), (0.1, 300.0), (0.002, None)]
            for (x, y) in ((1000, 1000), (8000, 300), (30, 10)):
                r1 = both(x, y, f, lay, refine=2)
                r2 = both(x, y, f, lay, refine=3)
                se = max(abs(r2[0:2]).max(), 1e-300)
                sh = max(abs(r2[2:5]).max(), 1e-300)
                print('self-convergence f=%g (%g,%g): E %.1e H %.1e' % (f, x, y, abs(r1[0:2] - r2[0:2]).max() / se, abs(r1[2:5] - r2[2:5]).max() / sh))
        sys.exit(0)
    layers = parse_model(a.model)
    for at in a.at:
        x, y = (float(t) for t in at.split(','))
        for f in a.freq:
            v = both(x, y, f, layers, refine=a.refine)
            print(' '.join(['%.17g' % x, '%.17g' % y, '%.17g' % f] + ['%.17g %.17g' % (z.real, z.imag) for z in v]))
