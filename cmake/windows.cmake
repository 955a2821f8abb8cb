# The shipped product: the three modules as 32-bit Windows gauge files
# (.gau), the platform layer on the real system services compiled into each,
# and the host without its renderer, which loads the very same files.
# Included by the top-level CMakeLists.txt when cross-building
# (cmake/i686-w64-mingw32.cmake).
enable_language(RC)

set(PANEL_MODULES_DIR ${CMAKE_BINARY_DIR}/modules)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# No C or C++ runtime DLL beside the modules and the host.
add_link_options(-static -static-libgcc -static-libstdc++)
# 32-bit Windows has no position-independent code to ask for.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

# The gauge files and the libraries inside them are compiled and linked by
# the win32-threads compilers (cmake/i686-w64-mingw32.cmake says why): their
# C++ runtime rests on the system's own critical sections and TLS calls, all
# there since Windows XP.
function(use_win32_threads_compiler target)
  set_target_properties(${target} PROPERTIES
    CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/windows_module_compiler.sh
    CXX_LINKER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/windows_module_compiler.sh)
endfunction()

# ---- Platform layer on the system's own services --------------------------------
add_library(panelplatform STATIC
  platform/windows/sound_files.cpp platform/windows/stored_files.cpp
  platform/windows/sound_device.cpp platform/windows/riff_file.cpp
  platform/windows/allocation.cpp)
target_include_directories(panelplatform PUBLIC ${CMAKE_SOURCE_DIR})
# Nothing in a gauge file throws or catches. Without exceptions the C++
# runtime's exception machinery stays out of the file: it would take an
# emergency buffer and a lock (a handle) at every load that no unload gives
# back. platform/windows/allocation.cpp keeps its allocation calls out too.
target_compile_options(panelplatform PUBLIC -fno-exceptions)
target_link_libraries(panelplatform PUBLIC winmm dsound user32)
use_win32_threads_compiler(panelplatform)

# ---- Gauge core and the modules ---------------------------------------------------
add_library(panel_core STATIC ${PANEL_CORE_SOURCES})
target_include_directories(panel_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(panel_core PUBLIC panelplatform)
use_win32_threads_compiler(panel_core)

# The modules' pictures, drawn by the Linux build (PANEL_NATIVE_BUILD, which
# scripts/build-windows.sh makes first) and turned into bitmap resources.
if(NOT PANEL_NATIVE_BUILD)
  message(FATAL_ERROR "PANEL_NATIVE_BUILD must name the Linux build folder that draws the pictures")
endif()
function(add_bitmap_resources target module)
  set(out_dir ${CMAKE_BINARY_DIR}/resources/${module})
  file(MAKE_DIRECTORY ${out_dir})
  add_custom_command(OUTPUT ${out_dir}/${module}.rc
    COMMAND ${PANEL_NATIVE_BUILD}/bin/bitmap_resources ${CMAKE_SOURCE_DIR}/art/resources.tsv
            ${PANEL_NATIVE_BUILD}/modules/${module}.res ${module} ${out_dir}
    DEPENDS ${PANEL_NATIVE_BUILD}/modules/art.stamp ${PANEL_NATIVE_BUILD}/bin/bitmap_resources
            ${CMAKE_SOURCE_DIR}/art/resources.tsv
    COMMENT "Bitmap resources of ${module}")
  target_sources(${target} PRIVATE ${out_dir}/${module}.rc)
endfunction()

# A gauge file: a DLL named as the panel configuration names the module, with
# the .gau extension, exporting only Linkage and ImportTable (marked
# __declspec(dllexport) in the module file; nothing else is exported) and
# holding every bitmap of its module as a resource.
function(add_gauge_module target output_name)
  add_library(${target} SHARED ${ARGN})
  target_link_libraries(${target} PRIVATE panel_core)
  use_win32_threads_compiler(${target})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output_name}
    PREFIX ""
    SUFFIX ".gau"
    RUNTIME_OUTPUT_DIRECTORY ${PANEL_MODULES_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${PANEL_MODULES_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Undecorated export names (the import library the linker writes beside
  # each is not shipped: nothing links against a gauge file). No symbol table either (-s): the file the tests load is the
  # file that ships, and a pilot's simulator has no use for our symbols.
  target_link_options(${target} PRIVATE -Wl,--kill-at -Wl,--no-undefined -s)
endfunction()

add_panel_modules()
foreach(module ${PANEL_MODULES})
  add_bitmap_resources(module_${module} ${PANEL_MODULE_${module}_OUTPUT})
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/art/resources.tsv ${PANEL_MODULES_DIR}/resources.tsv COPYONLY)

# ---- The host, without the renderer -------------------------------------------------
# Header-only libraries of the build machine, seen without the rest of its
# include folder.
set(PANEL_HEADER_VIEW ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${PANEL_HEADER_VIEW})
foreach(header_dir CLI nlohmann)
  file(CREATE_LINK /usr/include/${header_dir} ${PANEL_HEADER_VIEW}/${header_dir} SYMBOLIC)
endforeach()

# The host's side of the platform: the click-sound resolver and the software
# sound device of the software backend, which the recorders of the modules'
# imports (host/windows/) forward to.
add_library(panelhost_platform STATIC
  platform/software/sim_paths.cpp platform/software/sound_files.cpp platform/software/sound_device.cpp)
target_include_directories(panelhost_platform PUBLIC ${CMAKE_SOURCE_DIR})

# No flight on Windows: JSBSim runs as a child of the Linux host only.
add_library(panelhost_sim STATIC ${HOST_SIM_SOURCES} ${HOST_NO_FLIGHT_SOURCES})
target_include_directories(panelhost_sim PUBLIC ${CMAKE_SOURCE_DIR})
add_library(panelhost_panel STATIC ${HOST_PANEL_SOURCES} ${HOST_WINDOWS_SOURCES})
target_link_libraries(panelhost_panel PUBLIC panelhost_sim panelhost_platform user32 winmm)
add_library(panelhost_script STATIC ${HOST_SCRIPT_SOURCES})
target_include_directories(panelhost_script PUBLIC ${PANEL_HEADER_VIEW})
target_link_libraries(panelhost_script PUBLIC panelhost_panel)
add_library(panelhost_lib INTERFACE)
target_link_libraries(panelhost_lib INTERFACE panelhost_script)

add_executable(panelhost host/app/main.cpp)
target_link_libraries(panelhost PRIVATE panelhost_lib)
target_compile_definitions(panelhost PRIVATE PANEL_MODULES_DIR="${PANEL_MODULES_DIR}"
                                             PANEL_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
add_dependencies(panelhost ${PANEL_MODULE_TARGETS})

if(PANEL_TESTS)
  enable_testing()
  include(cmake/windows_tests.cmake)
endif()
