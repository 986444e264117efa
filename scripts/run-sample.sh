#!/usr/bin/env bash
# Sets up, builds, and runs the command-line host on the bundled CF sample: its description, its
# default views, and its default variable opened as a raster and read. Its build folder is build/
# (the tests build in build-tests/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${NIMBARA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${NIMBARA_CMAKE_ARGS:-}
cmake --build "$build" -j "${NIMBARA_JOBS:-$(nproc)}" --target nchost sample
"$build/tools/nchost/nchost" describe "$build/samples/sample.nc"
"$build/tools/nchost/nchost" views "$build/samples/sample.nc"
"$build/tools/nchost/nchost" raster "$build/samples/sample.nc" --stats
