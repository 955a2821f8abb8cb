// panelhost: loads the gauge modules as the simulator would and lets a person
// or a test work the panel.
//
//   panelhost list
//   panelhost script FILE|-
//   panelhost run [--panel FILE] [--ticks N] [--out FILE.png] [SCRIPT]
//   panelhost render [--panel FILE] [--ticks N] [--gauge NAME] [--night] [SCRIPT] --out FILE.png
//   panelhost serve [--panel FILE] [--port N] [--record FILE.scn] [SCRIPT]
//
// Global options: --modules DIR (the modules folder), --root DIR (the
// simulator's main folder: click sounds, wave files and stored files; the
// current directory by default).
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "host/panel/gauge_catalog.h"
#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "host/render/render.h"
#include "host/script/script.h"
#include "host/script/trace.h"
#if PANELHOST_SERVE
#include "host/serve/server.h"
#endif

namespace {

using namespace panelhost;

std::string default_modules_dir() {
  if (const char* env = std::getenv("PANELHOST_MODULES"); env && *env) return env;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto beside = exe.parent_path().parent_path() / "modules";
    if (std::filesystem::exists(beside / "Vintra_V2.so")) return beside.string();
  }
  return PANEL_MODULES_DIR;
}

int list_gauges(Host& host) {
  std::cout << std::left << std::setw(18) << "MODULE" << std::setw(34) << "GAUGE" << std::setw(8)
            << "WIDTH" << std::setw(14) << "FORMAT"
            << "STATUS\n";
  for (std::string_view name : kModuleNames) {
    LoadedModule& module = host.load_module(name);
    for (const panel::GaugeHeader* gauge : module.gauges()) {
      const bool oldest = gauge->header_version == panel::kGaugeHeaderVersionOld;
      std::cout << std::setw(18) << module.name() << std::setw(34) << gauge->name << std::setw(8)
                << (std::to_string(gauge->default_width_mm) + " mm")
                << std::setw(14) << (oldest ? "oldest (610)" : "newer (800)")
                << (catalog_complete(module.name(), gauge->name) ? "complete" : "face only")
                << '\n';
    }
  }
  return 0;
}

