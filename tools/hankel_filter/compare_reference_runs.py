#!/usr/bin/python3
"""Self-convergence of the reference fields: per earth and frequency the
largest scaled difference (E and H as in reference_table.cpp) between two runs
of make_reference_fields.sh at different refine levels.

Usage: compare_reference_runs.py COARSE.txt FINE.txt
"""
import sys

def read(path):
    out = {}
    for line in open(path):
        p = line.split()
        v = [complex(float(p[4 + 2 * i]), float(p[5 + 2 * i])) for i in range(10)]
        out[(p[0], float(p[1]), float(p[2]), float(p[3]))] = v
    return out

def scaled(a, b, idx):
    return max(abs(a[i] - b[i]) for i in idx) / max(abs(b[i]) for i in idx)

coarse, fine = read(sys.argv[1]), read(sys.argv[2])
worst = {}
for key, b in fine.items():
    a = coarse[key]
    d = max(scaled(a, b, [0, 1]), scaled(a, b, [5, 6]), scaled(a, b, [2, 3, 4]), scaled(a, b, [7, 8, 9]))
    k = (key[0], key[3])
    if d > worst.get(k, (0.0, None))[0]:
        worst[k] = (d, key[1:3])
print('| earth | f (Hz) | largest difference | at (m) |')
print('|---|---:|---:|---|')
for (earth, f), (d, at) in worst.items():
    print('| %s | %g | %.1e | (%g, %g) |' % (earth.replace('_', ' '), f, d, at[0], at[1]))
