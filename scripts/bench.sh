#!/bin/sh
# Benchmarks: the routine benchmarks in bench/, then whole scripted runs with
# all defaults (individual age-dependent splines, and the regional curve) on
# generated data sets of growing size and, when ../shared/data is present, on
# ca667: wall time on one thread and on the default number of threads, and
# the peak memory. Prints figures; never fails a build.
#
#   scripts/bench.sh BUILD [BEFORE]
#
# BEFORE, when given, is an earlier program to measure beside this one: the
# path of its executable, or a git revision of this repository, which is then
# built in a temporary folder (Release, the program only).
build=${1:-build}
before=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
work=$(mktemp -d /tmp/sylvanex-bench.XXXXXX)
tree=""
cleanup() {
  [ -n "$tree" ] && git -C "$root" worktree remove --force "$tree" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

old=""
if [ -n "$before" ]; then
  if [ -x "$before" ] && [ ! -d "$before" ]; then
    old=$(cd "$(dirname "$before")" && pwd)/$(basename "$before")
  else
    tree="$work/before-tree"
    echo "== building $before for comparison"
    if git -C "$root" worktree add --detach "$tree" "$before" >/dev/null 2>&1 &&
      cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release -DSYLVANEX_BENCH=OFF >/dev/null 2>&1 &&
      cmake --build "$tree/build" -j "$(nproc 2>/dev/null || echo 2)" --target sylvanex >/dev/null 2>&1; then
      old="$tree/build/sylvanex"
    else
      echo "   (could not build $before: no comparison)"
    fi
  fi
fi

for b in "$build"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 2>/dev/null | grep -v '^-\|^Run on\|^CPU\|^  L\|^Load'
done

cores=$(nproc 2>/dev/null || echo 1)
timer=""
[ -x /usr/bin/time ] && timer="/usr/bin/time -v"

# One whole run: program, thread setting ("" for the default), list stem and
# curve answer. Prints "wall peakMB iterations(+retries)".
one_run() {
  program=$1 threads=$2 name=$3 curve=$4
  # list file, pause, format menu, index, power, radial, curve fit menu, then defaults
  { printf '%s.lst\n\n\n\n\n\n%s\n' "$name" "$curve"; yes '' | head -n 200000; } > "$work/answers"
  start=$(date +%s.%N)
  if [ -n "$threads" ]; then
    ( cd "$work" && env -u DISPLAY SYLVANEX_THREADS="$threads" $timer "$program" < answers > console.txt 2> time.txt )
  else
    ( cd "$work" && env -u DISPLAY -u SYLVANEX_THREADS $timer "$program" < answers > console.txt 2> time.txt )
  fi
  end=$(date +%s.%N)
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
  iters=$(grep -o 'change): *[0-9*]*' "$work/console.txt" | tail -n 1 | sed 's/.*: *//')
  retries=$(grep -c 'not monotonic decreasing' "$work/console.txt")
  peak=$(grep 'Maximum resident' "$work/time.txt" 2>/dev/null | awk '{printf "%.0f", $6/1024}')
  rm -f "$work"/*_*.txt "$work"/*.ps "$work"/fig1*
  echo "$wall ${peak:-?} ${iters:-?}(+$retries)"
}

echo
echo "== whole runs, all defaults (graphs on the null device; default threads: $cores)"
header() {
  printf '%-12s %-11s %9s %9s %8s %11s' "data set" "mode" "1 thr (s)" "dflt (s)" "peak MB" "iterations"
  [ -n "$old" ] && printf ' | %-6s %9s %9s %8s' "before" "1 thr (s)" "dflt (s)" "peak MB"
  echo
}
header
measure() {
  name=$1
  for mode in individual regional; do
    if [ "$mode" = regional ]; then curve="-2"; else curve=""; fi
    set -- $(one_run "$build/sylvanex" 1 "$name" "$curve")
    w1=$1
    set -- $(one_run "$build/sylvanex" "" "$name" "$curve")
    printf '%-12s %-11s %9s %9s %8s %11s' "$name" "$mode" "$w1" "$1" "$2" "$3"
    if [ -n "$old" ]; then
      set -- $(one_run "$old" 1 "$name" "$curve")
      o1=$1
      set -- $(one_run "$old" "" "$name" "$curve")
      printf ' | %-6s %9s %9s %8s' "" "$o1" "$1" "$2"
    fi
    echo
  done
}
run_set() {
  name=$1; shift
  "$build/sylvanex-synth" "$@" "$work/$name.rwl" || return
  echo "$name.rwl" > "$work/$name.lst"
  measure "$name"
}
run_set "s30x500" --series 30 --first-year 1500 --spread 300 --min-length 150 --max-length 200 --seed 1
run_set "s310x4655" --series 310 --first-year -2649 --spread 4000 --min-length 200 --max-length 655 --seed 2
run_set "s1000x3000" --series 1000 --first-year 0 --spread 2500 --min-length 200 --max-length 500 --seed 3
run_set "s3001x9001" --series 3001 --first-year -4000 --spread 8000 --min-length 300 --max-length 1001 --seed 4
if [ -f "$root/../shared/data/ca667.rwl" ]; then
  ln -s "$root/../shared/data/ca667.rwl" "$work/ca667.rwl"
  echo "ca667.rwl" > "$work/ca667.lst"
  measure ca667
fi
echo "(iterations: of the final run; in brackets the retries with an added constant)"
