#!/usr/bin/env bash
# Instruction counts (valgrind --tool=callgrind) of one public-API evaluation
# at a base revision and at the working tree, side by side:
#   tools/cost/compare.sh BASE_REV > tools/cost/compare.out
# Builds the library of BASE_REV in a temporary worktree and of the working tree
# in build-cost/, links tools/cost/evaluate_cost.cpp against each.
set -euo pipefail
cd "$(dirname "$0")/../.."
base_rev=${1:?base revision}
tmp=$(mktemp -d)
trap 'git worktree remove --force "$tmp/base" >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
git worktree add -q "$tmp/base" "$base_rev"
for tree in "$tmp/base" "$PWD"; do
  out="$tree/build-cost"
  cmake -S "$tree" -B "$out" -DCSAMT_BUILD_TESTS=OFF -DCSAMT_BUILD_BENCH=OFF -DCSAMT_BUILD_PYTHON=OFF >/dev/null
  cmake --build "$out" -j"$(nproc)" --target csamt_core >/dev/null
  g++ -std=c++20 -O2 -I"$tree/include" tools/cost/evaluate_cost.cpp "$out/libcsamt1d.a" -pthread -o "$tmp/$(basename "$tree")_cost"
done
echo "earth f receivers | path base | instructions base | path now | instructions now | now/base"
for a in "0 1 1" "0 1 50" "0 10000 1" "0 10000 50" "1 1 1" "1 1 50" "1 10000 1"; do
  row="$a"
  counts=()
  for exe in "$tmp/base_cost" "$tmp/$(basename "$PWD")_cost"; do
    path=$("$exe" $a | cut -d' ' -f1)
    n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$exe" $a 2>&1 | awk '/Collected/ {print $4}')
    row="$row | $path | $n"
    counts+=("$n")
  done
  echo "$row | $(awk -v a="${counts[0]}" -v b="${counts[1]}" 'BEGIN {printf "%.3f", b / a}')"
done
