#!/usr/bin/env bash
# Makes sure the Debian packages the build needs (and JSBSim, the flight's
# airframe) are installed. As root it installs what is missing; otherwise it
# prints the apt-get line and stops.
set -eu
. "$(dirname "$0")/packages.sh"
packages=(cmake make g++ binutils pkg-config libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
          libcli11-dev libcairo2-dev fonts-dseg fonts-dejavu-core
          libsndfile1-dev)
packages+=(clang-format-14)  # the format check, scripts/check-format.sh
# The second compiler: the sanitizer pass of scripts/test.sh builds with clang,
# its AddressSanitizer and UndefinedBehaviorSanitizer runtimes in libclang-rt.
packages+=(clang-14 libclang-rt-14-dev)
# The live panel (panelhost serve) and its browser tests.
packages+=(libboost-dev libpng-dev chromium)
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
# The flight: JSBSim's program needs libexpat at run time (the program itself
# comes from the flightgear package, below).
packages+=(libexpat1)
need_debian_packages "${packages[@]}"

# JSBSim, the flight's airframe: the standalone program of Debian's
# flightgear package, without the 1.8 GB of FlightGear's data that
# installing the package would pull in. The one .deb is fetched and only the
# program is kept, in /opt/jsbsim (panelhost looks there, then in
# /usr/games). Without it the panel works on the ground.
jsbsim=/opt/jsbsim/JSBSim
if [ ! -x "$jsbsim" ] && [ ! -x /usr/games/JSBSim ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing JSBSim into /opt/jsbsim (from the flightgear package, program only)"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    chmod 755 "$work"  # apt's download user writes into it
    download() { (cd "$work" && apt-get -o DPkg::Lock::Timeout=600 download -qq flightgear); }
    download || { apt-get -o DPkg::Lock::Timeout=600 update -qq && download; }
    dpkg-deb -x "$work"/flightgear_*.deb "$work/x"
    install -D -m 0755 "$work/x/usr/games/JSBSim" "$jsbsim"
  else
    echo "no JSBSim (the flight); as root this script installs it into /opt/jsbsim, or:"
    echo "  apt-get download flightgear && dpkg-deb -x flightgear_*.deb x &&"
    echo "  sudo install -D -m 0755 x/usr/games/JSBSim $jsbsim"
  fi
fi
