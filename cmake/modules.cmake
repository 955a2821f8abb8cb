# The gauge modules, described once for every platform: the sources of each
# folder, and each module with its output name (the name the panel
# configuration gives it), the folders it is made of and its own extra
# sources. CMakeLists.txt (Linux) and cmake/windows.cmake each define
# add_gauge_module(target output_name sources...), how that platform builds a
# module, and then call add_panel_modules().

# ---- Sources, a list a folder ----------------------------------------------------
# The gauge core compiled into every module (core/shared_panel_state.cpp is
# the main module's own, an extra source of it).
set(PANEL_CORE_SOURCES
  core/click_sound.cpp core/library_entry.cpp core/module_frame.cpp core/panel_service.cpp
  core/stored_file.cpp)
set(PANEL_FOLDER_controls
  controls/aileron_trim.cpp controls/flaps.cpp controls/ics_panel.cpp controls/speed_card.cpp
  controls/toebrakes.cpp)
set(PANEL_FOLDER_engine
  engine/fuel_flow_torque.cpp engine/gas_generator.cpp engine/itt.cpp engine/propeller_rpm.cpp)
set(PANEL_FOLDER_fuel
  fuel/fuel_panel.cpp fuel/fuel_panel_clicks.cpp fuel/fuel_panel_crossfeed.cpp
  fuel/fuel_panel_update.cpp fuel/fuel_quantity.cpp fuel/starter_panel.cpp fuel/totalizer.cpp)
set(PANEL_FOLDER_quadrant quadrant/throttle.cpp)
# The sound engine is compiled into the main module like any of its sources,
# on every platform; the Linux build also makes it a library of its own for
# its tests, benchmarks and fuzz targets (PANEL_SOUND_ENGINE_SOURCES).
set(PANEL_SOUND_ENGINE_SOURCES warning/sound_engine.cpp)
set(PANEL_FOLDER_warning
  warning/annunciator.cpp ${PANEL_SOUND_ENGINE_SOURCES} warning/stall.cpp
  warning/warning_lights.cpp warning/xml_sounds.cpp)
set(PANEL_FOLDER_wiper wiper/wiper.cpp)
set(PANEL_FOLDER_standby standby/standby_ai.cpp)

# ---- The modules -------------------------------------------------------------------
# panel_module(name output_name FOLDERS folder... SOURCES extra...) adds the
# module whose target is module_<name>.
set(PANEL_MODULES)
macro(panel_module name output_name)
  cmake_parse_arguments(PANEL_MODULE_ARG "" "" "FOLDERS;SOURCES" ${ARGN})
  list(APPEND PANEL_MODULES ${name})
  set(PANEL_MODULE_${name}_OUTPUT ${output_name})
  set(PANEL_MODULE_${name}_SOURCES ${PANEL_MODULE_ARG_SOURCES})
  foreach(folder ${PANEL_MODULE_ARG_FOLDERS})
    list(APPEND PANEL_MODULE_${name}_SOURCES ${PANEL_FOLDER_${folder}})
  endforeach()
endmacro()

panel_module(vintra_v2 Vintra_V2 FOLDERS controls engine fuel quadrant warning
             SOURCES modules/vintra_v2.cpp core/shared_panel_state.cpp)
panel_module(vintra_wiper Vintra.wiper FOLDERS wiper SOURCES modules/vintra_wiper.cpp)
panel_module(stby_ai QMRT_KX4_STBY_AI FOLDERS standby SOURCES modules/qmrt_kx4_stby_ai.cpp)

# Builds every module with the platform's add_gauge_module; sets
# PANEL_MODULE_TARGETS and PANEL_MODULE_OUTPUT_NAMES (in the same order).
macro(add_panel_modules)
  set(PANEL_MODULE_TARGETS)
  set(PANEL_MODULE_OUTPUT_NAMES)
  foreach(module ${PANEL_MODULES})
    add_gauge_module(module_${module} ${PANEL_MODULE_${module}_OUTPUT} ${PANEL_MODULE_${module}_SOURCES})
    list(APPEND PANEL_MODULE_TARGETS module_${module})
    list(APPEND PANEL_MODULE_OUTPUT_NAMES ${PANEL_MODULE_${module}_OUTPUT})
  endforeach()
endmacro()
