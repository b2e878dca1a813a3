#!/usr/bin/env python3
"""A CSAMT survey line over the example model, from Python.

Evaluates 12 receivers from (1000, 500) m to (1000, 5000) m at 33 frequencies
(four per decade, 10 kHz down to 0.1 mHz) over examples/parame.in, prints
Zxy's apparent resistivity and phase at the nearest and farthest receiver,
and writes sounding curves and a pseudo-section as PNG images.

    python3 examples/python_survey.py [SOUNDING.png [SECTION.png]]
"""

import sys
from pathlib import Path

import numpy as np

import csamt1d
import csamt1d.plots

here = Path(__file__).resolve().parent
curves_png = sys.argv[1] if len(sys.argv) > 1 else "survey-curves.png"
section_png = sys.argv[2] if len(sys.argv) > 2 else "survey-section.png"

model = csamt1d.Model.from_file(here / "parame.in")
receivers = np.column_stack([np.full(12, 1000.0), np.linspace(500.0, 5000.0, 12)])
frequencies = 1e4 * 10.0 ** (-np.arange(33) / 4)
result = csamt1d.evaluate(model, receivers, frequencies, progress=sys.stderr.isatty())

print(model)
print(f"{result}: z {result.z.shape}, tipper {result.tipper.shape}")
print("Zxy: apparent resistivity (ohm m) and phase (degrees)")
print(f"{'freq (Hz)':>10}" + "".join(f"{f'at ({x:g}, {y:g}) m':>24}" for x, y in receivers[[0, -1]]))
for j in range(0, frequencies.size, 4):
    print(f"{frequencies[j]:10.4g}" + "".join(f"{result.rho_a[r, j, 0, 1]:14.4g}{result.phase[r, j, 0, 1]:10.2f}"
                                              for r in (0, -1)))

if result.z_errors is not None:
    rel = result.z_errors[:, :, 0, 1] / np.abs(result.z[:, :, 0, 1])
    print(f"estimated relative error of Zxy ({result.integration} integration): at most {rel.max():.1e}, "
          f"median {np.median(rel):.1e}")

csamt1d.plots.sounding_curves(result, title="examples/parame.in, receivers at x = 1000 m").savefig(
    curves_png, dpi=110)
csamt1d.plots.pseudo_section(result, "rho_a", "xy", position="y",
                             title="Zxy apparent resistivity along x = 1000 m").savefig(section_png, dpi=110)
print(f"wrote {curves_png} and {section_png}")
