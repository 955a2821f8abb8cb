// panelhost: loads the gauge modules as the simulator would and lets a person
// or a test work the panel.
//
//   panelhost list
//   panelhost script FILE|-
//   panelhost run [--panel FILE] [--ticks N] [--out FILE.png] [SCRIPT]
//   panelhost render [--panel FILE] [--ticks N] [--gauge NAME] [--night] [SCRIPT] --out FILE.png
//   panelhost profile [--panel FILE] [--ticks N] [SCRIPT]
//   panelhost serve [--panel FILE] [--port N] [--listen ADDRESS] [--record FILE.scn] [--no-flight]
//   [SCRIPT]
//
// Global options: --modules DIR (the modules folder), --root DIR (the
// simulator's main folder: click sounds, wave files and stored files; the
// current directory by default).
#if defined(_WIN32)
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "host/panel/gauge_catalog.h"
#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "host/panel/text_file.h"
#include "host/panel/tick_profile.h"
#if !defined(_WIN32)
#include "host/render/render.h"
#endif
#include "host/script/script.h"
#include "host/script/trace.h"
#if PANELHOST_SERVE
#include "host/serve/server.h"
#endif
#if defined(_WIN32)
#include "host/windows/observed_imports.h"
#endif

namespace {

using namespace panelhost;

std::string default_modules_dir() {
  if (const char* env = std::getenv("PANELHOST_MODULES"); env && *env) return env;
  std::error_code ec;
#if defined(_WIN32)
  char name[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, name, MAX_PATH);
  const std::filesystem::path exe(std::string(name, length < MAX_PATH ? length : 0));
#else
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
  if (!ec) {
    const auto beside = exe.parent_path().parent_path() / "modules";
    if (std::filesystem::exists(beside / ("Vintra_V2" + std::string(kModuleSuffix)))) {
      return beside.string();
    }
  }
  return PANEL_MODULES_DIR;
}

ExitStatus list_gauges(Host& host) {
  std::cout << std::left << std::setw(18) << "MODULE" << std::setw(34) << "GAUGE" << std::setw(8)
            << "WIDTH"
            << "FORMAT\n";
  for (std::string_view name : kModuleNames) {
    LoadedModule& module = host.load_module(name);
    for (const panel::GaugeHeader* gauge : module.gauges()) {
      const bool oldest = gauge->header_version == panel::kGaugeHeaderVersionOld;
      std::cout << std::setw(18) << module.name() << std::setw(34) << gauge->name << std::setw(8)
                << (std::to_string(gauge->default_width_mm) + " mm")
                << (oldest ? "oldest (610)" : "newer (800)") << '\n';
    }
  }
  return kExitPassed;
}

// Runs the script in `file` ("-" for standard input) and prints its trace.
ExitStatus run_script_file(Host& host, const std::string& file, const std::string& picture_dir) {
  std::string text;
  std::string error;
  if (!read_text_file(file, text, error)) {
    std::cerr << error << '\n';
    return kExitMalformed;
  }
  std::istringstream in(text);
  ScriptRunner runner(host, std::cout, std::cerr);
#if !defined(_WIN32)
  ScriptPictures pictures;
  runner.set_pictures(&pictures);
#endif
  runner.set_picture_dir(picture_dir);
  const ExitStatus status = runner.run(in);
  // The panel is unloaded when the run ends, as the simulator unloads it on
  // exit; what the gauges write then (stored files) is traced too.
  host.unload();
  runner.trace().flush_events();
  return status;
}

struct PictureRequest {
  std::string out;    // the picture's file; empty for none
  std::string gauge;  // one gauge instead of the whole panel
  bool night = false;
};

#if !defined(_WIN32)
// Writes the panel (or one gauge of it) as the host holds it now.
ExitStatus write_picture(Host& host, const PanelConfig& config, const PictureRequest& picture) {
  BitmapStore bitmaps;
  const RenderOptions options{.night = picture.night};
  bool written = false;
  if (!picture.gauge.empty()) {
    PlacedGauge* gauge = host.find_gauge(picture.gauge);
    if (gauge == nullptr) {
      std::cerr << "no gauge '" << picture.gauge << "' is placed\n";
      return kExitMalformed;
    }
    written = render_gauge(*gauge, bitmaps, options).write_png(picture.out);
  } else {
    PanelRenderer renderer(bitmaps, &config);
    written = renderer.render(host, options).write_png(picture.out);
  }
  if (!written) {
    std::cerr << "cannot write the picture " << picture.out << '\n';
    return kExitPictureNotWritten;
  }
  return kExitPassed;
}
#endif

// Reads the panel configuration and the script (if one is given) whole,
// before anything is placed, so that a file that cannot be read or is
// malformed runs nothing; false once the reason is on standard error.
bool read_panel_and_script(const std::string& panel_file, const std::string& script,
                           PanelConfig& config, std::vector<ScriptCommand>& commands) {
  std::string error;
  if (!read_panel_config(panel_file, config, error)) {
    std::cerr << error << '\n';
    return false;
  }
  for (const std::string& warning : config.warnings) std::cerr << warning << '\n';
  if (script.empty()) return true;
  std::string text;
  if (!read_text_file(script, text, error)) {
    std::cerr << error << '\n';
    return false;
  }
  std::istringstream in(text);
  if (!parse_script(in, commands, error)) {
    std::cerr << error << '\n';
    return false;
  }
  return true;
}

// Places the panel, runs the script and the extra ticks; with `trace` prints
// the trace ending with every gauge's state; writes the picture if asked.
ExitStatus run_panel(Host& host, const std::string& panel_file, int64_t ticks,
                     const std::string& script, const std::string& picture_dir,
                     [[maybe_unused]] const PictureRequest& picture, bool trace) {
  PanelConfig config;
  std::vector<ScriptCommand> commands;
  if (!read_panel_and_script(panel_file, script, config, commands)) return kExitMalformed;
  std::ostream discarded(nullptr);  // render: the trace goes nowhere, and is not kept
  ScriptRunner runner(host, trace ? static_cast<std::ostream&>(std::cout) : discarded, std::cerr);
#if !defined(_WIN32)
  ScriptPictures pictures(&config);
  runner.set_pictures(&pictures);
#endif
  runner.set_picture_dir(picture_dir);
  try {
    place_panel(host, config);
  } catch (const HostError& e) {
    std::cerr << e.what() << '\n';
    return kExitMalformed;
  }
  runner.trace().flush_events();
  ExitStatus status = kExitPassed;
  if (!script.empty()) {
    status = runner.run(commands);
    if (status != kExitPassed && status != kExitExpectFailed) return status;
  }
  host.tick(static_cast<uint64_t>(ticks < 0 ? (script.empty() ? 18 : 0) : ticks));
  runner.trace().flush_events();
  for (const auto& gauge : host.gauges()) runner.trace().write(gauge_record(host, *gauge));
#if !defined(_WIN32)
  if (!picture.out.empty()) {
    if (ExitStatus written = write_picture(host, config, picture); written != kExitPassed) {
      return written;
    }
  }
#endif
  host.unload();
  runner.trace().flush_events();
  return status;
}

// `profile`: places the panel, runs the script if one is given (its trace
// discarded), then times `ticks` ticks part by part.
ExitStatus profile_panel(Host& host, const std::string& panel_file, int64_t ticks,
                         const std::string& script) {
  PanelConfig config;
  std::vector<ScriptCommand> commands;
  if (!read_panel_and_script(panel_file, script, config, commands)) return kExitMalformed;
  std::ostream discarded(nullptr);
  ScriptRunner runner(host, discarded, std::cerr);
  try {
    place_panel(host, config);
  } catch (const HostError& e) {
    std::cerr << e.what() << '\n';
    return kExitMalformed;
  }
  if (const ExitStatus status = runner.run(commands);
      status != kExitPassed && status != kExitExpectFailed) {
    return status;
  }
  print_profile(std::cout, profile_ticks(host, ticks < 1 ? 10000 : static_cast<uint64_t>(ticks)));
  return kExitPassed;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"panelhost: loads the aircraft's gauge modules and works their panel"};
  app.require_subcommand(1);
#if defined(_WIN32)
  // Absolute paths of the machine that runs the tests ("/work/...") are
  // arguments, not options written the Windows way.
  app.allow_windows_style_options(false);
  bool real_services = false;
  app.add_flag("--real-services", real_services,
               "leave the modules' sound and file calls to the system, as a simulator does");
#endif
  std::string modules_dir;
  std::string root_dir;
  app.add_option("--modules", modules_dir, "folder holding the gauge modules");
  app.add_option("--root", root_dir, "the simulator's main folder (default: current directory)");

