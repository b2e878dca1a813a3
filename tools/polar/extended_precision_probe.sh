#!/bin/sh
# The kernel chain of the polar path in long double (64-bit mantissa on
# x86-64): a copy of src/ with extended_precision_probe.patch applied (complex
# values, wavenumber pairs, the complex division, the surface solve, the
# kernels, the static kernel of the top layer and its image sum, the harmonic
# tables and sums, and the filter sums all in long double; filter weights and
# Bessel values stay double), then direction_scatter.cpp built against it.  It
# measures how much of the resistive covers' scatter of E with the directions M
# is rounding of the double chain: what remains at long double is not.
# Run from the repository root (the earths whose name holds the argument, by
# default the 1e-6 S/m lamda 10 cover: some 10 minutes on 4 threads):
#   sh tools/polar/extended_precision_probe.sh > tools/polar/extended_precision_probe.out
set -eu
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/src" "$root/include" "$work/"
mkdir -p "$work/tools/polar"
cp "$root/tools/polar/"*.hpp "$root/tools/polar/direction_scatter.cpp" "$work/tools/polar/"
(cd "$work" && patch -s -p1 < "$root/tools/polar/extended_precision_probe.patch")
mkdir "$work/obj"
for f in "$work"/src/common/*.cpp "$work"/src/linalg/*.cpp "$work"/src/earth/*.cpp "$work"/src/synthesis/kernels.cpp "$work"/src/synthesis/filters.cpp \
         "$work"/src/transform/*.cpp "$work"/src/hankel/*.cpp "$work"/src/polar/*.cpp; do
  [ -f "$f" ] || continue
  g++ -std=c++20 -O2 -ffp-contract=off -I"$work/src" -I"$work/include" -I"$work" -c "$f" \
    -o "$work/obj/$(echo "$f" | tr / _).o"
done
g++ -std=c++20 -O2 -I"$work" -I"$work/src" -I"$work/include" "$work/tools/polar/direction_scatter.cpp" "$work"/obj/*.o \
  -pthread -o "$work/direction_scatter"
"$work/direction_scatter" "${1:-1e-6 S/m lamda 10}"
