#!/usr/bin/env python3
"""CPU and wall time per evaluation: csamt1d.evaluate against csamt1d-survey.

Runs the same survey (the example model, receivers along x = 1000 m, five
frequencies per decade) through the survey tool (CSV to /dev/null) and
through one vectorised csamt1d.evaluate call, for each thread count, and
prints the time per evaluation of each and their ratio.  CPU time is the
process's (the tool's: its rusage as a child; Python's: time.process_time,
which counts every thread of the interpreter's process).

    python3 python/bench/overhead.py [--survey build/csamt1d-survey] [--receivers 20]
                                     [--per-decade 5] [--threads 1,4,15] [--repeat 3]
                                     [--integration auto|hankel|polar|grid]
"""

import argparse
import os
import resource
import subprocess
import tempfile
import time
from pathlib import Path

import numpy as np

import csamt1d

ROOT = Path(__file__).resolve().parents[2]


def survey_times(exe, model_file, receivers, freqs, threads, integration):
    args = [str(exe), "--model", str(model_file), "--csv", os.devnull, "--threads", str(threads),
            "--integration", integration, "--freqs", ",".join(repr(float(f)) for f in freqs)]
    for x, y in receivers:
        args += ["--at", f"{x!r},{y!r}"]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    subprocess.run(args, check=True)
    wall = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def python_times(model, receivers, freqs, threads, integration):
    c0, t0 = time.process_time(), time.perf_counter()
    csamt1d.evaluate(model, receivers, freqs, threads=threads, integration=integration)
    return time.perf_counter() - t0, time.process_time() - c0


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--survey", default=os.environ.get("CSAMT1D_SURVEY", ROOT / "build" / "csamt1d-survey"))
    p.add_argument("--receivers", type=int, default=20)
    p.add_argument("--per-decade", type=int, default=5)
    p.add_argument("--threads", default=f"1,4,{csamt1d.default_threads()}")
    p.add_argument("--repeat", type=int, default=3, help="runs of each; the fastest counts")
    p.add_argument("--integration", default="auto", choices=csamt1d.INTEGRATIONS)
    a = p.parse_args()

    model = csamt1d.Model.from_file(ROOT / "examples" / "parame.in")
    receivers = [(1000.0, float(y)) for y in np.linspace(500.0, 5000.0, a.receivers)]
    freqs = 1e4 * 10.0 ** (-np.arange(8 * a.per_decade + 1) / a.per_decade)
    n = len(receivers) * len(freqs)
    print(f"{len(receivers)} receivers x {len(freqs)} frequencies = {n} evaluations, {a.integration} integration, "
          f"fastest of {a.repeat}")
    print(f"{'threads':>7} {'survey ms/eval':>15} {'python ms/eval':>15} {'CPU ratio':>9} "
          f"{'survey wall s':>13} {'python wall s':>13} {'wall ratio':>10}")
    with tempfile.TemporaryDirectory() as tmp:
        model_file = Path(tmp) / "model.in"
        model.to_file(model_file)
        for threads in (int(t) for t in a.threads.split(",")):
            s = [survey_times(a.survey, model_file, receivers, freqs, threads, a.integration) for _ in range(a.repeat)]
            q = [python_times(model, receivers, freqs, threads, a.integration) for _ in range(a.repeat)]
            s_wall, s_cpu = min(w for w, _ in s), min(c for _, c in s)
            p_wall, p_cpu = min(w for w, _ in q), min(c for _, c in q)
            print(f"{threads:>7} {1e3 * s_cpu / n:>15.2f} {1e3 * p_cpu / n:>15.2f} {p_cpu / s_cpu:>9.3f} "
                  f"{s_wall:>13.2f} {p_wall:>13.2f} {p_wall / s_wall:>10.3f}")


if __name__ == "__main__":
    main()
