#!/usr/bin/python3
"""Condenses tools/accuracy_table.out (the output of build/accuracy_table) to
one row per model and frequency: the worst scaled error over the eight
receivers of the fields (E and H), of Z and of the tipper, the accurate
integration's estimates beside them, and the grid's errors."""
import sys
rows = {}
for line in open(sys.argv[1] if len(sys.argv) > 1 else 'tools/accuracy_table.out'):
    if '|' not in line or line.startswith('model'):
        continue
    a = line.split('|')
    k = a[0].split()
    v = [float(t) for t in (a[1] + a[2] + a[3]).split()]
    key = (k[0], float(k[3]))
    w = rows.setdefault(key, [0.0] * 10)
    vals = [max(v[0], v[2]), max(v[1], v[3]), v[4], v[5], v[6], v[7], v[8], v[9]]
    for i, x in enumerate(vals):
        w[i] = max(w[i], x)
print('| model | freq (Hz) | fields err | fields est | Z err | Z est | A,B err | A,B est | grid fields | grid Z |')
print('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|')
for (m, f), w in sorted(rows.items(), key=lambda t: (t[0][0], t[0][1])):
    print('| %s | %g | %s |' % (m, f, ' | '.join('%.1e' % x for x in w[:8])))
