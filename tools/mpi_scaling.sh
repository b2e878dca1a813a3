#!/usr/bin/env bash
# Scaling of csamt1d-survey over MPI ranks and threads on this machine.
#
# Makes a batch of MODELS layered earths (1 to 5 layers, resistivities 1 to
# 1000 ohm m, some anisotropic unless --isotropic; the same batch on every run,
# from a fixed seed), and runs it (by default) with the grid integration at 4
# receivers (one of them near the x axis, integrated in the turned frame at
# about twice the cost) and 3 frequencies:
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
# Usage: tools/mpi_scaling.sh [OPTIONS] [BUILD_DIR] [MODELS]   (defaults: build 50)
#   --isotropic         every layer isotropic (the same draws otherwise, the
#                       anisotropy coefficient set to 1)
#   --receivers N       N receivers (default 4): the four above, then more at
#                       fixed offsets 300 m to 5 km and spread azimuths
#   --freqs N           N frequencies spaced evenly in log from 1000 to 0.1 Hz
#                       (default 3: 1000, 10, 0.1)
#   --integration NAME  the survey's integration (default grid; auto takes the
#                       Hankel path on isotropic earths)
# The batch of the scaling table in docs/performance.md, 200 models x 20 receivers x 10
# frequencies with the Hankel path:
#   tools/mpi_scaling.sh --isotropic --receivers 20 --freqs 10 --integration auto build 200
set -euo pipefail
isotropic=0
receivers=4
nfreqs=3
integration=grid
positional=()
while (($#)); do
  case $1 in
    --isotropic) isotropic=1; shift ;;
    --receivers) receivers=$2; shift 2 ;;
    --freqs) nfreqs=$2; shift 2 ;;
    --integration) integration=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) positional+=("$1"); shift ;;
  esac
done
for v in "$receivers" "$nfreqs"; do
  [[ $v =~ ^[1-9][0-9]*$ ]] || { echo "receivers and freqs take a positive whole number, not '$v'" >&2; exit 2; }
done
build=${positional[0]:-build}
models=${positional[1]:-50}
exe=$(cd "$build" && pwd)/csamt1d-survey
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

awk -v n="$models" -v iso="$isotropic" 'BEGIN {
  srand(17);
  for (m = 1; m <= n; ++m) {
    layers = 1 + int(rand() * 5);
    printf "model earth-%03d\n%d\n", m, layers;
    for (l = 1; l <= layers; ++l) {
      sigma = 10 ^ (-3 * rand());             # 1 to 1000 ohm m
      lamda = rand() < 0.3 ? 1 + rand() : 1;  # a third anisotropic
      if (iso) lamda = 1;                     # still drawn: the same earths otherwise
      if (l < layers) printf "%.6g %.4g %.5g\n", sigma, lamda, 50 + 950 * rand();
      else printf "%.6g %.4g\n", sigma, lamda;
    }
  }
}' > "$work/batch.txt"

# Receivers: the four fixed ones, then (golden-angle azimuths, offsets growing
# from 300 m to 5 km) as many more as asked.
mapfile -t ats < <(awk -v n="$receivers" 'BEGIN {
  split("1000,1000 2000,500 600,1800 3000,50", fixed, " ");
  for (i = 1; i <= n; ++i) {
    if (i <= 4) { print fixed[i]; continue; }
    k = i - 5; m = n - 4;
    r = 300 + (m > 1 ? 4700 * k / (m - 1) : 0);
    a = k * 2.399963229728653;  # golden angle, radians
    printf "%.1f,%.1f\n", r * cos(a), r * sin(a);
  }
}')
freqs=$(awk -v n="$nfreqs" 'BEGIN {
  for (i = 0; i < n; ++i) {
    e = n > 1 ? 3 - 4 * i / (n - 1) : 3;
    printf "%s%.6g", (i ? "," : ""), 10 ^ e;
  }
}')
args=(--model-batch "$work/batch.txt")
for at in "${ats[@]}"; do args+=(--at "$at"); done
args+=(--freqs "$freqs" --integration "$integration")
tasks=$((models * receivers * nfreqs))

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
per_eval() { awk -v c="$1" -v n="$tasks" 'BEGIN { printf "%.3g", 1000 * c / n }'; }
kind=$([[ $isotropic == 1 ]] && echo "isotropic" || echo "a third anisotropic")
echo "batch: $models models ($kind) x $receivers receivers x $nfreqs frequencies = $tasks evaluations, --integration $integration"
echo "one process, 1 thread: ${t1} s wall, $(per_eval "$c1") ms of processor time per evaluation"
echo
printf "| ranks | threads | P | wall s | launch s | speedup | efficiency | efficiency less launch | CPU ms per evaluation |\n"
printf "|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n"
# The same batch in one process without mpirun, for comparison.
for threads in 2 4; do
  read -r t c < <(best_of_two "$exe" "${args[@]}" --threads "$threads" --csv "$work/one-$threads.csv")
  cmp -s "$work/one-$threads.csv" "$work/ref.csv" || { echo "threads $threads: table differs" >&2; exit 1; }
  awk -v th="$threads" -v t="$t" -v t1="$t1" -v c="$c" -v n="$tasks" 'BEGIN {
    printf "| one process | %d | %d | %.2f | - | %.2f | %.2f | - | %.3g |\n", th, th, t, t1 / t, t1 / (th * t),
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
      less = t - l > 0.01 ? sprintf("%.2f", t1 / (p * (t - l))) : "-";  # no time left beyond the launch
      printf "| %d | %d | %d | %.2f | %.2f | %.2f | %.2f | %s | %.3g |\n", r, th, p, t, l, t1 / t, t1 / (p * t),
             less, 1000 * c / n;
    }'
  done
done
echo
echo "all tables byte-identical to the one-process run"
