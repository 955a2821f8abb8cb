#!/usr/bin/env bash
# The install folder and its zip as a pilot gets them: every part INSTALL.txt
# names, the gauge files byte for byte the ones the suite tests, the same
# files in the zip, and the example panel configuration placing all 35
# gauges from the install folder's own gauge files.
# Usage: check_install.sh BUILD_DIR MODULES_DIR HOST_EXE
set -eu
out=$1
modules=$2
host=$3
install=$out/install
zip_file=$out/Vintra-panel.zip
status=0
expected="INSTALL.txt Panel/panel.cfg Gauges/Vintra_V2.gau Gauges/Vintra.wiper.gau Gauges/QMRT_KX4_STBY_AI.gau Sound/1000Hz.wav"
for part in $expected; do
  [ -s "$install/$part" ] || { echo "missing $install/$part"; status=1; }
done
for name in Vintra_V2 Vintra.wiper QMRT_KX4_STBY_AI; do
  cmp -s "$modules/$name.gau" "$install/Gauges/$name.gau" ||
    { echo "$install/Gauges/$name.gau is not the tested file"; status=1; }
done
# The zip holds exactly the folder's files.
in_folder=$(cd "$install" && find . -type f | sed 's|^\./||' | sort)
in_zip=$(zip -sf "$zip_file" | sed -n 's/^  //p' | grep -v '/$' | sort)
if [ "$in_folder" != "$in_zip" ]; then
  echo "the zip and the install folder differ:"
  diff <(echo "$in_folder") <(echo "$in_zip") || true
  status=1
fi
# The shipped panel places every gauge where the example panel the suite
# renders does (only its sections differ: a virtual cockpit of its own).
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
if ! diff <(grep '^gauge' "$examples/panel.cfg") <(grep '^gauge' "$install/Panel/panel.cfg" | tr -d '\r'); then
  echo "the shipped panel's gauge lines differ from examples/panel.cfg"; status=1
fi
# Windows line ends in the texts.
for text in INSTALL.txt Panel/panel.cfg; do
  if grep -q $'[^\r]$' "$install/$text"; then echo "$text has lines without CR LF"; status=1; fi
done
# The stored files go to a folder of the check's own, not into the install
# folder.
# panelhost reads the bitmap sizes from the resources.tsv beside the gauge
# files, which the simulator does not need.
root=$out/install_check_root
rm -rf "$root" && mkdir -p "$root/Gauges"
cp "$install/Gauges/"*.gau "$modules/resources.tsv" "$root/Gauges/"
ran=0
(cd "$install" && wine "$host" --modules "$root/Gauges" --root "$root" run --panel Panel/panel.cfg --ticks 1) \
  >"$root/trace" 2>"$root/errors" || ran=$?
if [ $ran -ne 0 ]; then
  echo "the example panel's run ended with status $ran:"; cat "$root/errors"; status=1
fi
placed=$(grep -o '"gauge":"[^"]*"' "$root/trace" | sort -u | wc -l)
if [ "$placed" -ne 35 ]; then
  echo "the example panel placed $placed gauges, not 35"; status=1
fi
[ $status -eq 0 ] && echo "install folder and zip complete; the example panel places all 35 gauges"
exit $status
