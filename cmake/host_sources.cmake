# The panel host's sources, a list a folder, for every platform. CMakeLists.txt
# (Linux) and cmake/windows.cmake make their libraries of them; the folders
# only one platform builds say so.
set(HOST_SIM_SOURCES
  host/sim/sim_state.cpp host/sim/model/aircraft_model.cpp host/sim/model/key_effects.cpp
  host/sim/model/model_settings.cpp)
# The flight: JSBSim as a child process on Linux; none on Windows.
set(HOST_FLIGHT_SOURCES host/sim/flight/flight.cpp host/sim/flight/jsbsim_link.cpp)
set(HOST_NO_FLIGHT_SOURCES host/sim/flight/no_flight.cpp)
set(HOST_PANEL_SOURCES
  host/panel/bmp_picture.cpp host/panel/gauge_catalog.cpp host/panel/module_loader.cpp
  host/panel/mouse.cpp host/panel/panel_config.cpp host/panel/panel_host.cpp host/panel/pointer.cpp
  host/panel/resources.cpp host/panel/service_table.cpp host/panel/text_file.cpp
  host/panel/tick_profile.cpp)
set(HOST_SCRIPT_SOURCES host/script/script.cpp host/script/script_parse.cpp host/script/trace.cpp)
# Linux only: the renderer (cairo) and the live panel (Boost.Beast, libpng).
set(HOST_RENDER_SOURCES host/render/render.cpp host/render/render_panel.cpp)
set(HOST_SERVE_SOURCES
  host/serve/http_session.cpp host/serve/live_api.cpp host/serve/live_files.cpp
  host/serve/live_flight.cpp host/serve/live_messages.cpp host/serve/live_panel.cpp
  host/serve/live_recording.cpp host/serve/page_session.cpp host/serve/png_encode.cpp
  host/serve/server.cpp host/serve/trace_log.cpp)
# Windows only: the recorders of the modules' imports.
set(HOST_WINDOWS_SOURCES host/windows/observed_imports.cpp)
# The program that draws the modules' bitmaps, run by the build machine.
set(ART_SOURCES
  art/annunciator.cpp art/art_common.cpp art/art_main.cpp art/controls.cpp art/dials.cpp
  art/fuel.cpp art/quadrant.cpp art/standby.cpp art/wiper.cpp)
