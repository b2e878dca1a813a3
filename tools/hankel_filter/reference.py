#!/usr/bin/python3
"""Independent reference for the Hankel path: the surface fields of the unit x- and y-dipoles over an
isotropic layered earth by adaptive and Gauss-Legendre quadrature along the real wavenumber axis,
with no digital filter, no shared grid and no window.

Kernels: the textbook TE/TM input admittances by the tanh recursion (u_n = sqrt(k^2 - i omega mu0
sigma_n), U_n = u_n (U_{n+1} + u_n tanh(u_n h_n)) / (u_n + U_{n+1} tanh(u_n h_n)) for TE, the same with
u_n / sigma_n impedances for TM), the air with y0 = -i omega eps0 and u0 = sqrt(k^2 - k0^2) on the
radiating branch.  The parts that do not decay (k/(sigma_1 + y0), 1/2, y0/(sigma_1 + y0), k/2) are
transformed in closed form, as the C++ code does, since their integrals exist only as limits; under
a resistive top layer the static kernel of the top two layers (tanh form) is taken out as well and
added back by its image series summed to Gamma^n < e^-45, since otherwise the quadrature of distant
receivers cancels by sigma_2/sigma_1.

Integration of the remainders int_0^inf f(k) J_n(k r) k^p dk:
  - [k0/2, k0] and [k0, 2 k0] (the branch point at an end) by scipy.integrate.quad (QAGS, whose
    extrapolation takes the square-root end point), real and imaginary parts apart;
  - [0, k0/2] and [2 k0, ...] split at a geometric sequence of break points (ratio 1.25) up to a
    half period pi/r, then at half periods of J_n(k r); 48-point Gauss-Legendre on each piece (24 points leave 4e-6
    at 20 km under the resistive cover);
  - the tail beyond K = 4000/r by Euler's transformation (repeated means) of the partial sums over
    the last half periods.
Converged to about 1e-10 of the largest field of a dipole (checked by doubling the points and moving K).

Usage: reference.py [--cpp FILE]   prints the table; --cpp writes the test fixture.
"""
import argparse
import math

import numpy as np
from scipy import integrate, special

MU0 = 4e-7 * math.pi
EPS0 = 8.854e-12


class Earth:
    def __init__(self, sigma, thick, freq):
        self.sigma = np.array(sigma, float)
        self.thick = np.array(thick, float)
        self.w = 2 * math.pi * freq
        self.k0 = self.w * math.sqrt(MU0 * EPS0)
        self.y0 = -1j * self.w * EPS0

    def u0(self, k):
        k = np.asarray(k, float)
        d = k * k - self.k0 ** 2
        return np.where(d >= 0, np.sqrt(np.abs(d)) + 0j, -1j * np.sqrt(np.abs(d)))

    def remainders(self, k, u0=None):
        """gte, gtm, q1, q2, hz remainders at real k (array)."""
        k = np.asarray(k, float)
        if u0 is None:
            u0 = self.u0(k)
        ks = 1j * self.w * MU0 * self.sigma
        un = [np.sqrt(k * k - kk) for kk in ks]
        ute = un[-1]
        ztm = un[-1] / self.sigma[-1]
        for m in range(len(self.sigma) - 2, -1, -1):
            u = un[m]
            t = np.tanh(u * self.thick[m])
            ute = u * (ute + u * t) / (u + ute * t)
            zc = u / self.sigma[m]
            ztm = zc * (ztm + zc * t) / (zc + ztm * t)
        s1 = self.sigma[0]
        y0 = self.y0
        gte = -1j * self.w * MU0 / (u0 + ute)
        gtm = ztm * u0 / (u0 + y0 * ztm) - k / (s1 + y0)
        q1 = u0 / (u0 + ute) - 0.5
        q2 = y0 * ztm / (u0 + y0 * ztm) - y0 / (s1 + y0)
        hz = k * k / (u0 + ute) - k / 2
        if self.images():
            # static kernel of the top two layers, tanh form
            s2 = self.sigma[1]
            t = np.tanh(k * self.thick[0])
            gtm = gtm - ((k / s1) * (s1 + s2 * t) / (s2 + s1 * t) - k / s1)
        return [gte, gtm, q1, q2, hz]

    def images(self):
        return len(self.sigma) >= 2 and self.sigma[0] < self.sigma[1]

    def image_transforms(self, r):
        """(1/2pi) int k (S - k/s1) J0 dk and (1/2pi) int (S - k/s1) J1 dk by the full image series."""
        if not self.images():
            return 0.0, 0.0
        s1, s2, h = self.sigma[0], self.sigma[1], self.thick[0]
        g = (s2 - s1) / (s2 + s1)
        n = np.arange(1, int(45 / -math.log(g)) + 2, dtype=float)
        p = (-g) ** n
        a = 2 * n * h
        q = r * r + a * a
        i0 = (2 / s1) * np.sum(p * (2 * a * a - r * r) / q ** 2.5) / (2 * math.pi)
        i1 = (2 / s1) * np.sum(p * r / q ** 1.5) / (2 * math.pi)
        return i0, i1


