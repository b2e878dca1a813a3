#!/usr/bin/env bash
# Scaling of csamt1d-survey over MPI ranks and threads on this machine.
#
# Makes a batch of MODELS layered earths (1 to 5 layers, resistivities 1 to
# 1000 ohm m, some anisotropic; the same batch on every run, from a fixed
# seed), and runs it at 4 receivers (one of them near the x axis, integrated in
# the turned frame at about twice the cost) and 3 frequencies:
#   - in one process with 1 thread (the reference time t1),
#   - under mpirun with 1, 2 and 4 ranks x 1, 2 and 4 threads per rank.
# Every table must be byte-identical to the reference.  Reports the wall time
# of each run, the launch time of an empty job of as many ranks (mpirun
# starting and ending the processes, measured with --help), and the speedup
# and parallel efficiency t1 / (P t(P)) for P = ranks x threads, both from the
# wall time and from the wall time less the launch time.  Each run is timed
# twice and the shorter time kept (the machine may be shared).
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
      --freqs 1000,10,0.1)
tasks=$((models * 4 * 3))

now() { date +%s.%N; }
best_of_two() {  # prints the shorter wall time of two runs of "$@"
  local best=""
  for _ in 1 2; do
    local t0 t1
    t0=$(now)
    "$@" >/dev/null 2>&1 || true
    t1=$(now)
    best=$(awk -v a="$best" -v b="$(awk -v x="$t0" -v y="$t1" 'BEGIN{print y-x}')" \
      'BEGIN{ if (a == "" || b < a) print b; else print a }')
  done
  echo "$best"
}

t1=$(best_of_two "$exe" "${args[@]}" --threads 1 --csv "$work/ref.csv")
echo "batch: $models models x 4 receivers x 3 frequencies = $tasks evaluations"
echo "one process, 1 thread: ${t1} s ($(awk -v t="$t1" -v n="$tasks" 'BEGIN{printf "%.1f", 1000*t/n}') ms per evaluation)"
echo
printf "| ranks | threads | P | wall s | launch s | speedup | efficiency | efficiency less launch |\n"
printf "|---:|---:|---:|---:|---:|---:|---:|---:|\n"
for ranks in 1 2 4; do
  launch=$(best_of_two mpirun --oversubscribe --bind-to none -np "$ranks" "$exe" --help)
  for threads in 1 2 4; do
    out="$work/mpi-$ranks-$threads.csv"
    t=$(best_of_two mpirun --oversubscribe --bind-to none -np "$ranks" "$exe" "${args[@]}" \
      --threads "$threads" --csv "$out")
    cmp -s "$out" "$work/ref.csv" || { echo "ranks $ranks threads $threads: table differs" >&2; exit 1; }
    awk -v r="$ranks" -v th="$threads" -v t="$t" -v l="$launch" -v t1="$t1" 'BEGIN {
      p = r * th;
      printf "| %d | %d | %d | %.2f | %.2f | %.2f | %.2f | %.2f |\n", r, th, p, t, l, t1 / t, t1 / (p * t),
             t1 / (p * (t - l));
    }'
  done
done
echo
echo "all tables byte-identical to the one-process run"
