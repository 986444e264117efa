#!/usr/bin/env bash
# Sets up, builds, and describes the bundled CF sample with the command-line host.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" --target nchost sample
"$root/build/tools/nchost/nchost" describe "$root/build/samples/sample.nc"
