#!/usr/bin/python3
"""Markdown summary of tools/hankel_filter/reference_table.out (the Hankel
path against the independent isotropic reference): per earth and frequency
the largest scaled error of E or H among the receivers up to 8 km and among
those at 12-50 km, the largest estimate returned, the rows over the target
(1e-6 up to 1 kHz, 1e-5 above) and the rows whose error exceeds the estimate
by more than 1e-8 (the reference's own accuracy).

Usage: summarise_reference_table.py [tools/hankel_filter/reference_table.out]
"""
import math
import sys

path = sys.argv[1] if len(sys.argv) > 1 else 'tools/hankel_filter/reference_table.out'
rows = {}
order = []
for line in open(path):
    p = line.split()
    if len(p) < 7 or p[0] == 'earth' or not p[1][0].isdigit():
        continue
    earth, f = p[0], float(p[1])
    x, y = (float(t) for t in p[2].strip('()').split(','))
    e, ee, h, eh = (float(t) for t in p[3:7])
    key = (earth, f)
    if key not in rows:
        rows[key] = []
        order.append(key)
    rows[key].append((math.hypot(x, y), e, ee, h, eh))

print('| earth | f (Hz) | error, 0.5 m - 8 km | error, 12 - 50 km | largest estimate | over target | error above estimate + 1e-8 |')
print('|---|---:|---:|---:|---:|---:|---:|')
for key in order:
    earth, f = key
    target = 1e-6 if f <= 1000 else 1e-5
    near = max(max(e, h) for r, e, ee, h, eh in rows[key] if r <= 8.1e3)
    far = max(max(e, h) for r, e, ee, h, eh in rows[key] if r > 8.1e3)
    est = max(max(ee, eh) for r, e, ee, h, eh in rows[key])
    over = sum(1 for r, e, ee, h, eh in rows[key] if max(e, h) > target)
    short = sum(1 for r, e, ee, h, eh in rows[key] if e > ee + 1e-8 or h > eh + 1e-8)
    print('| %s | %g | %.1e | %.1e | %.1e | %d | %d |' % (earth.replace('_', ' '), f, near, far, est, over, short))
