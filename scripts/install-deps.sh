#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (with sudo when not root).
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  libnetcdf-c++4-dev libnetcdf-dev netcdf-bin libudunits2-dev
  libhdf5-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev
  python3 python3-netcdf4 python3-cftime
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
