#!/bin/sh
# Sends SIGINT to an R session running sx_standardize on the largest
# admitted data set, DELAY seconds into the run, and prints how long the
# session took to return from the run (the R package must be installed
# where R_LIBS points, e.g. build/r-library after make test).
#   bench/r-interrupt.sh [delay in seconds ...]
here=$(cd "$(dirname "$0")" && pwd)
for delay in ${@:-5 20 45}; do
  out=$(mktemp)
  Rscript "$here/r-interrupt.R" >"$out" 2>&1 &
  pid=$!
  until grep -q '^ready' "$out" 2>/dev/null; do sleep 0.2; done
  sleep "$delay"
  sent=$(date +%s.%N)
  kill -INT "$pid"
  wait "$pid"
  printf 'SIGINT %ss into the run: ' "$delay"
  awk -v sent="$sent" '/^(interrupted|finished)/ { printf "%s %.3f s after the signal\n", $1, $2 - sent }' "$out"
  rm -f "$out"
done
