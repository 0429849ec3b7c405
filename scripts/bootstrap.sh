#!/bin/sh
# Installs, with apt-get, whatever the build needs and the machine lacks.
# Does nothing when everything is present.
set -e
need=""
want=""
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for pkg in cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
           libplplot-dev plplot-driver-cairo libcairo2-dev zlib1g-dev; do
  have_pkg "$pkg" || need="$need $pkg"
done
# R with Rcpp and testthat: the R package (r/) and its tests. r-base-core
# carries R's headers and the rules of R CMD INSTALL; g++ and make compile
# it; knitr and markdown build its vignette (make r-package), qpdf is what
# R CMD check --as-cran (make r-check) uses on documents. Without them
# the program builds and its tests run; the R tests skip.
for pkg in r-base-core r-cran-rcpp r-cran-testthat r-cran-knitr r-cran-markdown qpdf; do
  have_pkg "$pkg" || want="$want $pkg"
done
[ -z "$need$want" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  if [ -n "$need" ]; then
    echo "bootstrap: missing packages:$need$want (run as root, or install them with apt-get)" >&2
    exit 1
  fi
  echo "bootstrap: not installed:$want (the R package's tests will be skipped; run as root to install them)"
  exit 0
fi
echo "bootstrap: installing$need$want"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends $need$want
