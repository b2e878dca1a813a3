#!/usr/bin/python3
"""Largest error and estimate per model and frequency from an accuracy_table output."""
import re
import sys
from collections import OrderedDict

rows = OrderedDict()
for line in open(sys.argv[1]):
    m = re.match(r'^(.+?)\s+([0-9.e+-]+)\s+(\([^)]*\))\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)$', line.rstrip())
    if not m or m.group(1).startswith('model'):
        continue
    key = (m.group(1).strip(), m.group(2))
    vals = [float(m.group(i)) for i in range(4, 8)]
    old = rows.get(key, [0.0] * 4)
    rows[key] = [max(a, b) for a, b in zip(old, vals)]
print('| model | f (Hz) | E error | H error | E estimate | H estimate |')
print('|---|---:|---:|---:|---:|---:|')
for (model, f), v in rows.items():
    print(f'| {model} | {f} | ' + ' | '.join(f'{x:.1e}' for x in v) + ' |')
