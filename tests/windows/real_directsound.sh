#!/usr/bin/env bash
# The master-warning tone on the real DirectSound under wine, with nothing of
# the module intercepted: wine's own trace of its sound library shows the
# device created and attached to the main window, the probe and the tone
# buffer created, the tone played looping, stopped, and everything released,
# and the run ends normally. Needs an audio device; the suite gives wine a
# null ALSA device through its HOME's .asoundrc.
# Usage: real_directsound.sh LINUX_BUILD WINDOWS_BUILD WORK_DIR
set -eu
linux=$1
windows=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/root"
cp -r "$here/../root/." "$work/root/"
"$linux/bin/make_sounds" "$work/root" >/dev/null
set +e
WINEDEBUG=-all,trace+dsound wine "$windows/bin/panelhost.exe" --real-services \
  --modules "$windows/modules" --root "$work/root" script "$here/real_directsound.scn" \
  >"$work/trace" 2>"$work/dsound.log"
status=$?
set -e
log=$work/dsound.log
fail() {
  echo "$1"
  grep -v ':GetStatus\|PerformMix\|MixToPrimary' "$log" | tail -20
  exit 1
}
[ $status -eq 0 ] || fail "panelhost.exe ended with status $status"
[ -s "$work/trace" ] || fail "no trace"
# In order: create, attach, probe buffer and tone buffer, play looping (flags
# 1), stop, buffers and device released.
expected=(
  'trace:dsound:DirectSoundCreate '
  'trace:dsound:IDirectSound8Impl_SetCooperativeLevel ([0-9A-F]*,[0-9A-F]*[1-9A-F][0-9A-F]*,DSSCL_NORMAL)'
  'trace:dsound:IDirectSound8Impl_CreateSoundBuffer '
  'trace:dsound:IDirectSoundBufferImpl_Release ([0-9A-F]*) ref 0'
  'trace:dsound:IDirectSound8Impl_CreateSoundBuffer '
  'trace:dsound:IDirectSoundBufferImpl_Play ([0-9A-F]*,00000000,00000000,00000001)'
  'trace:dsound:IDirectSoundBufferImpl_Stop '
  'trace:dsound:IDirectSoundBufferImpl_Release ([0-9A-F]*) ref 0'
  'trace:dsound:IDirectSound8Impl_Release ([0-9A-F]*) refds=0'
  'trace:dsound:directsound_destroy '
)
line=0
for pattern in "${expected[@]}"; do
  found=$(tail -n +$((line + 1)) "$log" | grep -n -m1 -e "$pattern" | cut -d: -f1 || true)
  [ -n "$found" ] || fail "not seen (in order): $pattern"
  line=$((line + found))
done
if grep -q 'err:dsound\|Unhandled exception' "$log"; then fail "errors in the run"; fi
echo "tone on the real DirectSound: created, attached, played looping, stopped, released"
