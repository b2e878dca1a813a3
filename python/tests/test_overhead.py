"""CPU time per evaluation of a vectorised call against the survey tool.

The measurement is printed (pytest -s shows it); the assertion only catches a
gross overhead (50 %), since CPU times on a shared machine scatter by more than
the 10 % the package is meant to stay within.  python/bench/overhead.py makes
the full comparison.
"""

import os
import resource
import subprocess
import time

import numpy as np


def test_cpu_time_per_evaluation_is_the_survey_tools(example_model, survey_exe, tmp_path):
    import csamt1d

    receivers = [(1000.0, float(y)) for y in np.linspace(500.0, 5000.0, 4)]
    freqs = [1e3, 10.0, 0.1]
    n = len(receivers) * len(freqs)
    model_file = tmp_path / "model.in"
    example_model.to_file(model_file)
    # The grid integration, the cheaper one: the overhead is the binding's, not the integration's.
    args = [str(survey_exe), "--model", str(model_file), "--csv", os.devnull, "--threads", "1",
            "--integration", "grid", "--freqs", ",".join(map(repr, freqs))]
    for x, y in receivers:
        args += ["--at", f"{x!r},{y!r}"]

    survey, python = [], []
    for _ in range(2):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(args, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        survey.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
        c0 = time.process_time()
        csamt1d.evaluate(example_model, receivers, freqs, threads=1, integration="grid")
        python.append(time.process_time() - c0)
    s, p = min(survey) / n, min(python) / n
    print(f"\nCPU per evaluation: survey tool {1e3 * s:.2f} ms, csamt1d.evaluate {1e3 * p:.2f} ms, "
          f"ratio {p / s:.3f}")
    assert p < 1.5 * s
