#!/usr/bin/env python3
"""Measured range of the estimating integrations (hankel, polar) of csamt1d-survey.

One evaluation per case, on one thread, with a wall-clock limit: receivers on the
x axis 0.5 m .. 2000 km from the source, 1e-4 .. 3e6 Hz, on

  iso    the 100/10/500 ohm m earth (layers of 100 m and 200 m; Hankel path asked, then polar),
  aniso  the same earth with lamda 2 in the top layer (polar path, the only one it takes),
  metal  a half-space of 1e6 S/m (Hankel path).

For each case: the status (ok, inaccurate, refused point, or "timeout" past the limit),
the seconds taken, the estimated relative error of Z (largest err_z over largest |Z|),
r/delta (delta of the top layer), k0 r (k0 = omega/c), and where r/delta > 200 the error
of rho_xy against the plane-wave apparent resistivity of the earth (the far-field limit,
written out below independently of the program: the impedance recursion of a layered
half-space; up to 100 kHz, above which the earth's and the air's displacement currents,
(k0/k)^2 ~ omega eps0 rho ~ 1e-3, move the fields away from it), so that an estimate can be
seen to cover the error or not, and rho_xy itself (the Hankel and polar paths' values of the
same case are compared in the summary).

  python3 tools/range/measure_range.py build/csamt1d-survey > tools/range/range.out

The table "Measured range of the paths" in docs/accuracy.md is this output, summarised.
"""
import cmath
import csv
import io
import math
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

MU0 = 4e-7 * math.pi
C0 = 299792458.0
LIMIT_S = 30.0

EARTHS = {
    # name: (model file text, layers as (rho, thickness) for the plane-wave check, paths)
    "iso": ("3\n0.01 1 100\n0.1 1 200\n0.002 1\n", [(100.0, 100.0), (10.0, 200.0), (500.0, None)],
            ("hankel", "polar")),
    "aniso": ("3\n0.01 2 100\n0.1 1 200\n0.002 1\n", None, ("polar",)),
    # A half-space of 1e6 S/m (the Hankel path's largest conductivity): where its estimates grow.
    "metal": ("1\n1e6 1\n", [(1e-6, None)], ("hankel",)),
}
DISTANCES = [0.5, 10.0, 1e3, 1e4, 5e4, 2e5, 5e5, 1e6, 1.001e6, 2e6]
FREQS = [1e-4, 1.0, 1e3, 1e4, 1e5, 1e6, 3e6]


def plane_wave_rho(layers, f):
    """Apparent resistivity of the layered earth under a vertically incident plane wave."""
    w = 2 * math.pi * f
    rho_b = layers[-1][0]
    z = cmath.sqrt(-1j * w * MU0 * rho_b)  # exp(-i omega t): Z = sqrt(-i omega mu0 rho)
    for rho, h in reversed(layers[:-1]):
        zi = cmath.sqrt(-1j * w * MU0 * rho)
        k = cmath.sqrt(1j * w * MU0 / rho)
        t = cmath.tanh(-1j * k * h)
        z = zi * (z + zi * t) / (zi + z * t)
    return abs(z) ** 2 / (w * MU0)


def run(tool, model_path, r, f, path):
    cmd = [tool, "--model", model_path, "--at", f"{r!r},0", "--freqs", repr(f), "--threads", "1",
           "--integration", path, "--csv", "-"]
    t0 = time.monotonic()
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=LIMIT_S)
    except subprocess.TimeoutExpired:
        return {"status": "timeout", "seconds": LIMIT_S}
    dt = time.monotonic() - t0
    rows = list(csv.DictReader(io.StringIO(p.stdout)))
    if not rows:
        return {"status": "exit %d" % p.returncode, "seconds": dt}
    row = rows[0]
    return {"status": row["status"], "seconds": dt, "row": row}


def z_rel(row):
    try:
        zs = [abs(complex(float(row[e + "_re"]), float(row[e + "_im"]))) for e in ("zxx", "zxy", "zyx", "zyy")]
        es = [float(row["err_" + e]) for e in ("zxx", "zxy", "zyx", "zyy")]
    except (ValueError, KeyError):
        return float("nan")
    return max(es) / max(zs)


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        cases = []
        for name, (text, layers, paths) in EARTHS.items():
            mp = f"{d}/{name}"
            with open(mp, "w") as fh:
                fh.write(text)
            for path in paths:
                for r in DISTANCES:
                    for f in FREQS:
                        cases.append((name, mp, layers, path, r, f))
        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda c: run(tool, c[1], c[4], c[5], c[3]), cases))
    print("earth,path,r_m,freq_hz,r_over_delta,k0r,status,seconds,z_rel_estimate,plane_wave_rho_error,rho_xy")
    lines = []
    for (name, _, layers, path, r, f), res in zip(cases, results):
        sigma1 = 1e6 if name == "metal" else 0.01
        delta = math.sqrt(2.0 / (2 * math.pi * f * MU0 * sigma1))
        k0r = 2 * math.pi * f / C0 * r
        est = float("nan")
        pw = ""
        rho = ""
        if "row" in res:
            rho = res["row"]["rho_xy"]
            row = res["row"]
            est = z_rel(row)
            if layers is not None and r / delta > 200 and f <= 1e5 and row["rho_xy"]:
                pw = "%.2e" % (abs(float(row["rho_xy"]) / plane_wave_rho(layers, f) - 1.0))
        lines.append(f"{name},{path},{r:g},{f:g},{r / delta:.3g},{k0r:.3g},{res['status']},{res['seconds']:.2f},"
                     f"{est:.2e},{pw},{rho}")
    print("\n".join(lines + summary(lines)))


def summary(lines):
    """Per earth and path: the cases inside the range (computed) and beyond it (refused)."""
    out = ["", "# summary: earth, path, computed cases (ok + inaccurate), inaccurate, largest estimate of the ok rows,",
           "# largest plane-wave error, most seconds of a computed case; refused cases, most seconds of a refusal"]
    groups = {}
    for ln in lines:
        c = ln.split(",")
        groups.setdefault((c[0], c[1]), []).append(c)
    for (earth, path), rows in groups.items():
        done = [c for c in rows if c[6] in ("ok", "inaccurate")]
        bad = [c for c in done if c[6] == "inaccurate"]
        refused = [c for c in rows if c[6] not in ("ok", "inaccurate")]
        est = max((float(c[8]) for c in done if c[6] == "ok"), default=float("nan"))
        pw = max((float(c[9]) for c in done if c[9]), default=float("nan"))
        secs = max((float(c[7]) for c in done), default=0.0)
        rsecs = max((float(c[7]) for c in refused), default=0.0)
        out.append(f"# {earth},{path},{len(done)},{len(bad)},{est:.2e},{pw:.2e},{secs:.2f},{len(refused)},{rsecs:.2f}")
    # The two paths on the same isotropic cases: independent transforms of the same kernels.
    both = {}
    for c in (ln.split(",") for ln in lines):
        if c[0] == "iso" and c[6] == "ok" and c[10]:
            both.setdefault((c[2], c[3]), {})[c[1]] = float(c[10])
    diffs = [abs(v["hankel"] / v["polar"] - 1.0) for v in both.values() if len(v) == 2]
    out.append(f"# iso: hankel against polar on {len(diffs)} cases both computed, largest |rho_xy ratio - 1| "
               f"{max(diffs, default=float('nan')):.2e}")
    return out


if __name__ == "__main__":
    main()
