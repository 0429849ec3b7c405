#!/bin/sh
# Installs, with apt-get, whatever the build needs and the machine lacks.
# Does nothing when everything is present.
set -e
need=""
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# R with Rcpp and testthat: the R package (r/) and its tests. r-base-core
# carries R's headers and the rules of R CMD INSTALL; g++ and make compile it.
for pkg in cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
           libplplot-dev plplot-driver-cairo r-base-core r-cran-rcpp r-cran-testthat; do
  have_pkg "$pkg" || need="$need $pkg"
done
[ -z "$need" ] && exit 0
echo "bootstrap: installing$need"
if [ "$(id -u)" -ne 0 ]; then
  echo "bootstrap: missing packages:$need (run as root, or install them with apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends $need
