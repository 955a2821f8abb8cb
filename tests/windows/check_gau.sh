#!/usr/bin/env bash
# The shipped gauge files as a simulator sees them: 32-bit PE DLLs exporting
# exactly Linkage and ImportTable, without a symbol table, importing only
# system DLLs (no C++ runtime, libgcc or threads DLL beside them), and from
# those only functions that Windows XP SP3 has (tests/windows/xp_sp3_exports.txt)
# and, of the system's sound and window services, only what the module's own
# code calls. The host program may import only system DLLs too. Prints each
# file's import table. Usage: check_gau.sh MODULES_DIR HOST_EXE
set -eu
modules=$1
host=$2
here=$(cd "$(dirname "$0")" && pwd)
objdump=i686-w64-mingw32-objdump
# System DLLs and the system's C runtime; names compared in upper case.
allowed="KERNEL32.DLL USER32.DLL WINMM.DLL DSOUND.DLL MSVCRT.DLL"
# "DLL FUNCTION" lines of the functions XP SP3 exports.
xp=$(sed -e 's/#.*//' -e '/^\s*$/d' "$here/xp_sp3_exports.txt")
status=0

imports_ok() {
  local file=$1
  local dlls
  dlls=$($objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr '[:lower:]' '[:upper:]')
  [ -n "$dlls" ] || { echo "$file: no imports found"; return 1; }
  for dll in $dlls; do
    case " $allowed " in
      *" $dll "*) ;;
      *) echo "$file imports $dll"; return 1 ;;
    esac
  done
}

# The file's imports by name, "DLL FUNCTION" (DLL in upper case); an import
# by ordinal shows as "DLL #ordinal".
imported_functions() {
  $objdump -p "$1" | awk '
    /^[ \t]*DLL Name: / { dll = toupper($3); next }
    /^[ \t]*vma: / { next }
    /^$/ { dll = ""; next }
    dll != "" && /^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[^ \t]+/ { print dll, $3; next }
    dll != "" && /^[ \t]+[0-9a-f]+[ \t]+<none>/ { print dll, "#" $2 }
    /^The Export Tables/ { exit }'
}

# Imports of the sound and window services each module's code makes; any
# other would be an import the module does not use.
services_of() {
  case $1 in
    Vintra_V2) echo "DSOUND.DLL DirectSoundCreate|USER32.DLL FindWindowA|WINMM.DLL PlaySoundA|WINMM.DLL mmioAdvance|WINMM.DLL mmioAscend|WINMM.DLL mmioClose|WINMM.DLL mmioDescend|WINMM.DLL mmioGetInfo|WINMM.DLL mmioOpenA|WINMM.DLL mmioRead|WINMM.DLL mmioSeek|WINMM.DLL mmioSetInfo" ;;
    Vintra.wiper) echo "WINMM.DLL PlaySoundA" ;;
    *) echo "" ;;
  esac
}

functions_ok() {
  local file=$1 name=$2 ok=0 functions
  functions=$(imported_functions "$file")
  echo "$name.gau imports:"
  echo "$functions" | awk '{ line[$1] = line[$1] " " $2 } END { for (d in line) print "  " d ":" line[d] }' | sort
  while read -r dll function; do
    [ -n "$dll" ] || continue
    if ! grep -qxF "$dll $function" <<<"$xp"; then
      echo "$file imports $dll $function, which Windows XP SP3 does not have (or is not in the list)"
      ok=1
    fi
  done <<<"$functions"
  local services expected
  services=$(grep -E '^(USER32|WINMM|DSOUND)\.DLL ' <<<"$functions" | sort || true)
  expected=$(services_of "$name" | tr '|' '\n' | sed '/^$/d' | sort)
  if [ "$services" != "$expected" ]; then
    echo "$file: system-service imports differ from what its code calls:"
    diff <(echo "$expected") <(echo "$services") | sed -n 's/^[<>]/  &/p'
    ok=1
  fi
  return $ok
}

for name in Vintra_V2 Vintra.wiper QMRT_KX4_STBY_AI; do
  file=$modules/$name.gau
  if [ ! -f "$file" ]; then echo "missing $file"; status=1; continue; fi
  if ! $objdump -f "$file" | grep -q 'file format pei-i386'; then
    echo "$file is not a 32-bit PE file"; status=1
  fi
  # The export name table: "[   0] ImportTable" lines after "[Ordinal/Name Pointer] Table".
  exports=$($objdump -p "$file" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
            sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
  if [ "$exports" != "ImportTable Linkage " ]; then
    echo "$file exports: $exports"; status=1
  fi
  imports_ok "$file" || status=1
  functions_ok "$file" "$name" || status=1
  if $objdump -t "$file" | grep -q '^\[ *[0-9]*\]'; then
    echo "$file still carries a symbol table"; status=1
  fi
done
imports_ok "$host" || status=1
[ $status -eq 0 ] && echo "three gauge files: pei-i386, exports Linkage and ImportTable only, no symbol table, XP SP3 system imports only, each used"
exit $status
