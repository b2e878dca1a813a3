#!/usr/bin/python3
"""Markdown tables of anisotropy_sweep.out: one row per model (its SUMMARY line), then the largest
error, estimate and error/estimate ratio per model class.

  /usr/bin/python3 tools/polar/summarise_sweep.py tools/polar/anisotropy_sweep.out
"""
import sys


def main(path):
    rows = []
    for line in open(path):
        if line.startswith('SUMMARY |'):
            f = [c.strip() for c in line.split('|')[1:-1]]
            rows.append(f)
    print('| class | model | M | N | error <= 1 kHz | estimate <= 1 kHz | error > 1 kHz | estimate > 1 kHz '
          '| error/estimate | target met |')
    print('|---|---|---:|---:|---:|---:|---:|---:|---:|---|')
    for f in rows:
        print('| ' + ' | '.join(f) + ' |')
    print()
    print('| class | models | largest error <= 1 kHz | > 1 kHz | largest error/estimate | target met on |')
    print('|---|---:|---:|---:|---:|---|')
    classes = []
    for f in rows:
        if f[0] not in classes:
            classes.append(f[0])
    for c in classes:
        rs = [f for f in rows if f[0] == c]
        lo = max(float(f[4]) for f in rs)
        hi = max(float(f[6]) for f in rs)
        ratio = max(float(f[8]) for f in rs)
        met = sum(1 for f in rs if f[9] == 'yes')
        print(f'| {c} | {len(rs)} | {lo:.1e} | {hi:.1e} | {ratio:.2f} | {met} of {len(rs)} |')


if __name__ == '__main__':
    main(sys.argv[1])
