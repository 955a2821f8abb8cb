// Standby attitude indicator "QMRT_KX4_STBY_AI", in the oldest gauge format.
// The gauge record has no mouse list or service callback of its own: its own
// seven routines install and register the mouse list and keep the module's
// token record (token 136; below 100 the OFF flag shows) up to date.
// So far only the bezel is drawn; the sphere, bank pointer and OFF flag are
// still to come.
#include "standby/standby_ai.h"

#include "core/module_frame.h"
#include "core/panel_service.h"

namespace standby {
namespace {

using namespace panel;

constexpr FailureEntry kFailure[] = {{8, 0, 0}, {}};

// Refreshed after the element updates of every tick, so the OFF flag follows
// it one tick late.
TokenRecord stby_power_var = {.id = 136};

// One help-text tooltip over the whole gauge.
constexpr MouseRect kMouse[] = {
    mouse_parent({0, 0, 0, 0}, 0xa004),
    mouse_end_parent(),
    mouse_end(),
};

constexpr Element bezel() {
  Element e = static_image(255, 0x11);
  e.failure = kFailure;
  return e;
}

constinit ElementChain chain{&stby_ai_gauge, {
    bezel(),  // 0: bezel with the sphere window and bank scale
}};

Element* background() { return chain.list[0]; }

void query() { element_list_query(background()); }

void install(uint32_t word) {
  element_list_install(background(), word);
  mouse_list_install(kMouse, &stby_ai_gauge, background()->image_size);
  mouse_list_register(kMouse, &stby_ai_gauge);
}

void initialize() {
  element_list_initialize(background());
  initialize_var(&stby_power_var);
}

void update() {
  element_list_update(background());
  lookup_var(&stby_power_var);
}

void generate(uint32_t word) { element_list_generate(background(), word); }
void draw() { element_list_draw(background()); }

void kill() {
  mouse_list_unregister(kMouse, &stby_ai_gauge);
  element_list_kill(background());
}

}  // namespace

constinit GaugeHeader stby_ai_gauge = {
    .header_version = kGaugeHeaderVersionOld,
    .name = "QMRT_KX4_STBY_AI",
    .element_list = chain.list,
    .query = query,
    .install = install,
    .initialize = initialize,
    .update = update,
    .generate = generate,
    .draw = draw,
    .kill = kill,
    .reserved0 = 0,
    .default_width_mm = 100,
    .reserved1 = {},
    .mouse_rect = nullptr,
    .gauge_callback = nullptr,
};

}  // namespace standby