int run_script_stream(Host& host, std::istream& in, const std::string& picture_dir) {
  ScriptRunner runner(host, std::cout, std::cerr);
  ScriptPictures pictures;
  runner.set_pictures(&pictures);
  runner.set_picture_dir(picture_dir);
  const int status = runner.run(in);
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

// Writes the panel (or one gauge of it) as the host holds it now.
int write_picture(Host& host, const PanelConfig& config, const PictureRequest& picture) {
  BitmapStore bitmaps;
  const RenderOptions options{.night = picture.night};
  bool written = false;
  if (!picture.gauge.empty()) {
    PlacedGauge* gauge = host.find_gauge(picture.gauge);
    if (gauge == nullptr) {
      std::cerr << "no gauge '" << picture.gauge << "' is placed\n";
      return kScriptMalformed;
    }
    written = render_gauge(*gauge, bitmaps, options).write_png(picture.out);
  } else {
    PanelRenderer renderer(bitmaps, &config);
    written = renderer.render(host, options).write_png(picture.out);
  }
  if (!written) {
    std::cerr << "cannot write the picture " << picture.out << '\n';
    return kScriptMalformed;
  }
  return kScriptPassed;
}

// Places the panel, runs the script and the extra ticks; with `trace` prints
// the trace ending with every gauge's state; writes the picture if asked.
int run_panel(Host& host, const std::string& panel_file, int ticks, const std::string& script,
              const std::string& picture_dir, const PictureRequest& picture, bool trace) {
  std::ifstream panel_in(panel_file);
  if (!panel_in) {
    std::cerr << "cannot read panel configuration " << panel_file << '\n';
    return kScriptMalformed;
  }
  PanelConfig config;
  std::string error;
  if (!parse_panel_config(panel_in, config, error)) {
    std::cerr << panel_file << ": " << error << '\n';
    return kScriptMalformed;
  }
  std::ostringstream discarded;
  ScriptRunner runner(host, trace ? static_cast<std::ostream&>(std::cout) : discarded, std::cerr);
  ScriptPictures pictures(&config);
  runner.set_pictures(&pictures);
  runner.set_picture_dir(picture_dir);
  try {
    place_panel(host, config);
  } catch (const HostError& e) {
    std::cerr << panel_file << ": " << e.what() << '\n';
    return kScriptMalformed;
  }
  runner.trace().flush_events();
  int status = kScriptPassed;
  if (!script.empty()) {
    std::ifstream script_in(script);
    if (!script_in) {
      std::cerr << "cannot read script " << script << '\n';
      return kScriptMalformed;
    }
    status = runner.run(script_in);
    if (status == kScriptMalformed) return status;
  }
  host.tick(ticks < 0 ? (script.empty() ? 18 : 0) : ticks);
  runner.trace().flush_events();
  for (const auto& gauge : host.gauges()) runner.trace().write(gauge_record(host, *gauge));
  if (!picture.out.empty()) {
    if (int written = write_picture(host, config, picture); written != kScriptPassed) {
      return written;
    }
  }
  host.unload();
  runner.trace().flush_events();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"panelhost: loads the aircraft's gauge modules and works their panel"};
  app.require_subcommand(1);
  std::string modules_dir;
  std::string root_dir;
  app.add_option("--modules", modules_dir, "folder holding the gauge modules");
  app.add_option("--root", root_dir, "the simulator's main folder (default: current directory)");

  CLI::App* list = app.add_subcommand("list", "list every module's gauges");
  CLI::App* script = app.add_subcommand("script", "run a scenario script, print its trace");
  std::string script_file;
  script->add_option("FILE", script_file, "script file, or - for standard input")->required();
  CLI::App* run = app.add_subcommand("run", "place a panel, optionally run a script, print the trace");
  std::string panel_file = std::string(PANEL_EXAMPLES_DIR) + "/panel.cfg";
  int ticks = -1;
  std::string run_script;
  run->add_option("--panel", panel_file, "panel configuration file");
  run->add_option("--ticks", ticks, "ticks to run after the script (default 18 without a script)");
  run->add_option("SCRIPT", run_script, "script to run on the placed panel");
  PictureRequest picture;
  run->add_option("--out", picture.out, "also write a picture of the panel at the end (PNG)");
  CLI::App* render = app.add_subcommand(
      "render", "place a panel, optionally run a script, write a picture of the panel");
  render->add_option("--panel", panel_file, "panel configuration file");
  render->add_option("--ticks", ticks, "ticks to run after the script (default 18 without a script)");
  render->add_option("--out", picture.out, "the picture to write (PNG)")->required();
  render->add_option("--gauge", picture.gauge, "draw only this gauge, at its own size");
  render->add_flag("--night", picture.night, "night lighting: all but bright elements dimmed");
  render->add_option("SCRIPT", run_script, "script to run on the placed panel");

#if PANELHOST_SERVE
  // The live panel in a web page on 127.0.0.1.
  CLI::App* serve = app.add_subcommand("serve", "work the panel live in a web page on 127.0.0.1");
  serve::ServeOptions serve_options;
  serve_options.panel_file = panel_file;
  serve->add_option("--panel", serve_options.panel_file, "panel configuration file");
  serve->add_option("--port", serve_options.port, "port to listen on (0: any free port)");
  serve->add_option("--record", serve_options.record_file,
                    "write the session as a scenario script to this file");
  serve->add_option("SCRIPT", serve_options.script_file, "script to run on the placed panel first");
#endif

  CLI11_PARSE(app, argc, argv);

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
  if (!root_dir.empty() && chdir(root_dir.c_str()) != 0) {
    std::cerr << "cannot enter the main folder " << root_dir << '\n';
    return kScriptMalformed;
  }

  try {
    Host host(HostOptions{.modules_dir = modules_dir, .root_dir = "."});
    if (*list) return list_gauges(host);
#if PANELHOST_SERVE
    if (*serve) return serve::serve(host, serve_options);
#endif
    if (*script) {
      if (script_file == "-") return run_script_stream(host, std::cin, picture_dir);
      std::ifstream in(script_file);
      if (!in) {
        std::cerr << "cannot read script " << script_file << '\n';
        return kScriptMalformed;
      }
      return run_script_stream(host, in, picture_dir);
    }
    return run_panel(host, panel_file, ticks, run_script, picture_dir, picture, run->parsed());
  } catch (const HostError& e) {
    std::cerr << e.what() << '\n';
    return kScriptMalformed;
  }
}
