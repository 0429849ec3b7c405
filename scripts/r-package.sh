#!/bin/sh
# Writes the R package's source tarball, build/sylvanex_<version>.tar.gz:
# the package of r/ with the engine sources it compiles (src/common,
# src/input, src/fit, src/stats, src/engine) copied into its src/engine-src,
# so that it installs anywhere R, Rcpp and a C++20 compiler are, without a
# checkout. With --no-vignettes the vignette is not built (make test's quick
# form: building it installs the package once more).
#   scripts/r-package.sh [build folder] [--no-vignettes]
set -e
build=${1:-build}
vignettes=yes
[ "$2" = "--no-vignettes" ] && vignettes=no
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)
stage="$build/r-package-source"
rm -rf "$stage"
mkdir -p "$stage/sylvanex/src/engine-src"
package="$stage/sylvanex"
cd "$root/r"
# The package's own files (not what an install inside r/ may have left).
cp -p DESCRIPTION NAMESPACE .Rbuildignore "$package/"
cp -p "$root/LICENSE" "$package/COPYING"
cp -p -R R inst man tests vignettes "$package/"
cp -p src/*.cpp src/Makevars "$package/src/"
for folder in common input fit stats engine; do
  mkdir -p "$package/src/engine-src/$folder"
  cp -p "$root/src/$folder"/*.cpp "$root/src/$folder"/*.h "$package/src/engine-src/$folder/"
done
cd "$build"
if [ "$vignettes" = yes ]; then
  R CMD build "$package"
else
  R CMD build --no-build-vignettes --no-manual "$package"
fi
version=$(sed -n 's/^Version: *//p' "$package/DESCRIPTION")
echo "r-package: $build/sylvanex_$version.tar.gz"
