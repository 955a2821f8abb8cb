// `panelhost serve`: the live panel over HTTP and WebSocket, on 127.0.0.1 or,
// for a screen on another machine, on one address given with --listen, then
// behind an access token made at start. One thread runs the network, the tick timer, the ticks and
// the pointer, since the host is single-threaded.
#pragma once

#include <cstdint>
#include <string>

#include "host/panel/panel_host.h"
#include "host/script/exit_status.h"

namespace panelhost::serve {

struct ServeOptions {
  std::string panel_file;
  std::string script_file;  // run first, to set up a state; empty for none
  std::string record_file;  // the session as a scenario script; empty for none
  uint16_t port = 8018;     // 0 for any free port
  std::string listen;       // an address of this machine; empty for 127.0.0.1 without a token
};

// Runs until SIGINT or SIGTERM, then unloads the panel (stored files are
// written). Returns the process's exit status.
ExitStatus serve(Host& host, const ServeOptions& options);

}  // namespace panelhost::serve
