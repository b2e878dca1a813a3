#!/usr/bin/env python3
"""Largest relative kernel error (E or H family) per cover and wavenumber k,
over frequencies and azimuths, from one or more outputs of
tools/earth/kernel_precision.cpp (e.g. before and after a change):
  /usr/bin/python3 tools/earth/summarise_kernel_precision.py tools/earth/kernel_precision.out [other.out]"""
import re
import sys


def table(path):
    out, model = {}, None
    for line in open(path):
        if "cover 200 m" in line:
            model = line.strip().replace(" cover 200 m on 1 S/m", "")
            out[model] = {}
        m = re.search(r"f (\S+)\s+k (\S+)\s+E (\S+) H (\S+)", line)
        if m and model:
            k = float(m.group(2))
            out[model][k] = max(out[model].get(k, 0.0), float(m.group(3)), float(m.group(4)))
    return out


tables = [table(p) for p in sys.argv[1:]]
ks = sorted(next(iter(tables[0].values())).keys())
print("| cover (on 1 S/m) | " + " | ".join("k %g" % k for k in ks) + " |")
print("|---|" + "---|" * len(ks))
for model in tables[0]:
    cells = []
    for k in ks:
        cells.append(" / ".join("%.0e" % t[model][k] for t in tables))
    print("| %s | %s |" % (model, " | ".join(cells)))
