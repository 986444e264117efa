#!/usr/bin/env bash
# Runs the README's two commands in the README's order on a clean clone of this repository:
# ./scripts/run-sample.sh, then ./scripts/run-tests.sh. Fails when either fails or when the
# second runs no test. The clone goes into DIR (kept, so that CI reuses its two build folders)
# or into a temporary folder removed at the end. The clone is of the committed HEAD; the
# folder of real test files beside this repository (../shared) is linked beside the clone.
# Environment (NIMBARA_CMAKE_ARGS, NIMBARA_JOBS, ...) passes through to both commands.
# Usage: check-readme-order.sh [DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -gt 1 ]; then
  echo "usage: $0 [DIR]" >&2
  exit 2
fi
if [ $# -eq 1 ]; then
  place="$1"
  # Only a folder of an earlier check is emptied; any other folder with content is refused.
  if [ -e "$place/nimbara/.git" ]; then
    rm -rf "$place"
  elif [ -e "$place" ] && [ -n "$(ls -A "$place")" ]; then
    echo "check-readme-order: $place is not empty" >&2
    exit 2
  fi
  mkdir -p "$place"
  place="$(cd "$place" && pwd)"
else
  place="$(mktemp -d)"
  trap 'rm -rf "$place"' EXIT
fi
clone="$place/nimbara"
git clone --quiet --no-hardlinks "$root" "$clone"
if [ -d "$root/../shared" ]; then ln -s "$(cd "$root/../shared" && pwd)" "$place/shared"; fi
# The scripts' own build folders, whatever the caller's environment names.
unset NIMBARA_BUILD_DIR

cd "$clone"
echo "== ./scripts/run-sample.sh =="
./scripts/run-sample.sh
echo "== ./scripts/run-tests.sh =="
log="$place/run-tests.log"
set +e
./scripts/run-tests.sh 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  echo "check-readme-order: ./scripts/run-tests.sh failed ($status)" >&2
  exit 1
fi
# ctest's summary: "100% tests passed, 0 tests failed out of N".
ran="$(sed -n 's/.*tests passed, .* tests failed out of \([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)"
if [ -z "$ran" ] || [ "$ran" -eq 0 ]; then
  echo "check-readme-order: ./scripts/run-tests.sh ran no test after ./scripts/run-sample.sh" >&2
  exit 1
fi
echo "check-readme-order: the README's commands in order: the sample, then $ran tests"
