// Fuel-used totalizer "Fueltotalizer Master" and "Fueltotalizer Slave": a
// four-digit drum counter of the fuel consumed since the last reset, in
// pounds, with a white reset button behind a swinging lever.
//
// The master counts. Each time token 5 changes while the panel is powered
// (token 769 at exactly 1.0) it adds the fall of the total fuel on board
// (token 791, pounds) since its previous counting step; refuelling and fuel
// burnt without power add nothing. Its first 96 updates only follow token
// 791. It keeps the amount between loads in "fueltotalizer1.dat" in the
// current directory (the simulator's main folder): one "%f" number, no line
// end, read at the first initialization and replaced whole at every kill
// (never when it was there but could not be read).
//
// The slave is a second view for another panel window. It shares every
// variable with the master and runs the lever and the reset display, but
// neither counts, nor computes the drum digits, nor touches the file. While
// both are on the panel the lever and the reset display run twice as fast.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <type_traits>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/numeric.h"
#include "core/panel_service.h"
#include "core/shared_panel_state.h"
#include "core/sim_ids.h"
#include "core/stored_file.h"
#include "core/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;
// Element indices by name (core/element_ids.h).
namespace ids = el::totalizer;

// Fuel consumed, pounds; the counter holds 0 to below 9999.8.
double fuel_consumed = 0.0;
// Token 791 at the previous counting step.
double fuel_quantity_prev = 0.0;
// Drum digits, computed by the master from `fuel_consumed`.
uint8_t consumed_digit_ones = 0;
uint8_t consumed_digit_tens = 0;
uint8_t consumed_digit_hundreds = 0;
uint8_t consumed_digit_thousands = 0;
// 1 while the lever is to stand in front of the reset button.
int32_t reset_lever_closed = 1;
// Lever needle value: 0 in front of the button, -40 swung away.
int8_t reset_lever_angle = 0;
// 0 idle; 1 to 31 while a reset press is shown.
uint8_t totalizer_reset_timer = 0;
// Counts the master's first 96 updates, then stays at 96.
uint8_t totalizer_startup_count = 0;

TokenRecord fuel_on_board_var = {.id = tok::fuel_on_board_lbs};
TokenRecord clock_seconds_var = {.id = tok::clock_seconds};  // one counting step per change

StoredFile totalizer_file = {.name = "fueltotalizer1.dat"};
constexpr uint8_t kSettlingUpdates = 96;
constexpr double kCounterLimit = 9999.8;  // amounts from here on go back to 0
constexpr uint8_t kResetShownUpdates = 31;

// Where the slave's records lie: everything but the face 140 pixels higher.
constexpr int32_t kSlaveRaise = 140;

// The largest amount kept from the file: the tooltip shows the amount as a
// 32-bit integer.
constexpr double kStoredLargest = 2147483647.0;

// An amount read from the file that the drums and the tooltip can show. One
// of 9999.8 or more is kept until the next counting step sets it back to 0;
// a negative, infinite or NaN amount, or one beyond 32 bits, would make the
// drum digits nonsense and starts the counter at 0.0 at once.
bool showable(double amount) { return amount >= 0 && amount <= kStoredLargest; }
static_assert(kStoredLargest > kCounterLimit);

// Converts the first line of the file as the counter has always read it: at
// most 19 characters, leading decimal text, 0.0 for text that does not begin
// with a number.
double stored_amount(const char* line) {
  const double amount = std::strtod(line, nullptr);
  return showable(amount) ? amount : 0.0;
}

// Phase 4 of the master, before its first update: the amount kept from the
// last load. A missing file is created empty; an empty or unreadable one
// changes nothing.
void read_stored_amount() {
  char line[kStoredLineBytes];
  if (read_stored_line(totalizer_file, line)) fuel_consumed = stored_amount(line);
}

// Phase 12 of the master: the amount with "%f", nothing else, replacing the
// file whole. A file that cannot be written is skipped.
void write_stored_amount() { write_stored_number(totalizer_file, fuel_consumed); }

// One counting step, on an update in which token 5 has changed while powered.
void count_step() {
  lookup_var(&fuel_on_board_var);
  const double q = fuel_on_board_var.value;
  if (fuel_consumed < 0 || fuel_consumed >= kCounterLimit) {
    fuel_consumed = 0.0;
  } else if (fuel_quantity_prev > q) {
    fuel_consumed += fuel_quantity_prev - q;
  }
  fuel_quantity_prev = q;
  clock_seconds_var.previous = clock_seconds_var.value;
}

