#!/bin/sh
# The R package's tests (make test, after the C++ suite): builds the
# package's source tarball as `make r-package` does (without its vignette),
# installs it into an empty library under the build folder, as a user
# without a checkout would, and runs its testthat tests against the console
# program of the same build. Skips, saying so, where R is missing.
#   scripts/r-test.sh [build folder] [jobs]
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
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)
"$root/scripts/r-package.sh" "$build" --no-vignettes >"$build/r-build.log" 2>&1 || {
  tail -n 30 "$build/r-build.log"
  echo "r-test: the R package's tarball could not be built" >&2
  exit 1
}
version=$(sed -n 's/^Version: *//p' "$root/r/DESCRIPTION")
tarball="$build/sylvanex_$version.tar.gz"
library="$build/r-library"
rm -rf "$library"
mkdir -p "$library"
echo "r-test: installing $tarball into the empty library $library (log: $build/r-install.log)"
# From a folder outside the checkout: the tarball carries what it compiles.
outside=$(mktemp -d)
if ! (cd "$outside" && MAKEFLAGS="-j$jobs" R CMD INSTALL -l "$library" "$tarball") \
    >"$build/r-install.log" 2>&1; then
  tail -n 30 "$build/r-install.log"
  rm -rf "$outside"
  echo "r-test: the R package did not install" >&2
  exit 1
fi
rm -rf "$outside"
cd "$root/r/tests"
SYLVANEX_PROGRAM="$build/sylvanex" SYLVANEX_SYNTH="$build/sylvanex-synth" R_LIBS="$library" Rscript -e '
  testthat::test_dir("testthat", package = "sylvanex", load_package = "installed",
                     reporter = testthat::SummaryReporter$new(), stop_on_failure = TRUE)'
