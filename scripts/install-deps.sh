#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (with sudo when not root).
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config binutils
  libnetcdf-c++4-dev libnetcdf-dev netcdf-bin libhdf5-dev libudunits2-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libsqlite3-dev
  # the independent references of the tests
  python3 python3-netcdf4 python3-cftime python3-numpy python3-gdal libproj-dev proj-bin
  # the independent reference of the projected feature rows
  python3-pyproj
  # a comma-decimal locale for the per-thread locale tests
  locales-all
  # CI's thread-safety build (clang -Wthread-safety) and clang's sanitizer runtimes
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
