// The commands of a scenario script, read once from its lines: every word is
// checked and converted when the script is read, so the runner only carries
// them out. A command kind is a record here, an entry in the table of
// host/script/script_parse.cpp that reads it, and an overload of the runner
// that carries it out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "host/sim/flight/flight_dynamics.h"

namespace panelhost {

// Pixel coordinates of scripts lie within this distance of the bitmap's
// origin: far beyond any gauge, and far enough from the 32-bit limits that
// offsets into mouse areas cannot overflow.
inline constexpr int32_t kMaxScriptCoordinate = 1'000'000;
// A drag calls its handler once a step, without ticks.
inline constexpr int32_t kMaxDragSteps = 1'000'000;
// A `calc` expression is at most this long, bytes, and a run sets at most
// this many different ones: the simulator keeps each for as long as it
// lives, since a gauge may have bound itself to it.
inline constexpr std::size_t kMaxCalcExpression = 1024;
inline constexpr std::size_t kMaxCalcExpressions = 4096;

struct ModuleCommand {
  std::string name;
};

struct GaugeCommand {
  std::string name;
};

struct SetCommand {
  uint32_t token;
  double value;
};

struct SetiCommand {
  uint32_t token;
  int32_t value;
};

struct CalcCommand {
  std::string expression;
  double value;
};

struct TickCommand {
  uint32_t count;
};

struct ClickCommand {
  std::string gauge;
  int32_t x, y;
};

struct DragCommand {
  std::string gauge;
  int32_t x1, y1, x2, y2;
  int32_t steps;  // 1 to kMaxDragSteps
};

struct HoldCommand {
  std::string gauge;
  int32_t x, y;
  int32_t repeats;  // ticks the button is held, at least 0
};

struct WheelCommand {
  std::string gauge;
  int32_t x, y;
  bool up;
};

// The left button pressed on a gauge and held there (its press call made),
// then moved while held (a drag call to the pressed area), with ticks between
// if the script has them: a hand at the live panel, as `drag` cannot say.
struct PressCommand {
  std::string gauge;
  int32_t x, y;
};

struct MoveCommand {
  std::string gauge;
  int32_t x, y;
};

struct UnloadCommand {};

struct ModelCommand {
  bool on;
};

// A setting of the aircraft model (host/sim/model/model_settings.h), its
// words checked when the script is read.
struct ModelSettingCommand {
  std::vector<std::string> words;  // after `model`
};

enum class ReleaseWhat : uint8_t { Token, Calculator, All };

// Hands a value a script set back to the aircraft model.
struct ReleaseCommand {
  ReleaseWhat what;
  uint32_t token = 0;      // ReleaseWhat::Token
  std::string expression;  // ReleaseWhat::Calculator
};

enum class PrintWhat : uint8_t { Gauge, Token, Sound };

struct PrintCommand {
  PrintWhat what;
  std::string gauge;   // PrintWhat::Gauge
  uint32_t token = 0;  // PrintWhat::Token
  bool named = false;  // the script named the token: its name is printed too
};

enum class ExpectKind : uint8_t { Key, NoKey, NoSound, Sound, Hidden, Shown, Value, Text, Tooltip };
// Which update result of an element `expect value` compares.
enum class ValueAxis : uint8_t { Value, X, Y, Rotation };

struct ExpectCommand {
  ExpectKind kind;
  std::string gauge;   // the element and tooltip kinds
  uint32_t index = 0;  // element index
  uint32_t event = 0;  // ExpectKind::Key
  int32_t value = 0;   // ExpectKind::Key
  std::string text;    // sound file, tooltip or element text
  ValueAxis axis = ValueAxis::Value;
  double expected = 0;  // ExpectKind::Value
  double tolerance = 1e-9;
  // What a failure record says was expected, in the script's own words (an
  // element by its number, however the script named it), and what it says
  // when the gauge has no such element.
  std::string description;
  std::string missing_element;
};

struct RenderCommand {
  std::string gauge;  // empty: the whole panel
  std::string file;
};

// The flight (host/sim/flight/): `flight on|off` starts or ends JSBSim;
// `fly pitch DEG bank DEG` holds an attitude, `fly off` lets go of it,
// `fly controls ELEVATOR AILERON RUDDER` sets the pilot's hands (-1 to +1),
// `fly until QUANTITY >|< VALUE SECONDS` ticks until the flight gets there
// (failing after SECONDS), `fly expect QUANTITY MIN MAX` checks a figure,
// `fly print` writes every quantity into the trace.
enum class FlyWhat : uint8_t { Start, Stop, Hold, Off, Controls, Until, Expect, Print };
struct FlyCommand {
  FlyWhat what = FlyWhat::Off;
  FlightQuantity quantity = FlightQuantity::Airspeed;
  double a = 0, b = 0, c = 0;  // pitch, bank; elevator, aileron, rudder; value, seconds; min, max
  bool above = true;           // `fly until`: > rather than <
  std::string description;     // the line's own words, for a failure record
};
using CommandBody =
    std::variant<ModuleCommand, GaugeCommand, SetCommand, SetiCommand, CalcCommand, TickCommand,
                 ClickCommand, DragCommand, HoldCommand, WheelCommand, UnloadCommand, ModelCommand,
                 PrintCommand, ExpectCommand, RenderCommand, ModelSettingCommand, ReleaseCommand,
                 PressCommand, MoveCommand, FlyCommand>;

struct ScriptCommand {
  int line = 0;
  bool runs_module_code = false;  // its key events and sounds are what `expect` looks at
  CommandBody body;
};

}  // namespace panelhost