// Each digit cut toward zero; an amount beyond the drums (reached by counting
// until the next step sets it back to 0) saturates instead of wrapping.
void compute_digits() {
  consumed_digit_thousands = saturating_truncate<uint8_t>(fuel_consumed / 1000);
  const double below_thousands = fuel_consumed - 1000.0 * consumed_digit_thousands;
  consumed_digit_hundreds = saturating_truncate<uint8_t>(below_thousands / 100);
  const double below_hundreds = below_thousands - 100.0 * consumed_digit_hundreds;
  consumed_digit_tens = saturating_truncate<uint8_t>(below_hundreds / 10);
  consumed_digit_ones = saturating_truncate<uint8_t>(below_hundreds - 10.0 * consumed_digit_tens);
}

// The reset button's display, run by master and slave alike: the pressed
// button shows, and the amount is held at 0, for 31 service calls.
void reset_display(Element* background) {
  if (totalizer_reset_timer == 0) {
    show_element(background, ids::reset_button_released);
    hide_element(background, ids::reset_button_pressed);
  } else if (totalizer_reset_timer <= kResetShownUpdates) {
    fuel_consumed = 0.0;
    ++totalizer_reset_timer;
    hide_element(background, ids::reset_button_released);
    show_element(background, ids::reset_button_pressed);
  } else {
    show_element(background, ids::reset_button_released);
    hide_element(background, ids::reset_button_pressed);
    totalizer_reset_timer = 0;
  }
}

void master_update() {
  if (totalizer_startup_count < kSettlingUpdates) {
    // Settling: follow the fuel on board, count nothing.
    lookup_var(&fuel_on_board_var);
    if (fuel_on_board_var.value != fuel_quantity_prev) fuel_quantity_prev = fuel_on_board_var.value;
    ++totalizer_startup_count;
  } else {
    lookup_var(&panel_power_var);
    if (panel_power_var.value == 1.0) {
      lookup_var(&clock_seconds_var);
      if (clock_seconds_var.value != clock_seconds_var.previous) count_step();
    } else {
      // Fuel used without power is never counted.
      lookup_var(&fuel_on_board_var);
      fuel_quantity_prev = fuel_on_board_var.value;
    }
  }
  compute_digits();
}

void PANEL_CALL master_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  switch (phase) {
    case kPhasePreInitialize:
      if (totalizer_startup_count == 0) read_stored_amount();
      break;
    case kPhasePreUpdate:
      master_update();
      reset_display(background_of(gauge));
      break;
    case kPhasePreKill:
      write_stored_amount();
      break;
    default:
      break;
  }
}

void PANEL_CALL slave_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase == kPhasePreUpdate) reset_display(background_of(gauge));
}

double PANEL_CALL drum_thousands(Element*) { return consumed_digit_thousands; }
double PANEL_CALL drum_hundreds(Element*) { return consumed_digit_hundreds; }
double PANEL_CALL drum_tens(Element*) { return consumed_digit_tens; }
double PANEL_CALL drum_ones(Element*) { return consumed_digit_ones; }
double PANEL_CALL reset_button_pressed(Element*) { return 0.0; }
double PANEL_CALL reset_button_released(Element*) { return 0.0; }

// Swings the lever 5 a step towards where it is to stand: 0 in front of the
// button, -40 away from it, in eight updates either way.
double PANEL_CALL lever_update(Element*) {
  if (reset_lever_closed == 1) {
    reset_lever_angle = reset_lever_angle < -5 ? static_cast<int8_t>(reset_lever_angle + 5) : 0;
  } else {
    reset_lever_angle = reset_lever_angle > -35 ? static_cast<int8_t>(reset_lever_angle - 5) : -40;
  }
  return reset_lever_angle;
}

double PANEL_CALL tooltip_consumed(double, const void*) { return fuel_consumed; }

int32_t PANEL_CALL lever_click(PointerRecord*, uint32_t) {
  reset_lever_closed = reset_lever_closed == 1 ? 0 : 1;
  return 0;
}

// The button lies behind the lever: it can be pressed only with the lever
// swung away.
int32_t PANEL_CALL reset_click(PointerRecord*, uint32_t) {
  if (reset_lever_closed == 0) {
    play_click("sound\\QMRT_Click2.wav");
    totalizer_reset_timer = 1;
    fuel_consumed = 0.0;
    consumed_digit_ones = 0;
    consumed_digit_tens = 0;
    consumed_digit_hundreds = 0;
    consumed_digit_thousands = 0;
  }
  return 0;
}

constexpr FailureEntry kDrumFailure[] = {{20, 2, 0}, {}};

// A drum strip moving vertically behind its window (the next resource id):
// 0 shows the strip's lowest glyph, 9 the second from the top.
constexpr Element drum(int32_t resource_id, int32_t x, int32_t y, uint32_t token,
                       UpdateCallback update) {
  return {.kind = ElementKind::Moving,
          .resource_id = resource_id,
          .position = {x, y},
          .failure = kDrumFailure,
          .draw_flags = kDrawLitImage,
          .source = {.minimum = 0.0, .maximum = 0.0},
          .source_y = {.token = {.id = token}, .update = update, .minimum = 10.0, .maximum = 0.0}};
}

