#!/usr/bin/env bash
# Builds the product for the simulator's platform, 32-bit Windows, with the
# Debian mingw-w64 i686 compilers into build-windows/: the three gauge files
# in build-windows/modules/, panelhost.exe in build-windows/bin/, and the
# folder to copy into a simulator in build-windows/install/, also as
# build-windows/Vintra-panel.zip. The Linux build (build/, or BUILD_DIR) is
# made first: it draws the bitmaps and writes the sounds, and its traces are
# what the Windows ones are compared with.
#
#   scripts/build-windows.sh          build
#   scripts/build-windows.sh --test   build, then run the Windows suite under wine
#
# As root it installs missing Debian packages (for --test also the i386
# architecture, wine and wine32:i386); otherwise it prints the apt-get line
# and stops.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/packages.sh"
native=${BUILD_DIR:-$top/build}
out=${WINDOWS_BUILD_DIR:-$top/build-windows}
test=0
[ "${1:-}" = "--test" ] && test=1

packages=(g++-mingw-w64-i686 mingw-w64-tools zip)
[ $test -eq 1 ] && packages+=(wine wine32:i386 wine64)
if [ $test -eq 1 ]; then
  need_debian_packages --i386 --no-recommends "${packages[@]}"
else
  need_debian_packages --no-recommends "${packages[@]}"
fi

BUILD_DIR=$native "$top/scripts/build.sh" >/dev/null
# A private, quiet wine prefix for everything that runs under wine: 32-bit,
# no display (the null graphics driver), a null ALSA device for the one test
# that plays on the real DirectSound, and its own HOME so nothing lands in
# the user's.
export HOME=$out/wine-home
export WINEPREFIX=$HOME/prefix
export WINEARCH=win32
export WINEDEBUG=-all
cmake -S "$top" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPANEL_NATIVE_BUILD="$native" >/dev/null
cmake --build "$out" -j "$(nproc)"

# The folder a pilot copies into the simulator, and the same as one zip: the
# gauge files exactly as built and tested (linked without a symbol table),
# the panel's sounds, the example panel configuration for the simulator and
# the text saying where each goes.
install=$out/install
rm -rf "$install" "$out/Vintra-panel.zip"
mkdir -p "$install/Gauges" "$install/Sound" "$install/Panel"
for name in Vintra_V2 Vintra.wiper QMRT_KX4_STBY_AI; do
  cp "$out/modules/$name.gau" "$install/Gauges/$name.gau"
done
cp "$native/sim-root/Sound/"*.wav "$install/Sound/"
# Windows line ends for the texts a pilot opens in Notepad.
sed 's/$/\r/' "$top/platform/windows/panel.cfg" >"$install/Panel/panel.cfg"
sed 's/$/\r/' "$top/platform/windows/INSTALL.txt" >"$install/INSTALL.txt"
(cd "$install" && zip -q -X -r "$out/Vintra-panel.zip" INSTALL.txt Gauges Sound Panel)
echo "gauge files in $out/modules, panelhost.exe in $out/bin, install folder $install (also $out/Vintra-panel.zip)"

[ $test -eq 1 ] || exit 0

mkdir -p "$HOME"
printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"
if [ ! -f "$HOME/prefix.done" ]; then
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  # Let the first start's own work finish before the suite starts.
  wineserver -w
  touch "$HOME/prefix.done"
fi
# Keep one wine server and its services up for the whole suite, so no test
# waits for them to start (a server already running answers 2).
wineserver -p >/dev/null 2>&1 || true
wineboot >/dev/null 2>&1
# Without wine32 a 32-bit program "runs" and exits 0 without output.
if ! wine "$out/bin/panelhost.exe" --modules "$out/modules" list 2>/dev/null | grep -q "QMRT_KX4_STBY_AI"; then
  echo "wine cannot run 32-bit programs here (is wine32:i386 installed?)"
  exit 1
fi
status=0
ctest --test-dir "$out" -j "$(nproc)" --output-on-failure --timeout 300 || status=$?
wineserver -k >/dev/null 2>&1 || true
exit $status
