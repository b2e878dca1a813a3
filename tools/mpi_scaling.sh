#!/usr/bin/env bash
# Scaling of csamt1d-survey over MPI ranks and threads on this machine.
#
# Makes a batch of MODELS layered earths (1 to 5 layers, resistivities 1 to
# 1000 ohm m, some anisotropic; the same batch on every run, from a fixed
# seed), and runs it with the grid integration at 4 receivers (one of them
# near the x axis, integrated in the turned frame at about twice the cost) and
# 3 frequencies:
#   - in one process with 1 thread (the reference time t1), and with 2 and 4,
#   - under mpirun with 1, 2 and 4 ranks x 1, 2 and 4 threads per rank.
# Every table must be byte-identical to the reference.  Reports the wall time
# of each run, the launch time of an empty job of as many ranks (mpirun
# starting and ending the processes, measured with --help), the speedup and
# parallel efficiency t1 / (P t(P)) for P = ranks x threads, both from the
# wall time and from the wall time less the launch time, and the processor
# time per evaluation of all processes together (which stays flat when the
# distribution adds no work: a falling efficiency with a flat processor time
# is time lost waiting, for the tail of the job or for cores other work holds).
# Each run is timed twice and the shorter kept (the machine may be shared).
#
# Usage: tools/mpi_scaling.sh [BUILD_DIR] [MODELS]   (defaults: build 50)
set -euo pipefail
build=${1:-build}
models=${2:-50}
exe=$(cd "$build" && pwd)/csamt1d-survey
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

awk -v n="$models" 'BEGIN {
  srand(17);
  for (m = 1; m <= n; ++m) {
    layers = 1 + int(rand() * 5);
    printf "model earth-%03d\n%d\n", m, layers;
    for (l = 1; l <= layers; ++l) {
      sigma = 10 ^ (-3 * rand());             # 1 to 1000 ohm m
      lamda = rand() < 0.3 ? 1 + rand() : 1;  # a third anisotropic
      if (l < layers) printf "%.6g %.4g %.5g\n", sigma, lamda, 50 + 950 * rand();
      else printf "%.6g %.4g\n", sigma, lamda;
    }
  }
}' > "$work/batch.txt"

args=(--model-batch "$work/batch.txt" --at 1000,1000 --at 2000,500 --at 600,1800 --at 3000,50
      --freqs 1000,10,0.1 --integration grid)
tasks=$((models * 4 * 3))

# Runs "$@" twice and prints "wall cpu" of the run with the shorter wall time:
# seconds of wall-clock time and of processor time (user + system) of the
# process and all its children (mpirun's ranks included).
best_of_two() {
  local best=""
  for _ in 1 2; do
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1 || true
    local line
    line=$(tail -n 1 "$work/time" | awk '{ printf "%s %.2f", $1, $2 + $3 }')
    best=$(awk -v a="$best" -v b="$line" 'BEGIN {
      split(a, x, " "); split(b, y, " ");
      if (a == "" || y[1] < x[1]) print b; else print a }')
  done
  echo "$best"
}

read -r t1 c1 < <(best_of_two "$exe" "${args[@]}" --threads 1 --csv "$work/ref.csv")
per_eval() { awk -v c="$1" -v n="$tasks" 'BEGIN { printf "%.1f", 1000 * c / n }'; }
echo "batch: $models models x 4 receivers x 3 frequencies = $tasks evaluations"
echo "one process, 1 thread: ${t1} s wall, $(per_eval "$c1") ms of processor time per evaluation"
echo
printf "| ranks | threads | P | wall s | launch s | speedup | efficiency | efficiency less launch | CPU ms per evaluation |\n"
printf "|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n"
# The same batch in one process without mpirun, for comparison.
for threads in 2 4; do
  read -r t c < <(best_of_two "$exe" "${args[@]}" --threads "$threads" --csv "$work/one-$threads.csv")
  cmp -s "$work/one-$threads.csv" "$work/ref.csv" || { echo "threads $threads: table differs" >&2; exit 1; }
  awk -v th="$threads" -v t="$t" -v t1="$t1" -v c="$c" -v n="$tasks" 'BEGIN {
    printf "| one process | %d | %d | %.2f | - | %.2f | %.2f | - | %.1f |\n", th, th, t, t1 / t, t1 / (th * t),
           1000 * c / n;
  }'
done
for ranks in 1 2 4; do
  read -r launch _ < <(best_of_two mpirun --oversubscribe --bind-to none -np "$ranks" "$exe" --help)
  for threads in 1 2 4; do
    out="$work/mpi-$ranks-$threads.csv"
    read -r t c < <(best_of_two mpirun --oversubscribe --bind-to none -np "$ranks" "$exe" "${args[@]}" \
      --threads "$threads" --csv "$out")
    cmp -s "$out" "$work/ref.csv" || { echo "ranks $ranks threads $threads: table differs" >&2; exit 1; }
    awk -v r="$ranks" -v th="$threads" -v t="$t" -v l="$launch" -v t1="$t1" -v c="$c" -v n="$tasks" 'BEGIN {
      p = r * th;
      printf "| %d | %d | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f |\n", r, th, p, t, l, t1 / t, t1 / (p * t),
             t1 / (p * (t - l)), 1000 * c / n;
    }'
  done
done
echo
echo "all tables byte-identical to the one-process run"
