#!/usr/bin/python3
"""The Hankel path with either family of J0/J1 filters, its own estimates included.

filter_family.cpp changes only the filter sums of the path's fields; the
estimate also takes the inner quadrature's embedded Gauss rule, which that tool
cannot see.  This script builds two copies of src/hankel/fields.cpp in a
temporary directory, both with the filter sums formed from the exact effective
weights (transform::offset_weights; the path's lag tables take only the Hankel
filters, and agree with the exact weights to 4e-11), one with
transform::filter_a/filter_b, one with transform::order_filter_a/b of orders 0 and 1,
links each with filter_family_estimates.cpp and the built library, and prints
both tables side by side.  It refuses to run when fields.cpp no longer has the
two places it replaces.

Run from the repository root after building the library (build/libcsamt1d.a):
  /usr/bin/python3 tools/hankel_filter/filter_family_estimates.py > tools/hankel_filter/filter_family_estimates.out
"""
import os
import re
import subprocess
import sys
import tempfile

FLAGS = ["g++", "-std=c++20", "-O2", "-ffp-contract=off", "-Isrc", "-Iinclude", "-Itests/hankel"]

SUMS = '''Sums filter_sums(const GridSamples& g, const FilterPair& t, double r, bool split) {
  const OffsetWeights w0 = offset_weights(t.j0, r), w1 = offset_weights(t.j1, r);
  const RowStore& rows = split ? g.outer : g.plain;
  const double* d = rows.data() + static_cast<std::size_t>(w0.first - g.first) * row;
  cplx a0[4]{}, a1[5]{};
  for (std::size_t n = 0; n < w0.w.size(); ++n, d += row) {
    for (int c = 0; c < 4; ++c) a0[c] += w0.w[n] * cplx(d[2 * c], d[2 * c + 1]);
    for (int c = 0; c < 5; ++c) a1[c] += w1.w[n] * cplx(d[8 + 2 * c], d[8 + 2 * c + 1]);
  }
  Sums s;
  for (int c = 0; c < 4; ++c) s.s0[c] = a0[c] * w0.inv_r;
  for (int c = 0; c < 5; ++c) s.s1[c] = a1[c] * w1.inv_r;
  return s;
}

'''

FAMILIES = {
    "hankel": "  const FilterPair fa = filter_a();\n  const FilterPair fb = filter_b();\n",
    "polar": ("  const FilterPair fa{csamt::transform::order_filter_a(0), csamt::transform::order_filter_a(1)};\n"
              "  const FilterPair fb{csamt::transform::order_filter_b(0), csamt::transform::order_filter_b(1)};\n"),
}


def patched(src, family):
    m = re.search(r"Sums filter_sums\(const GridSamples& g, const FilterPair& t, double r, bool split\) \{.*?\n\}\n\n",
                  src, re.S)
    pair = "  const FilterPair& fa = filter_a();\n  const FilterPair& fb = filter_b();\n"
    if m is None or pair not in src or '#include "transform/grid_filter.hpp"\n' not in src:
        sys.exit("filter_family_estimates.py: src/hankel/fields.cpp does not have the filter sums this script replaces")
    out = src[:m.start()] + SUMS + src[m.end():]
    out = out.replace(pair, FAMILIES[family])
    return out.replace('#include "transform/grid_filter.hpp"\n',
                       '#include "transform/grid_filter.hpp"\n#include "transform/order_filters.hpp"\n')


def main():
    src = open("src/hankel/fields.cpp").read()
    tables = {}
    with tempfile.TemporaryDirectory() as tmp:
        for family in FAMILIES:
            cpp = os.path.join(tmp, f"fields_{family}.cpp")
            obj = os.path.join(tmp, f"fields_{family}.o")
            exe = os.path.join(tmp, f"estimates_{family}")
            open(cpp, "w").write(patched(src, family))
            subprocess.run(FLAGS + ["-c", cpp, "-o", obj], check=True)
            subprocess.run(FLAGS + ["tools/hankel_filter/filter_family_estimates.cpp", obj, "build/libcsamt1d.a",
                                    "-o", exe], check=True)
            tables[family] = subprocess.run([exe], check=True, capture_output=True, text=True).stdout.splitlines()
    print("# The Hankel path with each J0/J1 filter family: largest scaled error against the references, largest")
    print("# estimate the path returns, and receivers whose error exceeds the estimate by more than 2e-9.")
    print("# The resistive cover (50 m) at 1 Hz and below: hankel_filter/reference.py itself moves by up to 5e-6")
    print("# there (tools/hankel_filter/README.md), so its rows are the reference's error in both families.")
    print("%-32s | %-46s | %-46s" % ("", "hankel filters a/b", "polar order-0/1 filters a/b"))
    print("%-24s %7s | %9s %9s %9s %9s %5s | %9s %9s %9s %9s %5s" %
          ("model", "f (Hz)", "E err", "H err", "E est", "H est", "above", "E err", "H err", "E est", "H est", "above"))
    total = {f: 0 for f in FAMILIES}
    for h, p in zip(tables["hankel"], tables["polar"]):
        hf, pf = h.split(), p.split()
        assert hf[:2] == pf[:2]
        total["hankel"] += int(float(hf[6]))
        total["polar"] += int(float(pf[6]))
        print("%-24s %7s | %9s %9s %9s %9s %5s | %9s %9s %9s %9s %5s" % tuple(hf[:2] + hf[2:] + pf[2:]))
    print("# receivers above the estimate: hankel %d, polar %d (of %d per family)" %
          (total["hankel"], total["polar"], 144 + 72))


if __name__ == "__main__":
    main()
