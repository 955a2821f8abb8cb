#!/bin/sh
# Compiler and linker launcher of the gauge files' targets (cmake/windows.cmake):
# CMake names the build's compiler, the posix-threads variant of Debian's
# mingw-w64 compilers; the gauge files are compiled and linked by its
# win32-threads twin instead, with the same arguments.
compiler=$1
shift
exec "${compiler%-posix}-win32" "$@"
