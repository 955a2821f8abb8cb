#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed. As root it
# installs what is missing; otherwise it prints the apt-get line and stops.
set -eu
packages=(cmake make g++ binutils pkg-config libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
          libcli11-dev libcairo2-dev fonts-dseg fonts-dejavu-core
          libstb-dev libsndfile1-dev)
packages+=(clang-format-14)  # the format check, scripts/check-format.sh
# The live panel (panelhost serve) and its browser tests.
packages+=(libboost-dev libpng-dev chromium)
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
else
  echo "missing Debian packages; install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
