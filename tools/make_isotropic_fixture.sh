#!/bin/sh
# Writes tests/fixtures/isotropic_reference.txt: reference fields of
# tools/reference_isotropic.py for the API's tests (tests/api), tools/accuracy_table.cpp
# and tools/polar/reference_check.  Line format: model-name x y freq, then the ten fields
# (re im) in the order x_ex x_ey x_hx x_hy x_hz y_ex ... y_hz.
cd "$(dirname "$0")/.." || exit 1
out=tests/fixtures/isotropic_reference.txt
tmp=$(mktemp -d)
run() {
  name=$1; model=$2
  /usr/bin/python3 tools/reference_isotropic.py --model "$model" \
    --at=1000,1000 --at=10,1 --at=30,10 --at=8000,300 --at=5000,0 --at=0,2000 --at=20000,5000 --at=-4000,6000 \
    --freq 0.0001 --freq 0.1 --freq 10 --freq 1000 --freq 3000 --freq 10000 | sed "s/^/$name /" > "$tmp/$name"
}
run three_layer "0.01,500;0.1,300;0.002" &
run resistive_cover "0.0001,200;1" &
run half_space "0.01" &
wait
cat "$tmp/three_layer" "$tmp/resistive_cover" "$tmp/half_space" > "$out"
rm -r "$tmp"
