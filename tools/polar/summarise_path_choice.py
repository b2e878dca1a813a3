#!/usr/bin/python3
"""Largest errors per model and k0 rho band of tools/polar/path_choice.out
(the output of tools/polar/path_choice.cpp): markdown table rows.
Usage: /usr/bin/python3 tools/polar/summarise_path_choice.py tools/polar/path_choice.out"""
import re
import sys

rows = {}
order = []
for line in open(sys.argv[1]):
    if line.count("|") != 3 or line.startswith("model"):
        continue
    left, acc, pol, diff = line.split("|")
    m = re.match(r"(.*?)\s+(\S+)\s+\((\S+)\)\s+(\S+)\s*$", left)
    if not m:
        continue
    model, k0rho = m.group(1).strip(), float(m.group(4))
    band = "k0 rho >= 1e-2" if k0rho >= 1e-2 else "k0 rho < 1e-2"
    vals = [float(v) for v in acc.split()] + [float(v) for v in pol.split()] + [float(v) for v in diff.split()]
    key = (model, band)
    if key not in rows:
        rows[key] = vals
        order.append(key)
    else:
        rows[key] = [max(a, b) for a, b in zip(rows[key], vals)]

print("| model | band | accurate E | accurate H | accurate est E / H | polar E | polar H | polar est E / H |")
print("|---|---|---:|---:|---:|---:|---:|---:|")
for key in order:
    v = rows[key]
    print(f"| {key[0]} | {key[1]} | {v[0]:.1e} | {v[1]:.1e} | {v[2]:.1e} / {v[3]:.1e} | {v[4]:.1e} | {v[5]:.1e} | "
          f"{v[6]:.1e} / {v[7]:.1e} |")
