#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (NIMBARA_FUZZ=ON: coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer over the module and the platform) and runs each for a fixed time
# on a copy of its seed corpus. NIMBARA_FUZZ_SECONDS sets the time per target (30 by default).
# Warnings are the gcc build's business: this build does not stop on them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${NIMBARA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${NIMBARA_FUZZ_SECONDS:-30}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNIMBARA_FUZZ=ON -DNIMBARA_WERROR=OFF \
  -DNIMBARA_BUILD_TESTS=OFF -DNIMBARA_BUILD_BENCH=OFF
cmake --build "$build" --target time_texts_fuzz name_streams_fuzz where_clause_fuzz

# Without the symbolizer's function names the leak suppressions (by function name) match nothing.
ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer)}"
export ASAN_SYMBOLIZER_PATH
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
unset NIMBARA_REGISTRY_FILE  # the target registers the module in memory
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"  # the unit table goes into the run's own folder
for target in time_texts name_streams where_clause; do
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  cp "$root/fuzz/corpus/$target"/* "$corpus"/
  echo "== fuzzing $target for ${seconds}s =="
  # The name streams are bounded by the bytes they hold: a low allocation limit catches a count
  # that is trusted.
  limit=()
  if [ "$target" = name_streams ]; then limit=(-malloc_limit_mb=64); fi
  # -timeout: one input running longer than this is a hang and fails the run.
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 "${limit[@]}" \
    -artifact_prefix="$work/" "$corpus"
done
