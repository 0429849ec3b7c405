#!/bin/sh
# The R package's tests (make test, after the C++ suite): installs the
# package from r/ into a library under the build folder, compiling the
# engine library's sources there, and runs its testthat tests against the
# console program of the same build. Skips, saying so, where R is missing.
set -e
build=${1:-build}
jobs=${2:-2}
if ! command -v Rscript >/dev/null 2>&1 || ! command -v R >/dev/null 2>&1; then
  echo "r-test: R is not installed; the R package's tests are skipped (scripts/bootstrap.sh installs it)"
  exit 0
fi
if ! Rscript -e 'quit(status = !all(vapply(c("Rcpp", "testthat"), requireNamespace, NA, quietly = TRUE)))' \
    >/dev/null 2>&1; then
  echo "r-test: R lacks Rcpp or testthat; the R package's tests are skipped (scripts/bootstrap.sh installs them)"
  exit 0
fi
root=$(pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)
package="$build/r-package"
library="$build/r-library"
mkdir -p "$package/src" "$library"
# A copy of the package's own files (not the objects an install inside r/
# may have left there); the objects stay in $package/src between runs, so
# only what changed is compiled again.
cp -p r/DESCRIPTION r/NAMESPACE r/configure r/cleanup "$package/"
rm -rf "$package/R" "$package/inst" "$package/man" "$package/tests"
cp -p -R r/R r/inst r/man r/tests "$package/"
cp -p r/src/*.cpp r/src/Makevars.in "$package/src/"
echo "r-test: installing the R package into $library (log: $build/r-install.log)"
if ! SYLVANEX_SRC="$root/src" MAKEFLAGS="-j$jobs" \
    R CMD INSTALL -l "$library" "$package" >"$build/r-install.log" 2>&1; then
  tail -n 30 "$build/r-install.log"
  echo "r-test: the R package did not install" >&2
  exit 1
fi
cd "$package/tests"
SYLVANEX_PROGRAM="$build/sylvanex" SYLVANEX_SYNTH="$build/sylvanex-synth" R_LIBS="$library" Rscript -e '
  testthat::test_dir("testthat", package = "sylvanex", load_package = "installed",
                     reporter = testthat::SummaryReporter$new(), stop_on_failure = TRUE)'