  CLI::App* list = app.add_subcommand("list", "list every module's gauges");
  CLI::App* script = app.add_subcommand("script", "run a scenario script, print its trace");
  std::string script_file;
  script->add_option("FILE", script_file, "script file, or - for standard input")->required();
  CLI::App* run =
      app.add_subcommand("run", "place a panel, optionally run a script, print the trace");
  std::string panel_file = std::string(PANEL_EXAMPLES_DIR) + "/panel.cfg";
  std::string ticks_text;
  std::string run_script;
  run->add_option("--panel", panel_file, "panel configuration file");
  CLI::Option* run_ticks = run->add_option(
      "--ticks", ticks_text, "ticks to run after the script (default 18 without a script)");
  run->add_option("SCRIPT", run_script, "script to run on the placed panel");
  PictureRequest picture;
  CLI::Option* render_ticks = nullptr;  // the Windows host draws no pictures
#if !defined(_WIN32)
  run->add_option("--out", picture.out, "also write a picture of the panel at the end (PNG)");
  CLI::App* render = app.add_subcommand(
      "render", "place a panel, optionally run a script, write a picture of the panel");
  render->add_option("--panel", panel_file, "panel configuration file");
  render_ticks = render->add_option("--ticks", ticks_text,
                                    "ticks to run after the script (default 18 without a script)");
  render->add_option("--out", picture.out, "the picture to write (PNG)")->required();
  render->add_option("--gauge", picture.gauge, "draw only this gauge, at its own size");
  render->add_flag("--night", picture.night, "night lighting: all but bright elements dimmed");
  render->add_option("SCRIPT", run_script, "script to run on the placed panel");
#endif
  CLI::App* profile = app.add_subcommand(
      "profile", "place a panel, optionally run a script, print each gauge's cost per tick");
  profile->add_option("--panel", panel_file, "panel configuration file");
  CLI::Option* profile_ticks_option =
      profile->add_option("--ticks", ticks_text, "ticks to time (default 10000)");
  profile->add_option("SCRIPT", run_script, "script to run on the placed panel first");

#if PANELHOST_SERVE
  // The live panel in a web page, on 127.0.0.1 or the address --listen names.
  CLI::App* serve = app.add_subcommand(
      "serve",
      "work the panel live in a web page (on 127.0.0.1, or --listen ADDRESS with a token)");
  serve::ServeOptions serve_options;
  serve_options.panel_file = panel_file;
  serve->add_option("--panel", serve_options.panel_file, "panel configuration file");
  serve->add_option("--port", serve_options.port, "port to listen on (0: any free port)");
  serve->add_option("--listen", serve_options.listen,
                    "listen on this address of the machine instead of 127.0.0.1, for a screen "
                    "elsewhere; the page's address then carries an access token");
  serve->add_option("--record", serve_options.record_file,
                    "write the session as a scenario script to this file");
  serve->add_option("SCRIPT", serve_options.script_file, "script to run on the placed panel first");
  bool no_flight = false;
  serve->add_flag("--no-flight", no_flight, "keep the aircraft on the ground (no JSBSim)");
#endif

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help is the one "error" that succeeds; every other mistake on the
    // command line is a usage error.
    return app.exit(e) == 0 ? 0 : kExitMalformed;
  }
  // Like a script's `tick N`: a whole number of ticks, 0 to 4294967295.
  int64_t ticks = -1;
  if (run_ticks->count() + (render_ticks ? render_ticks->count() : 0) +
          profile_ticks_option->count() >
      0) {
    uint32_t count = 0;
    const char* end = ticks_text.data() + ticks_text.size();
    auto [ptr, ec] = std::from_chars(ticks_text.data(), end, count);
    if (ec != std::errc() || ptr != end) {
      std::cerr << "--ticks takes a whole number of ticks from 0 to 4294967295, not '" << ticks_text
                << "'\n";
      return kExitMalformed;
    }
    ticks = count;
  }
