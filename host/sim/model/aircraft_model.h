// The aircraft behind the panel: a small twin turboprop whose electrics,
// engines and fuel system answer the panel's own switches and levers. The
// model keeps its own state, advances once per panel tick before the gauges
// read the simulator, and writes what it computes into the tokens the gauges
// read. It is deterministic: the same settings, key events and token writes
// give the same tokens, tick for tick.
//
// A token written from outside (a script's `set`, a test, the live panel) is
// held: the model's tick no longer writes it until it is released. Key events
// still reach the model, and their direct effects (key_effects.h) still land
// on held tokens, since those are the panel's own commands.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "host/sim/sim_state.h"

namespace panelhost {

enum class Side : uint8_t { Left, Right };

enum class Tank : uint8_t { LeftMain, RightMain, LeftExternal, RightExternal };
inline constexpr int kTankCount = 4;

// Failures a procedure can rehearse, each on one engine's side.
enum class ModelFault : uint8_t {
  // The engine burns: its ITT climbs far over the limit (FIRE). Fuel shut off
  // at the engine (condition lever at cut-off and LP cock off) puts it out.
  EngineFire,
  GeneratorFailed,   // the side's generator never comes on line
  BoostPumpStuck,    // both boost pumps of the side stuck off: no boost pressure
  FuelLeak,          // the side's main tank leaks
  BoostPump1Failed,  // boost pump 1 alone delivers nothing
  BoostPump2Failed,  // boost pump 2 alone delivers nothing
  // The starter does not turn: burnt out past its duty limit, or failed by a
  // script.
  StarterFailed,
};
inline constexpr int kFaultCount = 7;

// What one engine is doing, in the units of its instruments. A flight model
// takes the propeller's side of it: shaft power, propeller speed and blade
// angle (reverse below flat pitch).
struct EngineState {
  double ng_pct = 0;             // gas generator speed, percent
  double itt_degc = 15;          // inter-turbine temperature
  double prop_rpm = 0;           // propeller speed
  double shaft_power_shp = 0;    // shaft horsepower delivered to the propeller
  double torque_lbft = 0;        // propeller shaft torque
  double fuel_flow_pph = 0;      // fuel flow to the engine, lb/h
  double oil_psf = 0;            // oil pressure, lb per square foot
  double blade_angle_rad = 1.5;  // propeller blade angle (at rest: feathered)
  bool reverse = false;          // the power lever in the reverse range: reverse pitch
  bool running = false;          // combustion
  bool starter = false;          // starter motor turning the gas generator
  bool ignition = false;         // igniters firing
  bool generator = false;        // generator on line
  // The start switch left START with the engine self-sustaining: the
  // starter-generator works as a generator until the engine stops.
  bool generator_armed = false;
  bool fuel_pressure = false;   // a boost pump delivers to the engine (FUEL LO PRESS out)
  bool fuel_at_engine = false;  // fuel reaches the engine's fuel control
  bool lp_cock_open = false;
  bool start_switch = false;  // the start switch stood at START last tick
  // Ticks fuel and ignition have been at a turning engine above light-off
  // speed, not yet alight.
  int light_off_ticks = 0;
  // Seconds the engine has burnt below self-sustaining speed without the
  // starter (a hung start or a run-down): its fuel control adds fuel, the air
  // does not come, the ITT climbs.
  double stall_s = 0;
  int starved_ticks = 0;  // ticks a running engine has had no fuel
  // Starter duty: its heat, 60 a tick turning and 40 less a tick at rest
  // (the duty's 60 s and 40 s), so that whole ticks count exactly.
  int32_t starter_heat = 0;
  int fire_drill_ticks = 0;  // ticks fuel has been shut off at a burning engine
  // Ticks left of the start switch's last START (or MAN. IGNITION) event: the
  // starter panel repeats it every update while the switch stays there.
  uint8_t start_command = 0;
  uint8_t ignition_command = 0;
};

class AircraftModel {
 public:
  AircraftModel();

  // Gives every token the model writes its slot (so that later writes do not
  // allocate) and notes their values, without changing any token already set.
  void prepare(SimState& sim);
  // One tick of the whole aircraft.
  void advance(SimState& sim);
  // A key event a gauge sent: its direct effect on the tokens, and the
  // commands the model's systems take from it (start switches).
  void key_event(SimState& sim, uint32_t event, int32_t value);

