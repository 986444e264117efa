#!/usr/bin/env bash
# Sets up, builds and runs the test suite in its own build folder (build-tests/; the sample's
# is build/, so neither reconfigures the other's). Extra arguments go to ctest. NIMBARA_JOBS
# caps the parallel compiles and tests (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${NIMBARA_BUILD_DIR:-$root/build-tests}"
jobs="${NIMBARA_JOBS:-$(nproc)}"
"$root/scripts/install-deps.sh"
# The tests are asked for on every configure: a folder configured before without them would
# otherwise keep its cached OFF.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBARA_WERROR=ON -DNIMBARA_TEST_API=ON \
  -DNIMBARA_BUILD_TESTS=ON ${NIMBARA_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
# A run that finds no test is a failure, not a pass.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" "$@"
