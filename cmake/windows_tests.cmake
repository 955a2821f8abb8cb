# The suite run under wine against the shipped gauge files: the module tests
# (the host library driving the real .gau files), the fixture module's host
# tests, every scenario script compared byte for byte with the Linux build's
# trace, the export, import and resource checks, and a run on the real
# DirectSound. Tests start through wine (CMAKE_CROSSCOMPILING_EMULATOR).
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
# The tests write wave files of their own; the panel's sounds come from the
# Linux build.
add_library(wave_writer STATIC sounds/wave_writer.cpp)
target_include_directories(wave_writer PUBLIC ${CMAKE_SOURCE_DIR})

set(PANEL_FIXTURE_DIR ${CMAKE_BINARY_DIR}/test_modules)
add_gauge_module(module_fixture FixturePanel tests/fixture/fixture_module.cpp)
set_target_properties(module_fixture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PANEL_FIXTURE_DIR})
configure_file(tests/fixture/resources.tsv ${PANEL_FIXTURE_DIR}/resources.tsv COPYONLY)

# Suites that need what only Linux has: the renderer, POSIX temporary
# folders and users for the stored-file tests (Windows' own stored-file
# rules are tested in tests/windows/), and the allocation counter.
set(PANEL_LINUX_ONLY_TESTS render_test toebrakes_test totalizer_test)

# The suites' main: GoogleTest's, made to wait at exit for threads still
# starting up (tests/windows/test_main.cpp says why).
add_library(windows_test_main STATIC tests/windows/test_main.cpp)
target_link_libraries(windows_test_main PUBLIC gtest)

function(add_windows_panel_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE panelhost_lib wave_writer gtest gmock windows_test_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    PANEL_MODULES_DIR="${PANEL_MODULES_DIR}"
    PANEL_FIXTURE_DIR="${PANEL_FIXTURE_DIR}"
    PANEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(${name} ${PANEL_MODULE_TARGETS} module_fixture)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST TEST_PREFIX "windows."
    PROPERTIES LABELS windows)
endfunction()

add_windows_panel_test(frame_tests tests/frame_test.cpp)
# tests/host_test.cpp is about the Linux loader and the software backend's own
# stored-file writer.
add_windows_panel_test(host_tests tests/mouse_test.cpp tests/script_test.cpp)
file(GLOB GAUGE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/gauges/*_test.cpp)
foreach(source ${GAUGE_TESTS})
  get_filename_component(suite ${source} NAME_WE)
  if(NOT suite IN_LIST PANEL_LINUX_ONLY_TESTS)
    add_windows_panel_test(${suite}s ${source})
  endif()
endforeach()

# ---- The shipped files themselves -----------------------------------------------------
add_test(NAME windows.gau.exports_imports
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/check_gau.sh ${PANEL_MODULES_DIR}
                 $<TARGET_FILE:panelhost>)
add_executable(resource_check tests/windows/resource_check.cpp)
foreach(module ${PANEL_MODULE_OUTPUT_NAMES})
  add_test(NAME windows.gau.bitmaps.${module}
           COMMAND resource_check ${PANEL_MODULES_DIR}/${module}.gau
                   ${CMAKE_SOURCE_DIR}/art/resources.tsv ${module})
  set_tests_properties(windows.gau.bitmaps.${module} PROPERTIES
                       PASS_REGULAR_EXPRESSION "bitmaps present at their listed size")
endforeach()

# Every scenario script: the trace under wine is the Linux build's, byte for byte.
file(GLOB SCENARIOS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scenarios/*.scn)
# Those that fly need JSBSim, which only the Linux host runs.
list(FILTER SCENARIOS EXCLUDE REGEX "/flight_[^/]*\\.scn$")
foreach(scenario ${SCENARIOS})
  get_filename_component(scenario_name ${scenario} NAME_WE)
  add_test(NAME windows.scenario.${scenario_name}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/compare_scenario.sh ${PANEL_NATIVE_BUILD}
                   ${CMAKE_BINARY_DIR} ${scenario} ${CMAKE_BINARY_DIR}/scenario_runs/${scenario_name})
  set_tests_properties(windows.scenario.${scenario_name} PROPERTIES
                       PASS_REGULAR_EXPRESSION "same trace")
endforeach()

# The tone on wine's real DirectSound, without interception.
add_test(NAME windows.real_directsound
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/real_directsound.sh ${PANEL_NATIVE_BUILD}
                 ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/real_directsound)
# The reload tests place the warning gauges on the real services too, so
# they open and close wine's sound device thousands of times: the tone's run
# waits for them rather than finding the device taken.
set_tests_properties(windows.real_directsound PROPERTIES
                     PASS_REGULAR_EXPRESSION "tone on the real DirectSound"
                     RESOURCE_LOCK wine_sound_device)
set_tests_properties(windows.gau.exports_imports PROPERTIES PASS_REGULAR_EXPRESSION "three gauge files")

# The stored-file rules on Windows' own file calls, through the shipped module.
add_windows_panel_test(windows_stored_files_tests tests/windows/stored_files_test.cpp)

# Each gauge file loaded, placed in full, unloaded and freed 2,000 times in
# one process on the real system services: TLS slots, handles and private
# memory stay flat. Stored files and sounds live in a folder of its own.
add_executable(reload_test tests/windows/reload_test.cpp)
target_include_directories(reload_test PRIVATE ${CMAKE_SOURCE_DIR})
set(PANEL_RELOAD_ROOT ${CMAKE_BINARY_DIR}/reload_root)
file(MAKE_DIRECTORY ${PANEL_RELOAD_ROOT})
file(COPY ${PANEL_NATIVE_BUILD}/sim-root/Sound DESTINATION ${PANEL_RELOAD_ROOT})
foreach(module ${PANEL_MODULE_OUTPUT_NAMES})
  add_test(NAME windows.gau.reload.${module}
           COMMAND reload_test ${PANEL_MODULES_DIR}/${module}.gau 2000
           WORKING_DIRECTORY ${PANEL_RELOAD_ROOT})
  # The main module's 7 MB file takes wine about a quarter of a second a
  # cycle to map and release.
  set_tests_properties(windows.gau.reload.${module} PROPERTIES
                       PASS_REGULAR_EXPRESSION "flat over 2000 cycles" TIMEOUT 1500
                       RESOURCE_LOCK wine_sound_device)
endforeach()

# The install folder and its zip (written by scripts/build-windows.sh after
# the build) with the example panel placed from them.
add_test(NAME windows.install
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/check_install.sh ${CMAKE_BINARY_DIR}
                 ${PANEL_MODULES_DIR} $<TARGET_FILE:panelhost>)
set_tests_properties(windows.install PROPERTIES PASS_REGULAR_EXPRESSION "places all 35 gauges")
