#!/usr/bin/env python3
"""Python against csamt1d-survey on the same work and threads, side by side.

Two works, each run through the survey tool (CSV to /dev/null) and through
one csamt1d call in this process, for each thread count; the table gives the
wall and CPU time of each (the fastest of --repeat runs) and Python's ratio to
the tool (1.0: the same time; the package aims at no more than 1.2):

  profile  the example model (anisotropic: the polar path) at 50 receivers
           on a profile along y = 1000 m, 21 frequencies (1e-1 .. 1e3 Hz,
           five per decade): csamt1d.evaluate against --model;
  batch    400 models of 1 to 4 layers (half of them anisotropic, drawn
           with a fixed seed) at 6 receivers and 2 frequencies:
           csamt1d.evaluate_models against --model-batch.

The tool's time includes its process start, reading its inputs and writing
the CSV; Python's is the call alone.  CPU time is the process's (the tool's:
its rusage as a child; Python's: time.process_time over every thread).

    PYTHONPATH=build/python python3 python/bench/engine_ratio.py \\
        [--survey build/csamt1d-survey] [--threads 1,4] [--repeat 3]

python/bench/engine_ratio.out is its output on the development machine (its first
line names the command and the revision).
"""

import argparse
import os
import random
import resource
import subprocess
import tempfile
import time
from pathlib import Path

import numpy as np

import csamt1d

ROOT = Path(__file__).resolve().parents[2]


def timed_child(args):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def timed_call(call):
    c0, t0 = time.process_time(), time.perf_counter()
    call()
    return time.perf_counter() - t0, time.process_time() - c0


def receiver_args(receivers):
    out = []
    for x, y in receivers:
        out += ["--at", f"{x!r},{y!r}"]
    return out


def batch_models(count, seed=24):
    rng = random.Random(seed)
    models = []
    for _ in range(count):
        n = rng.randint(1, 4)
        sigma = [10.0 ** rng.uniform(-3.0, -0.5) for _ in range(n)]
        lam = [1.0 if rng.random() < 0.5 else rng.uniform(1.0, 1.6) for _ in range(n)]
        thick = [rng.uniform(50.0, 800.0) for _ in range(n - 1)]
        models.append((sigma, lam, thick))
    return models


def model_text(sigma, lam, thick):
    lines = [str(len(sigma))]
    for k in range(len(sigma)):
        lines.append(f"{sigma[k]!r} {lam[k]!r}" + (f" {thick[k]!r}" if k < len(thick) else ""))
    return "\n".join(lines) + "\n"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--survey", default=os.environ.get("CSAMT1D_SURVEY", ROOT / "build" / "csamt1d-survey"))
    p.add_argument("--threads", default="1,4")
    p.add_argument("--repeat", type=int, default=3, help="runs of each; the fastest counts")
    a = p.parse_args()

    freqs_profile = 10.0 ** (np.arange(21) / 5.0 - 1.0)
    profile = [(float(x), 1000.0) for x in np.linspace(200.0, 10000.0, 50)]
    freqs_batch = [3.0, 300.0]
    batch_receivers = [(float(x), 1000.0) for x in np.linspace(500.0, 5000.0, 6)]
    drawn = batch_models(400)

    with tempfile.TemporaryDirectory() as tmp:
        model_file = ROOT / "examples" / "parame.in"
        model = csamt1d.Model.from_file(model_file)
        batch_file = Path(tmp) / "batch.txt"
        with open(batch_file, "w") as f:
            for m, (sigma, lam, thick) in enumerate(drawn):
                f.write(f"model m{m}\n" + model_text(sigma, lam, thick))
        models = [csamt1d.Model(conductivity=s, anisotropy=l, thickness=t) for s, l, t in drawn]
        works = {
            "profile": (
                [str(a.survey), "--model", str(model_file), "--csv", os.devnull,
                 "--freqs", ",".join(repr(float(f)) for f in freqs_profile)] + receiver_args(profile),
                lambda threads: csamt1d.evaluate(model, profile, freqs_profile, threads=threads),
                len(profile) * len(freqs_profile)),
            "batch": (
                [str(a.survey), "--model-batch", str(batch_file), "--csv", os.devnull,
                 "--freqs", ",".join(repr(f) for f in freqs_batch)] + receiver_args(batch_receivers),
                lambda threads: csamt1d.evaluate_models(models, batch_receivers, freqs_batch, threads=threads),
                len(models) * len(batch_receivers) * len(freqs_batch)),
        }
        print(f"fastest of {a.repeat}; ratio = python / survey")
        print(f"{'work':>8} {'evaluations':>11} {'threads':>7} {'survey wall s':>13} {'python wall s':>13} "
              f"{'wall ratio':>10} {'survey CPU s':>12} {'python CPU s':>12} {'CPU ratio':>9}")
        for name, (args, call, n) in works.items():
            for threads in (int(t) for t in a.threads.split(",")):
                s = [timed_child(args + ["--threads", str(threads)]) for _ in range(a.repeat)]
                q = [timed_call(lambda: call(threads)) for _ in range(a.repeat)]
                s_wall, s_cpu = min(w for w, _ in s), min(c for _, c in s)
                p_wall, p_cpu = min(w for w, _ in q), min(c for _, c in q)
                print(f"{name:>8} {n:>11} {threads:>7} {s_wall:>13.3f} {p_wall:>13.3f} {p_wall / s_wall:>10.3f} "
                      f"{s_cpu:>12.3f} {p_cpu:>12.3f} {p_cpu / s_cpu:>9.3f}")


if __name__ == "__main__":
    main()
