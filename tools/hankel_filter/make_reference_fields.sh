#!/bin/sh
# Writes tools/hankel_filter/reference_fields.txt: fields of the independent
# isotropic reference (tools/reference_isotropic.py, refine 4) on the earths,
# receivers (0.5 m .. 50 km) and frequencies (1e-4 Hz .. 10 kHz) of the Hankel
# path's accuracy table (tools/hankel_filter/reference_table.cpp).  Line
# format: model-name x y freq, then the ten fields (re im) in the order
# x_ex x_ey x_hx x_hy x_hz y_ex ... y_hz.  About 8 minutes on 4 cores.
cd "$(dirname "$0")/../.." || exit 1
out=tools/hankel_filter/reference_fields.txt
tmp=$(mktemp -d)
run() {
  name=$1; model=$2
  /usr/bin/python3 tools/reference_isotropic.py --refine 4 --model "$model" \
    --at=0.4,0.3 --at=3,1 --at=30,10 --at=300,-100 --at=1000,1000 --at=4000,3000 --at=8000,1000 --at=0,12000 \
    --at=15000,5000 --at=20000,0 --at=-21000,21000 --at=40000,30000 \
    --freq 0.0001 --freq 1 --freq 100 --freq 1000 --freq 3000 --freq 10000 | sed "s/^/$name /" > "$tmp/$name"
}
run three_layer "0.01,500;0.1,300;0.002" &
run resistive_cover "0.0001,50;1" &
run conductive_cover "0.5,20;0.001" &
run half_space "0.01" &
wait
cat "$tmp/three_layer" "$tmp/resistive_cover" "$tmp/conductive_cover" "$tmp/half_space" > "$out"
rm -r "$tmp"
