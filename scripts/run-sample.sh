#!/usr/bin/env bash
# Sets up, builds, and describes the bundled CF sample with the command-line host.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${NIMBARA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${NIMBARA_CMAKE_ARGS:-}
cmake --build "$build" -j "${NIMBARA_JOBS:-$(nproc)}" --target nchost sample
"$build/tools/nchost/nchost" describe "$build/samples/sample.nc"
