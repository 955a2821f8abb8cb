# Cross-build for the simulator's platform: 32-bit Windows, with Debian's
# mingw-w64 i686 compilers. The host and the test programs use the
# posix-threads variant, whose C++ runtime has std::thread, std::mutex and
# the rest that GoogleTest needs. The gauge files are built by the
# win32-threads variant instead (cmake/windows.cmake): with the posix one they
# carry the winpthreads library, which imports GetTickCount64 (Windows XP
# lacks it, so the file will not load there) and takes a TLS slot and two
# handles at every load that it never gives back, so a simulator that loads
# the panel again at every aircraft change runs out of TLS slots.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(PANEL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${PANEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PANEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PANEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PANEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Nothing of the build machine's own libraries (cairo above all) may be found
# for the target.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${PANEL_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# SSE2 arithmetic, as on the 64-bit Linux build: the x87 unit keeps 80-bit
# intermediates and changes the last digits of the gauges' results.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Programs of the target run under wine (tests and test discovery).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
