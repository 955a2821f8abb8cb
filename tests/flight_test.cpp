// The flight behind the panel: JSBSim as a child process, ended on every way
// out, its socket out of everybody else's reach, its properties checked at
// start; the propeller's thrust from the engine; the same script giving the
// same trace. The panel's answers to the flight are checked by
// tests/scenarios/flight_panel_answers.scn and examples/first_flight.scn.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/panel/panel_config.h"
#include "host/script/script.h"
#include "host/sim/flight/flight.h"
#include "host/sim/model/aircraft_model.h"
#include "host/sim/sim_state.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using panelhost::JsbsimFlight;

const char* jsbsim() {
  for (const char* candidate : {"/opt/jsbsim/JSBSim", "/usr/games/JSBSim"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return nullptr;
}

#define NEED_JSBSIM()                                                 \
  if (jsbsim() == nullptr) GTEST_SKIP() << "JSBSim is not installed"; \
  static_assert(true)

bool alive(pid_t pid) { return kill(pid, 0) == 0; }

// A folder of the test's own, removed at its end.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string name = (fs::temp_directory_path() / "flight-test-XXXXXX").string();
    path = mkdtemp(name.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

TEST(Flight, WithoutJsbsimThereIsNoFlightAndTheReasonIsGiven) {
  setenv("PANELHOST_JSBSIM", "/nonexistent/JSBSim", 1);
  std::string why;
  EXPECT_EQ(panelhost::start_flight(why), nullptr);
  EXPECT_NE(why.find("JSBSim is not installed"), std::string::npos) << why;
  // A script that needs the flight stops at `flight on`, once, with status 77.
  panelhost::Host host(paneltest::real_modules());
  std::ostringstream trace, errors;
  panelhost::ScriptRunner runner(host, trace, errors);
  std::istringstream script("flight on\ntick 3\n");
  EXPECT_EQ(runner.run(script), panelhost::kExitNoFlight);
  EXPECT_EQ(errors.str(), "line 1: " + why + "\n");
  EXPECT_EQ(host.ticks(), 0u);
  unsetenv("PANELHOST_JSBSIM");
}

// `flight` and `fly` lines are checked when the script is read; `fly` needs
// the flight started.
TEST(Flight, FlyLinesAreCheckedWhenRead) {
  struct Case {
    const char* line;
    const char* error;  // nullptr: read
  };
  // clang-format off
  const Case cases[] = {
      {"flight on",                      nullptr},
      {"flight maybe",                   "flight is on or off"},
      {"fly pitch 8 bank -20",           nullptr},
      {"fly pitch up bank 0",            "fly pitch DEG bank DEG takes two numbers"},
      {"fly pitch nan bank 0",           "fly pitch DEG bank DEG takes two numbers"},
      {"fly controls 0.5 -1 0",          nullptr},
      {"fly controls 1 2",               "fly takes pitch/bank, controls, until, expect, print or off"},
      {"fly until airspeed_kt > 80 60",  nullptr},
      {"fly until speed > 80 60",        "fly until: unknown quantity 'speed'"},
      {"fly until airspeed_kt = 80 60",  "fly until QUANTITY > or < VALUE SECONDS"},
      {"fly until airspeed_kt < 80 0",   "fly until takes a value and a time of 1 to 3600 seconds"},
      {"fly until airspeed_kt < 80 4000", "fly until takes a value and a time of 1 to 3600 seconds"},
      {"fly expect stall_kt 60 80",      nullptr},
      {"fly expect stall_kt 80 60",      "fly expect QUANTITY MIN MAX"},
      {"fly off",                        nullptr},
      {"fly print",                      nullptr},
      {"fly sideways",                   "fly takes pitch/bank, controls, until, expect, print or off"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::istringstream in(c.line);
    std::vector<panelhost::ScriptCommand> commands;
    std::string error;
    const bool read = panelhost::parse_script(in, commands, error);
    if (c.error == nullptr) {
      EXPECT_TRUE(read) << c.line << ": " << error;
    } else {
      EXPECT_FALSE(read) << c.line;
      EXPECT_EQ(error, std::string("line 1: ") + c.error) << c.line;
    }
  }
  panelhost::Host host(paneltest::real_modules());
  std::ostringstream trace, errors;
  panelhost::ScriptRunner runner(host, trace, errors);
  std::istringstream script("fly pitch 5 bank 0\n");
  EXPECT_EQ(runner.run(script), panelhost::kExitMalformed);
  EXPECT_EQ(errors.str(), "line 1: fly needs the flight: `flight on` first\n");
}

TEST(Flight, TheChildEndsWithTheFlight) {
  NEED_JSBSIM();
  pid_t pid = -1;
  {
    JsbsimFlight flight(jsbsim(), PANEL_SOURCE_DIR "/aircraft/vintra");
    ASSERT_TRUE(flight.ok()) << flight.why();
    pid = flight.pid();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(alive(pid));
  }
  // Ended and reaped: the process id is free.
  EXPECT_FALSE(alive(pid));
}

// panelhost killed outright (no destructor runs): the kernel ends JSBSim.
TEST(Flight, TheChildEndsWhenPanelhostDies) {
  NEED_JSBSIM();
  // Orphans come to this process, so that the child's end can be waited for.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t host = fork();
  ASSERT_GE(host, 0);
  if (host == 0) {
    JsbsimFlight flight(jsbsim(), PANEL_SOURCE_DIR "/aircraft/vintra");
    const pid_t child = flight.ok() ? flight.pid() : -1;
    if (write(pipe_fds[1], &child, sizeof child) != sizeof child) _exit(1);
    raise(SIGKILL);
  }
  pid_t child = -1;
  ASSERT_EQ(read(pipe_fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ASSERT_GT(child, 0);
  waitpid(host, nullptr, 0);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 500 && ended == 0; ++i) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(ended, child) << "JSBSim runs on after its host died";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// JSBSim dying under the flight stops the flight, not the panel.
TEST(Flight, TheFlightStopsWhenJsbsimDies) {
  NEED_JSBSIM();
  panelhost::SimState sim;
  panelhost::AircraftModel model;
  model.prepare(sim);
  JsbsimFlight flight(jsbsim(), PANEL_SOURCE_DIR "/aircraft/vintra");
  ASSERT_TRUE(flight.ok()) << flight.why();
  for (int i = 0; i < 5; ++i) flight.advance(sim, model);
  EXPECT_EQ(sim.number(60), 1.0);  // standing on its wheels
  ASSERT_EQ(kill(flight.pid(), SIGKILL), 0);
  flight.advance(sim, model);
  EXPECT_FALSE(flight.flying());
  EXPECT_FALSE(flight.why().empty());
  flight.advance(sim, model);  // and on, without it
  EXPECT_EQ(sim.number(60), 1.0);
}

// Where the system gives the child a network namespace of its own, nothing
// listens at JSBSim's port on this machine's loopback.
TEST(Flight, TheSocketIsOutOfReach) {
  NEED_JSBSIM();
  JsbsimFlight flight(jsbsim(), PANEL_SOURCE_DIR "/aircraft/vintra");
  ASSERT_TRUE(flight.ok()) << flight.why();
  if (!flight.private_network()) GTEST_SKIP() << "no network namespace here";
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(flight.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_NE(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(s);
}

// A property JSBSim does not know is found at start, not by a hang later.
TEST(Flight, EveryPropertyIsCheckedAtStart) {
  NEED_JSBSIM();
  TempDir dir;
  const fs::path source = PANEL_SOURCE_DIR "/aircraft/vintra";
  std::ifstream in(source / "vintra.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string xml = text.str();
  const std::string declaration = "<property value=\"0\"> fcs/thrust-right-lbs </property>";
  const std::size_t at = xml.find(declaration);
  ASSERT_NE(at, std::string::npos);
  xml.erase(at, declaration.size());
  // The force reads the property still; give it one JSBSim makes itself.
  const std::string use = "<property> fcs/thrust-right-lbs </property>";
  xml.replace(xml.find(use), use.size(), "<property> fcs/thrust-left-lbs </property>");
  std::ofstream(dir.path / "vintra.xml") << xml;
  fs::copy_file(source / "reset00.xml", dir.path / "reset00.xml");
  JsbsimFlight flight(jsbsim(), dir.path.string());
  EXPECT_FALSE(flight.ok());
  EXPECT_NE(flight.why().find("fcs/thrust-right-lbs"), std::string::npos) << flight.why();
  EXPECT_LT(flight.pid(), 0);
}

TEST(Flight, PropellerThrustFromTheEngine) {
  constexpr double kSeaLevel = 0.0023769;  // slug/ft3
  struct Case {
    double shp, rpm, blade, speed;
    double low, high;  // pounds
  };
  // clang-format off
  const Case cases[] = {
      {620, 2000, 0.5,   0,   2200, 2450},  // take-off power, standing: momentum theory
      {620, 2000, 0.5,   200, 1300, 1400},  // at 118 kt: 0.8 x 620 shp x 550 / 200 ft/s
      {45,  1150, 0.21,  0,   350,  450},   // ground idle
      {620, 2000, 1.5,   0,   0,    0},     // feathered
      {620, 0,    0.5,   0,   0,    0},     // propeller at rest
      {45,  1150, 0.105, 0,   175,  225},   // half way into the beta range
      {300, 1900, -0.25, 0,  -1000, -800},  // full reverse
      {-5,  1000, 0.5,   0,   0,    0},     // no power
  };
  // clang-format on
  for (const Case& c : cases) {
    const double t = JsbsimFlight::thrust(c.shp, c.rpm, c.blade, c.speed, kSeaLevel);
    EXPECT_GE(t, c.low) << c.shp << " shp, blade " << c.blade << ", " << c.speed << " ft/s";
    EXPECT_LE(t, c.high) << c.shp << " shp, blade " << c.blade << ", " << c.speed << " ft/s";
  }
}

// Lock step: the same script flies the same flight, byte for byte.
TEST(Flight, TheSameScriptGivesTheSameTrace) {
  NEED_JSBSIM();
  std::string traces[2];
  for (std::string& out : traces) {
    TempDir root;
    panelhost::Host host(paneltest::real_modules(root.path.string()));
    std::ostringstream trace, errors;
    panelhost::ScriptRunner runner(host, trace, errors);
    std::ifstream script(PANEL_SOURCE_DIR "/tests/scenarios/flight_panel_answers.scn");
    EXPECT_EQ(runner.run(script), panelhost::kExitPassed) << errors.str();
    host.unload();
    out = trace.str();
  }
  EXPECT_GT(traces[0].size(), 10000u);
  if (traces[0] != traces[1]) {
    std::size_t at = 0;
    while (traces[0][at] == traces[1][at]) ++at;
    ADD_FAILURE() << "the traces part at byte " << at << ": " << traces[0].substr(at, 200) << " | "
                  << traces[1].substr(at, 200);
  }
}

// Each of the pilot's hands moves the aircraft its own way, in the air after
// the example flight's take-off: the stick back raises the nose, the stick
// to the right lowers the right wing, the right pedal yaws the nose right.
TEST(Flight, EachControlMovesTheAircraftTheWayThePilotsHandDoes) {
  NEED_JSBSIM();
  // The example flight up to its climb through 800 ft, without its pictures.
  const std::string climbing = "fly until altitude_ft > 800 60";
  std::ifstream example(PANEL_SOURCE_DIR "/examples/first_flight.scn");
  std::string climb, line;
  while (std::getline(example, line)) {
    if (!line.starts_with("render ")) climb += line + "\n";
    if (line == climbing) break;
  }
  ASSERT_NE(climb.find(climbing), std::string::npos);
  panelhost::PanelConfig config;
  std::string error;
  ASSERT_TRUE(panelhost::read_panel_config(PANEL_SOURCE_DIR "/examples/panel.cfg", config, error))
      << error;
  struct Case {
    const char* hands;  // elevator, ailerons, rudder
    panelhost::FlightQuantity quantity;
    const char* what;  // the quantity grows
  };
  const Case cases[] = {
      {"0.3 0 0", panelhost::FlightQuantity::Pitch, "stick back: nose up"},
      {"0 0.3 0", panelhost::FlightQuantity::Bank, "stick right: right wing down"},
      {"0 0 0.5", panelhost::FlightQuantity::Heading, "right pedal: nose right"},
  };
  for (const Case& c : cases) {
    TempDir root;
    panelhost::Host host(paneltest::real_modules(root.path.string()));
    panelhost::place_panel(host, config);
    std::ostringstream trace, errors;
    panelhost::ScriptRunner runner(host, trace, errors);
    std::istringstream take_off(climb);
    ASSERT_EQ(runner.run(take_off), panelhost::kExitPassed) << errors.str();
    ASSERT_NE(host.flight(), nullptr);
    const double before = host.flight()->quantity(c.quantity);
    std::istringstream hands("fly off\nfly controls " + std::string(c.hands) + "\ntick 9\n");
    ASSERT_EQ(runner.run(hands), panelhost::kExitPassed) << errors.str();
    const double after = host.flight()->quantity(c.quantity);
    EXPECT_GT(after - before, 1.0) << c.what << ": " << before << " then " << after << " degrees";
    host.unload();
  }
}

}  // namespace
