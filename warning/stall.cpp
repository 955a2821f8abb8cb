// Stall warning lamp "Vintra stall": one STALL lamp, lit while the simulator
// reports a stall (token 67 non-zero) or the annunciator's lamp test runs,
// provided the lamp's own element token 1 reads non-zero. No sound, no
// clickable area. Reads token 67, element token 1 and lamp_test_active.
#include <cstdint>
#include <iterator>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/panel_service.h"
#include "core/shared_panel_state.h"
#include "core/sim_ids.h"
#include "core/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;
// Element indices by name (core/element_ids.h).
namespace ids = el::stall;

// 1 = lamp lit.
int32_t stall_light_on = 0;

TokenRecord stall_condition_var = {.id = tok::stall_warning};  // non-zero while stalled

// Runs every tick, hidden or not: it is what decides whether the lamp shows.
double PANEL_CALL stall_light_update(Element* element) {
  lookup_var(&stall_condition_var);
  if (stall_condition_var.value == 0.0 && lamp_test_active == 0) {
    stall_light_on = 0;
  } else {
    stall_light_on = element->source.token.value != 0.0 ? 1 : 0;
  }
  return 0.0;
}

void PANEL_CALL stall_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  show_element_if(background_of(gauge), ids::lamp_lit, stall_light_on != 0);
}

constexpr FailureEntry kStallLampFailure[] = {{20, 2, 0}, {}};

// clang-format off
constinit ElementChain stall_chain{&stall_gauge, {
    {ids::lamp_unlit, static_image(3040, kDrawImage)},  // 0: unlit STALL lamp and bezel
    {ids::lamp_lit, {.kind = ElementKind::Icon,
                     .resource_id = 3046,
                     .position = {21, 28},
                     .failure = kStallLampFailure,
                     .draw_flags = kDrawBrightHidden,
                     .source = {.token = {.id = tok::electrics_on}, .update = stall_light_update},
                     .icon_mode = 2}},  // 1: lit lamp face (hidden)
}};
// clang-format on
static_assert(std::size(stall_chain.elements) == ids::kCount);

constexpr MouseRect kStallMouse[] = {
    mouse_parent({0, 0, 0, 0}, 0xab8e),  // tooltip over the whole gauge
    mouse_end_parent(),
    mouse_end(),
};

}  // namespace

constinit GaugeHeader stall_gauge =
    gauge_record("Vintra stall", stall_chain.list, 23, kStallMouse, stall_service);

}  // namespace vintra
