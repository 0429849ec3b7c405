#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang and runs each of them for a
# bounded time.
#
#   scripts/fuzz.sh [SECONDS] [--merge]
#
# SECONDS: fuzzing time per target (default 20). Each target starts from its
# corpus in the repository, fuzz/corpus/<target>/; the inputs it finds go to a
# work folder in the build directory, so a run leaves the repository as it was.
# The Tucson targets also take the collections of ../shared/data as seeds when
# that folder is present.
#
# --merge: after the runs, add to fuzz/corpus/<target>/ the inputs that reached
# code the corpus did not reach yet (libFuzzer -merge=1, counting edges only,
# not how often they ran, which keeps the corpus to a few hundred files). The
# shared collections are then not used as seeds and the work folders start
# empty, so nothing of those files can enter the repository.
#
# Exit status: 0 when every target ran its time without a finding; 1 when a
# target crashed, hung, ran out of memory or failed a sanitizer check (the
# input is kept under <build>/fuzz-artifacts/<target>/); 2 when the targets
# could not be built. FUZZ_BUILD names the build directory (default build-fuzz).
set -eu
cd "$(dirname "$0")/.."

seconds=20
merge=0
for arg in "$@"; do
  case $arg in
    --merge) merge=1 ;;
    '' | *[!0-9]*)
      echo "usage: $0 [SECONDS] [--merge]" >&2
      exit 2
      ;;
    *) seconds=$arg ;;
  esac
done
build=${FUZZ_BUILD:-build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
targets="tucson_mr tucson_ir datar loaddat pithy editfmt formats"
shared=../shared/data
max_len=8192
timeout=10

# Bootstrap: the main build's packages, then clang and its fuzzer runtime.
./scripts/bootstrap.sh || exit 2
fuzzer_links() {
  command -v clang++ >/dev/null 2>&1 || return 1
  probe=$(mktemp -d)
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' \
    >"$probe/probe.cpp"
  ok=0
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
    >/dev/null 2>&1 || ok=1
  rm -rf "$probe"
  return $ok
}
if ! fuzzer_links; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "fuzz: clang with libFuzzer is missing (install clang and libclang-rt-14-dev" \
      "with apt-get, as root)" >&2
    exit 2
  fi
  echo "fuzz: installing clang libclang-rt-14-dev"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev
  fuzzer_links || { echo "fuzz: clang still cannot link a fuzz target" >&2; exit 2; }
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DSYLVANEX_FUZZ=ON -DSYLVANEX_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 2
fi
cmake --build "$build" --target fuzz -j "$jobs" || exit 2

failed=""
for target in $targets; do
  binary=$build/fuzz/fuzz_$target
  work=$build/fuzz-work/$target
  artifacts=$build/fuzz-artifacts/$target
  log=$build/fuzz-logs/$target.log
  [ "$merge" -eq 1 ] && rm -rf "$work"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  seeds="fuzz/corpus/$target"
  case $target in
    tucson_mr | tucson_ir)
      if [ "$merge" -eq 0 ] && [ -d "$shared" ]; then seeds="$seeds $shared"; fi
      ;;
  esac
  options="-max_len=$max_len -timeout=$timeout -rss_limit_mb=2048"
  [ -f "fuzz/dict/$target.dict" ] && options="$options -dict=fuzz/dict/$target.dict"

  # shellcheck disable=SC2086 # the option and seed lists are meant to split
  if "$binary" $options -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" $seeds >"$log" 2>&1; then
    summary=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 | sed 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*//')
    echo "fuzz: $target ok: $summary"
  else
    echo "fuzz: $target FAILED; the report (from $log):" >&2
    grep -E 'ERROR|SUMMARY|Test unit written|check failed|runtime error' "$log" | head -20 >&2
    failed="$failed $target"
    continue
  fi

  if [ "$merge" -eq 1 ]; then
    # shellcheck disable=SC2086
    "$binary" $options -merge=1 -use_counters=0 "fuzz/corpus/$target" "$work" \
      >"$log.merge" 2>&1 || {
      echo "fuzz: merging the corpus of $target failed (see $log.merge)" >&2
      failed="$failed $target"
      continue
    }
    echo "fuzz: $target corpus: $(find "fuzz/corpus/$target" -type f | wc -l) files"
  fi
done

if [ -n "$failed" ]; then
  echo "fuzz: findings in:$failed" >&2
  exit 1
fi
echo "fuzz: every target ran ${seconds}s without a finding"