#if defined(_WIN32)
  panelhost::windows::set_observing(!real_services);
  // The trace is the same bytes on both systems: no CR before each LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif

  // Paths given on the command line are taken from where the command was
  // started, before moving into the simulator's main folder.
  auto absolute = [](std::string& path) {
    if (!path.empty() && path != "-") path = std::filesystem::absolute(path).string();
  };
  // Pictures named in scripts are taken from the folder the command was
  // started in, like the other paths given to it.
  const std::string picture_dir = std::filesystem::current_path().string();
  if (modules_dir.empty()) modules_dir = default_modules_dir();
  absolute(picture.out);
  absolute(modules_dir);
  absolute(script_file);
  absolute(panel_file);
  absolute(run_script);
#if PANELHOST_SERVE
  absolute(serve_options.panel_file);
  absolute(serve_options.script_file);
  absolute(serve_options.record_file);
#endif
#if defined(_WIN32)
  const bool entered = root_dir.empty() || _chdir(root_dir.c_str()) == 0;
#else
  const bool entered = root_dir.empty() || chdir(root_dir.c_str()) == 0;
#endif
  if (!entered) {
    std::cerr << "cannot enter the main folder " << root_dir << '\n';
    return kExitMalformed;
  }

  try {
    Host host(HostOptions{.modules_dir = modules_dir, .root_dir = "."});
    if (*list) return list_gauges(host);
#if PANELHOST_SERVE
    if (*serve) {
      // The live panel flies when JSBSim is there; without it, it says why
      // once and works on the ground.
      if (!no_flight) {
        std::string why;
        host.set_flight(start_flight(why));
        if (host.flight() == nullptr) std::cerr << why << '\n';
      }
      return serve::serve(host, serve_options);
    }
#endif
    if (*script) return run_script_file(host, script_file, picture_dir);
    if (*profile) return profile_panel(host, panel_file, ticks, run_script);
    return run_panel(host, panel_file, ticks, run_script, picture_dir, picture, run->parsed());
  } catch (const HostError& e) {
    std::cerr << e.what() << '\n';
    return kExitMalformed;
  } catch (const std::exception& e) {
    std::cerr << "panelhost: " << e.what() << '\n';
    return kExitMalformed;
  }
}
