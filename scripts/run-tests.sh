#!/usr/bin/env bash
# Sets up, builds and runs the test suite. Extra arguments go to ctest. NIMBARA_JOBS caps
# the parallel compiles and tests (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${NIMBARA_BUILD_DIR:-$root/build}"
jobs="${NIMBARA_JOBS:-$(nproc)}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBARA_WERROR=ON -DNIMBARA_TEST_API=ON \
  ${NIMBARA_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
