#!/usr/bin/env bash
# The shipped gauge files as a simulator sees them: 32-bit PE DLLs exporting
# exactly Linkage and ImportTable, importing only system DLLs (no C++
# runtime, libgcc or threads DLL beside them). The host program may import
# only system DLLs too. Usage: check_gau.sh MODULES_DIR HOST_EXE
set -eu
modules=$1
host=$2
objdump=i686-w64-mingw32-objdump
# System DLLs and the system's C runtime; names compared in upper case.
allowed="KERNEL32.DLL USER32.DLL WINMM.DLL DSOUND.DLL MSVCRT.DLL"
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
done
imports_ok "$host" || status=1
[ $status -eq 0 ] && echo "three gauge files: pei-i386, exports Linkage and ImportTable only, system imports only"
exit $status