def gl(n=48):
    x, w = np.polynomial.legendre.leggauss(n)
    return x, w


XG, WG = gl()


def tail_limit(partial):
    """Limit of the partial sums over half periods of an alternating tail: the mean of neighbours
    taken repeatedly (Euler's transformation of the alternating terms)."""
    v = np.array(partial)
    while v.size > 1:
        v = 0.5 * (v[1:] + v[:-1])
    return v[0]


def transforms(earth, r):
    """s0[c] = int k f_c J0(k r) dk (c < 4) and s1[c] = int f_c J1(k r) dk (c < 5)."""
    k0 = earth.k0
    s0 = np.zeros(4, complex)
    s1 = np.zeros(5, complex)

    def integrand(k, c, order, part):
        f = earth.remainders(np.array([k]))[c][0]
        v = (k * f * special.j0(k * r)) if order == 0 else (f * special.j1(k * r))
        return v.real if part == 0 else v.imag

    for a, b in ((0.5 * k0, k0), (k0, 2 * k0)):
        for c in range(5):
            for order in (0, 1):
                if order == 0 and c == 4:
                    continue
                val = 0j
                for part in (0, 1):
                    res = integrate.quad(integrand, a, b, args=(c, order, part), limit=400, epsabs=0, epsrel=1e-12)[0]
                    val += res if part == 0 else 1j * res
                if order == 0:
                    s0[c] += val
                else:
                    s1[c] += val

    def gl_pieces(bounds):
        a = np.array(bounds[:-1])
        b = np.array(bounds[1:])
        h = 0.5 * (b - a)
        c = 0.5 * (b + a)
        k = (c[:, None] + h[:, None] * XG[None, :]).ravel()
        w = (h[:, None] * WG[None, :]).ravel()
        f = earth.remainders(k)
        j0 = special.j0(k * r)
        j1 = special.j1(k * r)
        npieces = len(a)
        out0 = [(w * k * f[c] * j0).reshape(npieces, -1).sum(axis=1) for c in range(4)]
        out1 = [(w * f[c] * j1).reshape(npieces, -1).sum(axis=1) for c in range(5)]
        return out0, out1

    # below the branch point
    lo = [1e-14 / r]
    while lo[-1] * 1.25 < 0.5 * k0:
        lo.append(lo[-1] * 1.25)
    lo.append(0.5 * k0)
    if 0.5 * k0 > lo[0]:
        o0, o1 = gl_pieces(lo)
        for c in range(4):
            s0[c] += o0[c].sum()
        for c in range(5):
            s1[c] += o1[c].sum()
    # above it: geometric up to the half period, then half periods
    start = 2 * k0
    hp = math.pi / r
    pts = [start]
    while pts[-1] * 1.25 < max(hp, start * 1.25):
        pts.append(pts[-1] * 1.25)
    # continue geometric until the steps reach a half period, then uniform
    while pts[-1] * 0.25 < hp:
        pts.append(pts[-1] * 1.25)
    kmax = 4000.0 / r
    uni = np.arange(pts[-1] + hp, kmax + hp, hp)
    bounds = pts + list(uni)
    o0, o1 = gl_pieces(bounds)
    ng = len(pts) - 1
    for c in range(4):
        head = o0[c][:ng].sum()
        partial = head + np.cumsum(o0[c][ng:])
        s0[c] += tail_limit(partial[-14:])
    for c in range(5):
        head = o1[c][:ng].sum()
        partial = head + np.cumsum(o1[c][ng:])
        s1[c] += tail_limit(partial[-14:])
    return s0, s1