constexpr Element reset_button(PixelPoint position, UpdateCallback update) {
  return {.kind = ElementKind::Icon,
          .resource_id = 4018,
          .position = position,
          .draw_flags = kDrawLitHidden,
          .source = {.update = update},
          .icon_mode = 1};
}

constexpr Element lever(int32_t y) {
  return {.kind = ElementKind::Needle,
          .resource_id = 4012,
          .position = {120, y},
          .pivot = {76, 66},
          .draw_flags = kDrawLitSmooth,
          .source = {.update = lever_update}};
}

// clang-format off
constinit ElementChain master_chain{&totalizer_master_gauge, {
    {ids::face, static_image(4006, kDrawLitImage)},  // 0: FUEL CONSUMED POUNDS
    {ids::drum_thousands, drum(4060, 116, 185, tok::electrics_on, drum_thousands)},  // 1: thousands drum
    {ids::drum_hundreds, drum(4050, 181, 185, tok::main_tank_right, drum_hundreds)},  // 2: hundreds drum
    {ids::drum_tens, drum(4040, 245, 185, tok::electrics_on, drum_tens)},  // 3: tens drum
    {ids::drum_ones, drum(4024, 309, 185, tok::main_tank_left, drum_ones)},  // 4: ones drum
    {ids::reset_button_pressed, reset_button({47, 180}, reset_button_pressed)},  // 5: reset button pressed
    {ids::lever, lever(355)},  // 6: lever
    {ids::reset_button_released, reset_button({45, 182}, reset_button_released)},  // 7: reset button released
}};
static_assert(std::size(master_chain.elements) == ids::kCount);
constinit ElementChain slave_chain{&totalizer_slave_gauge, {
    {ids::face, static_image(4000, kDrawLitImage)},
    {ids::drum_thousands, drum(4060, 116, 185 - kSlaveRaise, tok::electrics_on, drum_thousands)},
    {ids::drum_hundreds, drum(4050, 181, 185 - kSlaveRaise, tok::main_tank_right, drum_hundreds)},
    {ids::drum_tens, drum(4040, 245, 185 - kSlaveRaise, tok::electrics_on, drum_tens)},
    {ids::drum_ones, drum(4024, 309, 185 - kSlaveRaise, tok::main_tank_left, drum_ones)},
    {ids::reset_button_pressed, reset_button({47, 180 - kSlaveRaise}, reset_button_pressed)},
    {ids::lever, lever(355 - kSlaveRaise)},
    {ids::reset_button_released, reset_button({45, 182 - kSlaveRaise}, reset_button_released)},
}};
// clang-format on
static_assert(std::size(slave_chain.elements) == ids::kCount);
static_assert(std::extent_v<decltype(master_chain.elements)> == ids::reset_button_released + 1);
static_assert(std::extent_v<decltype(slave_chain.elements)> == ids::reset_button_released + 1);
static_assert(ids::drum_thousands < ids::drum_hundreds && ids::drum_hundreds < ids::drum_tens &&
              ids::drum_tens < ids::drum_ones && ids::drum_ones < ids::reset_button_pressed &&
              ids::reset_button_pressed < ids::lever && ids::lever < ids::reset_button_released);

constexpr MouseArgument kTooltipArgs[] = {{.token = 0, .callback = tooltip_consumed}, {}};

struct TotalizerMouse {
  MouseRect rects[6];
};

constexpr TotalizerMouse totalizer_mouse(int32_t raise) {
  return {{
      mouse_parent({0, 0, 0, 0}),
      mouse_formatted_tooltip("Fuel Consumption Totalizer (%1!d! LBS)", kTooltipArgs),
      mouse_child({90, 159 - raise, 170, 230}, kCursorHand, kMouseLeftSingle, lever_click),
      mouse_child({46, 181 - raise, 40, 117}, kCursorHand, kMouseLeftSingle, reset_click),
      mouse_end_parent(),
      mouse_end(),
  }};
}

constexpr TotalizerMouse kMasterMouse = totalizer_mouse(0);
constexpr TotalizerMouse kSlaveMouse = totalizer_mouse(kSlaveRaise);
static_assert(kSlaveMouse.rects[2].box.y == 19 && kSlaveMouse.rects[3].box.y == 41);

}  // namespace

constinit GaugeHeader totalizer_master_gauge =
    gauge_record("Fueltotalizer Master", master_chain.list, 55, kMasterMouse.rects, master_service);
constinit GaugeHeader totalizer_slave_gauge =
    gauge_record("Fueltotalizer Slave", slave_chain.list, 55, kSlaveMouse.rects, slave_service);

}  // namespace vintra
