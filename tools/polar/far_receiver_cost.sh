#!/usr/bin/env bash
# One far receiver on the polar path at a base revision and at the working
# tree, side by side in one run: wall seconds of the call (best of three,
# alternating between the two builds) and, with CALLGRIND=1, the instruction
# counts (valgrind --tool=callgrind) of the whole program.
#   tools/polar/far_receiver_cost.sh BASE_REV > tools/polar/far_receiver_cost.out
# Builds the library of BASE_REV in a temporary worktree and of the working
# tree in build-cost/ (-j4), links tools/polar/far_receiver_cost.cpp against each.
set -euo pipefail
cd "$(dirname "$0")/../.."
base_rev=${1:?base revision}
tmp=$(mktemp -d)
trap 'git worktree remove --force "$tmp/base" >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
git worktree add -q "$tmp/base" "$base_rev"
for tree in "$tmp/base" "$PWD"; do
  out="$tree/build-cost"
  cmake -S "$tree" -B "$out" -DCSAMT_BUILD_TESTS=OFF -DCSAMT_BUILD_BENCH=OFF -DCSAMT_BUILD_PYTHON=OFF >/dev/null
  cmake --build "$out" -j4 --target csamt_core >/dev/null
  g++ -std=c++20 -O2 -I"$PWD" -I"$PWD/src" -I"$tree/include" tools/polar/far_receiver_cost.cpp "$out/libcsamt1d.a" -pthread \
    -o "$tmp/$(basename "$tree")_cost"
done
now="$tmp/$(basename "$PWD")_cost"
echo "base $(git rev-parse --short "$base_rev"), now $(git rev-parse --short HEAD) + working tree"
echo "earth f (Hz) x y (m) | M N | seconds base | seconds now | now/base | Ex base | Ex now"
for a in "0 1000 50000 0" "0 10000 50000 0" "0 10000 20000 30000" "1 1000 50000 0" "2 10000 50000 0" "0 1 1000 500"; do
  best_b=1e300; best_n=1e300
  for k in 1 2 3; do
    rb=$("$tmp/base_cost" $a); rn=$("$now" $a)
    sb=$(echo "$rb" | awk '{print $6}'); sn=$(echo "$rn" | awk '{print $6}')
    best_b=$(awk -v a="$best_b" -v b="$sb" 'BEGIN {print (b < a) ? b : a}')
    best_n=$(awk -v a="$best_n" -v b="$sn" 'BEGIN {print (b < a) ? b : a}')
  done
  mn=$(echo "$rn" | awk '{print $2, $4}')
  echo "$a | $mn | $best_b | $best_n | $(awk -v a="$best_b" -v b="$best_n" 'BEGIN {printf "%.3f", b / a}') | $(echo "$rb" | awk '{print $8, $9}') | $(echo "$rn" | awk '{print $8, $9}')"
done
if [ "${CALLGRIND:-0}" = 1 ]; then
  echo
  echo "instructions (callgrind, whole program) | base | now | now/base"
  for a in "0 10000 50000 0" "0 1 1000 500"; do
    counts=()
    for exe in "$tmp/base_cost" "$now"; do
      counts+=("$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$exe" $a 2>&1 | awk '/Collected/ {print $4}')")
    done
    echo "$a | ${counts[0]} | ${counts[1]} | $(awk -v a="${counts[0]}" -v b="${counts[1]}" 'BEGIN {printf "%.3f", b / a}')"
  done
fi