  // ---- Settings (the live panel and scripts) ----
  // Panel power: the panel has no battery switch, so this is its master
  // switch. Turning it on or off hands the panel power token
  // (sim::tok::panel_power, 769) back to the model.
  void set_panel_power(bool on);
  bool panel_power() const { return panel_power_; }
  // Degrees Celsius, limited to the kMinOutsideAir to kMaxOutsideAir an
  // aircraft meets on the ground; a value that is not a number is ignored.
  static constexpr double kMinOutsideAir = -60;
  static constexpr double kMaxOutsideAir = 60;
  void set_outside_air_temperature(double celsius) {
    if (!std::isnan(celsius))
      outside_air_degc_ = std::clamp(celsius, kMinOutsideAir, kMaxOutsideAir);
  }
  double outside_air_temperature() const { return outside_air_degc_; }
  // Fuel in a tank, pounds, limited to the tank's capacity.
  void set_fuel(Tank tank, double pounds);
  double fuel(Tank tank) const { return tanks_[static_cast<int>(tank)]; }
  // What a tank holds when full, and the fuel at its bottom no pump draws.
  static double capacity(Tank tank);
  static double unusable(Tank tank);
  // Operating empty weight plus the fuel on board, kilograms: what the
  // speed card reads.
  double total_weight_kg() const;
  void set_fault(ModelFault fault, Side side, bool on);
  bool fault(ModelFault fault, Side side) const;
  void clear_faults();

  // ---- Holds ----
  // A held token keeps the value it was given: the model's tick does not
  // write it. Tokens the model does not write can be held too (no effect).
  void hold(uint32_t token);
  void release(uint32_t token);
  // The external tank levels and the total weight the model writes are
  // calculator expressions.
  void hold_calculator(std::string_view expression);
  void release_calculator(std::string_view expression);
  void release_all();
  bool held(uint32_t token) const;

  const EngineState& engine(Side side) const { return engines_[static_cast<int>(side)]; }
  uint64_t ticks() const { return ticks_; }

  // Every token the model's tick writes, in the order of its output table.
  static std::span<const uint32_t> output_tokens();

 private:
  struct Output {
    uint64_t bits = 0;  // the value field as the model last wrote or saw it
    TokenType type = TokenType::Float64;
    bool held = false;
    bool release_pending = false;  // released since the last tick: its value is the model's again
  };
  struct CalculatorOutput {
    double value = 0;
    bool held = false;
    bool release_pending = false;
  };

  // Where the state keeps each token and expression the model reads, found
  // once rather than looked up by number every tick.
  struct InputSlots {
    const TokenSlot* power_lever;
    const TokenSlot* prop_lever;
    const TokenSlot* condition;
    const TokenSlot* selector;
    const TokenSlot* boost_pump_2;
    const TokenSlot* lp_cock;
  };
  void bind(const SimState& sim);
  void notice_outside_writes(const SimState& sim);
  void write(SimState& sim, int output, double value);
  void write_int32(SimState& sim, int output, int32_t value);
  void write_calculator(SimState& sim, int index, double value);
  void advance_engine(const SimState& sim, int side, bool bus, bool assisted);
  void feed_engines(const SimState& sim, bool bus);
  void burn_fuel();
  void write_engine(SimState& sim, int side, bool bus);

  std::array<EngineState, 2> engines_{};
  std::array<double, kTankCount> tanks_{};  // fuel in each tank, lb
  // Which tanks feed each engine this tick, as shares of its fuel flow.
  std::array<std::array<double, kTankCount>, 2> feed_{};
  std::array<std::array<bool, 2>, kFaultCount> faults_{};
  std::array<Output, 64> outputs_{};
  static constexpr int kCalculatorCount = 3;
  std::array<CalculatorOutput, kCalculatorCount> calculators_{};
  // The state the slots below were found in; a slot is null where the state
  // keeps the token by number only (read through SimState::token), an entry
  // null for an expression nobody set.
  const SimState* bound_ = nullptr;
  std::array<const TokenSlot*, 64> output_slots_{};
  std::array<InputSlots, 2> input_slots_{};
  std::array<const std::pair<const std::string, double>*, kCalculatorCount> calculator_entries_{};
  double outside_air_degc_ = 15;
  bool panel_power_ = false;
  uint64_t ticks_ = 0;
};

}  // namespace panelhost
