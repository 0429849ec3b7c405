#!/bin/sh
# Benchmarks: the routine benchmarks in bench/, then whole scripted runs with
# all defaults (individual age-dependent splines; the regional curve too on
# the smaller generated sets) on generated data sets and, when
# ../shared/data is present, on ca667, each on one and on two threads: wall
# time, processor time (user + system) and peak memory. Then the growth of
# the time of a dense regional network (series of 400 to 800 rings whose
# first years lie within 200 years) from 300 to 1000 to 3001 series, and
# ca667 against dplR's signal-free standardization (ssf) when R and dplR are
# installed. Prints figures; never fails a build.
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

timer=""
[ -x /usr/bin/time ] && timer="/usr/bin/time -f %e:%U:%S:%M"

# One whole run: program, number of threads, list stem and curve answer.
# Prints "wall cpu peakMB iterations(+retries)".
one_run() {
  program=$1 threads=$2 name=$3 curve=$4
  # list file, pause, format menu, index, power, radial, curve fit menu, then defaults
  { printf '%s.lst\n\n\n\n\n\n%s\n' "$name" "$curve"; yes '' | head -n 200000; } > "$work/answers"
  start=$(date +%s.%N)
  ( cd "$work" && env -u DISPLAY SYLVANEX_THREADS="$threads" $timer "$program" < answers > console.txt 2> time.txt )
  end=$(date +%s.%N)
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
  # The last line of time.txt is /usr/bin/time's "wall:user:system:peak kB".
  cpu=$(tail -n 1 "$work/time.txt" | awk -F: 'NF == 4 { printf "%.2f", $2 + $3 }')
  peak=$(tail -n 1 "$work/time.txt" | awk -F: 'NF == 4 { printf "%.0f", $4 / 1024 }')
  iters=$(grep -o 'change): *[0-9*]*' "$work/console.txt" | tail -n 1 | sed 's/.*: *//')
  retries=$(grep -c 'not monotonic decreasing' "$work/console.txt")
  rm -f "$work"/*_*.txt "$work"/*.ps "$work"/*.pdf "$work"/*.png
  echo "$wall ${cpu:-?} ${peak:-?} ${iters:-?}(+$retries)"
}

echo
echo "== whole runs, all defaults (graphs on the null device, the summary figure written)"
echo "   wall and processor (user + system) seconds and peak memory, on 1 and on 2 threads"
header() {
  printf '%-12s %-10s %7s %7s %7s %7s %7s %7s %10s' "data set" "mode" "wall 1" "cpu 1" \
    "wall 2" "cpu 2" "MB 1" "MB 2" "iterations"
  [ -n "$old" ] && printf ' | %-6s %7s %7s %7s %7s' "before" "wall 1" "wall 2" "MB 1" "MB 2"
  echo
}
header
# measure NAME MODE: one row, and the wall time on 2 threads in $last_wall2.
last_wall2=""
measure() {
  name=$1 mode=$2
  if [ "$mode" = regional ]; then curve="-2"; else curve=""; fi
  set -- $(one_run "$build/sylvanex" 1 "$name" "$curve")
  w1=$1 c1=$2 m1=$3
  set -- $(one_run "$build/sylvanex" 2 "$name" "$curve")
  printf '%-12s %-10s %7s %7s %7s %7s %7s %7s %10s' "$name" "$mode" "$w1" "$c1" "$1" "$2" "$m1" \
    "$3" "$4"
  last_wall2=$1
  if [ -n "$old" ]; then
    set -- $(one_run "$old" 1 "$name" "$curve")
    o1=$1 om1=$3
    set -- $(one_run "$old" 2 "$name" "$curve")
    printf ' | %-6s %7s %7s %7s %7s' "" "$o1" "$1" "$om1" "$3"
  fi
  echo
}
make_set() {
  name=$1; shift
  "$build/sylvanex-synth" "$@" "$work/$name.rwl" || return 1
  echo "$name.rwl" > "$work/$name.lst"
}
for set in "s30x500 --series 30 --first-year 1500 --spread 300 --min-length 150 --max-length 200 --seed 1" \
  "s310x4655 --series 310 --first-year -2649 --spread 4000 --min-length 200 --max-length 655 --seed 2" \
  "s1000x3000 --series 1000 --first-year 0 --spread 2500 --min-length 200 --max-length 500 --seed 3"; do
  # shellcheck disable=SC2086
  make_set $set || continue
  name=${set%% *}
  measure "$name" individual
  measure "$name" regional
done
# The largest data set admitted: 3001 series over 9001 years.
if make_set s3001x9001 --series 3001 --first-year -4000 --spread 8000 --min-length 300 \
  --max-length 1001 --seed 4; then
  measure s3001x9001 individual
fi
# Dense regional networks: every series overlaps most of the others.
growth=""
for n in 300 1000 3001; do
  make_set "dense$n" --series "$n" --first-year 1000 --spread 200 --min-length 400 \
    --max-length 800 --seed 7 || continue
  measure "dense$n" individual
  growth="$growth $n:$last_wall2"
done
ca667_wall2=""
if [ -f "$root/../shared/data/ca667.rwl" ]; then
  ln -s "$root/../shared/data/ca667.rwl" "$work/ca667.rwl"
  echo "ca667.rwl" > "$work/ca667.lst"
  measure ca667 individual
  ca667_wall2=$last_wall2
  measure ca667 regional
fi
echo "(iterations: of the final run; in brackets the retries with an added constant)"

if [ -n "$growth" ]; then
  echo
  echo "== growth of the dense network's time (2 threads) with the number of series"
  echo "$growth" | tr ' ' '\n' | awk -F: 'NF == 2 {
    if (n0 == "") { n0 = $1; t0 = $2 }
    printf "   %5d series %7.2f s   series x%5.1f  time x%5.1f\n", $1, $2, $1 / n0, ($2 > 0 && t0 > 0) ? $2 / t0 : 0
  }'
fi

# ca667 against dplR's ssf (its defaults: a spline of two thirds of each
# series' length), in the same run of the benchmarks.
if [ -n "$ca667_wall2" ] && command -v Rscript >/dev/null 2>&1 &&
  Rscript -e 'suppressMessages(library(dplR))' >/dev/null 2>&1; then
  echo
  echo "== ca667: this program's whole default run against dplR's ssf"
  # dplR's reader and ssf print as they go: the time comes on a line of its own.
  ssf=$(cd "$work" && Rscript -e 'suppressMessages(library(dplR));
    x <- suppressWarnings(read.rwl("ca667.rwl", verbose = FALSE));
    t <- replicate(3, system.time(invisible(capture.output(ssf(x))))[["elapsed"]]);
    cat("\nSSF", median(t), "\n")' 2>/dev/null | awk '$1 == "SSF" { print $2 }')
  if [ -n "$ssf" ]; then
    awk -v s="$ssf" -v p="$ca667_wall2" 'BEGIN {
      printf "   dplR ssf %.2f s (median of 3); sylvanex on 2 threads %.2f s; ratio %.3f\n", s, p, (s > 0) ? p / s : 0 }'
  else
    echo "   (dplR's ssf did not run)"
  fi
fi
