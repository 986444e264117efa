#!/usr/bin/env bash
# Compares the whole dynamic symbol table of a built module with what it may export: exactly
# its six entry points, and, with --test-api, names of namespace vexo::testing besides them.
# Usage: check-exports.sh [--test-api] LIBRARY    (NM names the nm to use; binutils' by default)
set -euo pipefail
test_api=0
if [ "${1:-}" = "--test-api" ]; then
  test_api=1
  shift
fi
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 [--test-api] LIBRARY" >&2
  exit 2
fi
library="$1"
nm="${NM:-nm}"

# Defined dynamic symbols, one mangled name a line.
if ! table="$("$nm" -D --defined-only --format=posix "$library")"; then
  echo "$nm could not read the dynamic symbol table of $library" >&2
  exit 2
fi
names="$(printf '%s\n' "$table" | awk 'NF { print $1 }' | sort -u)"

entry_points="$(printf '%s\n' DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer \
  vexoDllRegisterServer vexoDllUnregisterServer | sort)"
# Mangled names in namespace vexo::testing, templates included.
testing_names="$(printf '%s\n' "$names" | grep -E '^_ZN4vexo7testing' || true)"
others="$(comm -23 <(printf '%s\n' "$names") <(printf '%s\n' "$testing_names" | sed '/^$/d'))"

status=0
missing="$(comm -13 <(printf '%s\n' "$others") <(printf '%s\n' "$entry_points"))"
unexpected="$(comm -23 <(printf '%s\n' "$others") <(printf '%s\n' "$entry_points"))"
if [ -n "$missing" ]; then
  echo "entry points not exported by $library:" >&2
  printf '  %s\n' $missing >&2
  status=1
fi
if [ -n "$unexpected" ]; then
  echo "symbols $library must not export:" >&2
  printf '%s\n' "$unexpected" | c++filt | sed 's/^/  /' >&2
  status=1
fi
if [ -n "$testing_names" ] && [ "$test_api" -eq 0 ]; then
  echo "test interface exported by $library, which is no test build:" >&2
  printf '%s\n' "$testing_names" | c++filt | sed 's/^/  /' >&2
  status=1
fi
if [ -z "$testing_names" ] && [ "$test_api" -eq 1 ]; then
  echo "no test interface exported by $library, a test build" >&2
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "$library exports the six entry points$([ "$test_api" -eq 1 ] && echo " and $(printf '%s\n' "$testing_names" | wc -l) test-interface names") and nothing else"
fi
exit "$status"