def fields(sigma, thick, freq, x, y):
    earth = Earth(sigma, thick, freq)
    r = math.hypot(x, y)
    c, s = x / r, y / r
    s0, s1 = transforms(earth, r)
    tp = 1 / (2 * math.pi)
    sy = sigma[0] + earth.y0
    qinf = earth.y0 / sy
    i0te, i1te = s0[0] * tp, s1[0] * tp
    im0, im1 = earth.image_transforms(r)
    i0tm = s0[1] * tp - 1 / (2 * math.pi * sy * r ** 3) + im0
    i1tm = s1[1] * tp + 1 / (2 * math.pi * sy * r ** 2) + im1
    i0q1, i1q1 = s0[2] * tp, s1[2] * tp + 1 / (4 * math.pi * r)
    i0q2, i1q2 = s0[3] * tp, s1[3] * tp + qinf / (2 * math.pi * r)
    hzi = s1[4] + 1 / (2 * r * r)
    c2, s2, cs, cc = c * c, s * s, c * s, c * c - s * s
    xd = [-(c2 * i0tm - cc * i1tm / r) - (s2 * i0te + cc * i1te / r),
          cs * (i0te - i0tm - 2 * (i1te - i1tm) / r),
          cs * (i0q1 - i0q2 - 2 * (i1q1 - i1q2) / r),
          s2 * i0q1 + cc * i1q1 / r + c2 * i0q2 - cc * i1q2 / r,
          s * tp * hzi]
    yd = [xd[1],
          -(s2 * i0tm + cc * i1tm / r) - (c2 * i0te - cc * i1te / r),
          -(c2 * i0q1 - cc * i1q1 / r) - (s2 * i0q2 + cc * i1q2 / r),
          -xd[2],
          -c * tp * hzi]
    return xd, yd


MODELS = {
    'three_layer': ([0.01, 0.1, 0.002], [500.0, 300.0]),
    'resistive_cover': ([1e-4, 1.0], [50.0]),
    'conductive_cover': ([0.1, 1e-5], [20.0]),
}
RECEIVERS = [(0.8, 0.6), (30.0, 10.0), (1000.0, 1000.0), (4000.0, 3000.0), (8000.0, 1000.0), (0.0, 20000.0)]
FREQS = [1e4, 1e3, 1.0, 1e-4]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--cpp')
    args = ap.parse_args()
    rows = []
    for name, (sig, th) in MODELS.items():
        for f in FREQS:
            for (x, y) in RECEIVERS:
                xd, yd = fields(sig, th, f, x, y)
                rows.append((name, f, x, y, xd, yd))
                print(name, f, x, y, ' '.join(f'{v.real:.6e},{v.imag:.6e}' for v in xd + yd), flush=True)
    if args.cpp:
        with open(args.cpp, 'w') as out:
            out.write('// Generated by tools/hankel_filter/reference.py: surface fields of the unit x- and y-dipoles\n')
            out.write('// over isotropic layered earths by adaptive quadrature along the real wavenumber axis, with\n')
            out.write('// no filter, no shared grid and no window (converged to about 1e-10 of the largest field).\n')
            out.write('#pragma once\n\n#include <complex>\n\nnamespace reference {\n\n')
            out.write('struct Case {\n  const char* model;\n  double freq, x, y;\n  std::complex<double> x_dipole[5], y_dipole[5];\n};\n\n')
            out.write('inline const Case cases[] = {\n')
            for name, f, x, y, xd, yd in rows:
                def fmt(v):
                    return '{' + ', '.join(f'{{{c.real:.17e}, {c.imag:.17e}}}' for c in v) + '}'
                out.write(f'    {{"{name}", {f!r}, {x!r}, {y!r}, {fmt(xd)}, {fmt(yd)}}},\n')
            out.write('};\n\n}  // namespace reference\n')


if __name__ == '__main__':
    main()
