#!/bin/sh
# Benchmarks: the routine benchmarks in bench/, then whole scripted runs with
# all defaults (individual age-dependent splines, and the regional curve) on
# generated data sets of growing size. Prints figures; never fails a build.
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
work=$(mktemp -d /tmp/sylvanex-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

for b in "$build"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 2>/dev/null | grep -v '^-\|^Run on\|^CPU\|^  L\|^Load'
done

timer=""
[ -x /usr/bin/time ] && timer="/usr/bin/time -v"
echo
echo "== whole runs, all defaults (graphs on the null device)"
printf '%-26s %-12s %10s %11s %14s\n' "data set" "mode" "wall (s)" "iterations" "peak MB"
run_set() {
  name=$1; shift
  "$build/sylvanex-synth" "$@" "$work/$name.rwl" || return
  echo "$name.rwl" > "$work/$name.lst"
  for mode in individual regional; do
    if [ "$mode" = regional ]; then curve="-2"; else curve=""; fi
    # list file, pause, format menu, index, power, radial, curve fit menu, then defaults
    { printf '%s.lst\n\n\n\n\n\n%s\n' "$name" "$curve"; yes '' | head -n 200000; } > "$work/answers"
    start=$(date +%s.%N)
    ( cd "$work" && env -u DISPLAY $timer "$build/sylvanex" < answers > console.txt 2> time.txt )
    end=$(date +%s.%N)
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    iters=$(grep -o 'change): *[0-9*]*' "$work/console.txt" | tail -n 1 | sed 's/.*: *//')
    retries=$(grep -c 'not monotonic decreasing' "$work/console.txt")
    peak=$(grep 'Maximum resident' "$work/time.txt" | awk '{printf "%.0f", $6/1024}')
    printf '%-26s %-12s %10.2f %11s %14s\n' "$name" "$mode" "$wall" "${iters:-?} (+$retries)" "${peak:-?}"
    rm -f "$work"/*_*.txt "$work"/*.ps "$work"/fig1*
  done
}
run_set "s30x500" --series 30 --first-year 1500 --spread 300 --min-length 150 --max-length 200 --seed 1
run_set "s310x4655" --series 310 --first-year -2649 --spread 4000 --min-length 200 --max-length 655 --seed 2
run_set "s1000x3000" --series 1000 --first-year 0 --spread 2500 --min-length 200 --max-length 500 --seed 3
run_set "s3001x9001" --series 3001 --first-year -4000 --spread 8000 --min-length 300 --max-length 1001 --seed 4
echo "(iterations: of the final run; in brackets the retries with an added constant)"
