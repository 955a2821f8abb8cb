/*
 * Loads gauge modules, places their gauges, drives them tick by tick, passes pointer actions to
 * their mouse handlers and answers the service calls that come back. Placing a gauge turns its
 * chain of element records into per-gauge states; a tick first moves the simulator on and then
 * runs the gauges in placing order, each reading the shared sim_. Gauges of the oldest format do
 * their work through their own routines, which call back into serve_list_op and the mouse
 * services, while for the newer format the host does those steps itself. Sounds, tones, files and
 * key events are logged with the running gauge and tick. Unloading goes the other way: gauges end
 * first, then modules.
 */
#include "host/panel/panel_host.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "core/numeric.h"
#include "core/sim_ids.h"
#include "host/panel/gauge_catalog.h"
#include "host/panel/service_table.h"
#include "platform/software/software_platform.h"

namespace panelhost {
namespace {

// An element chain longer than this has lost its end.
constexpr int kMaxElements = 4096;

// The element-list calls logged as frame calls; update and draw come every
// tick and are only counted.
std::optional<FrameCall> frame_call_of(ListOp op) {
  switch (op) {
    case ListOp::Query:
      return FrameCall::ListQuery;
    case ListOp::Install:
      return FrameCall::ListInstall;
    case ListOp::Initialize:
      return FrameCall::ListInitialize;
    case ListOp::Generate:
      return FrameCall::ListGenerate;
    case ListOp::Kill:
      return FrameCall::ListKill;
    case ListOp::Update:
    case ListOp::Draw:
    case ListOp::Count:
      break;
  }
  return std::nullopt;
}

// How many sources an element of this kind updates from: needles, strings
// and icons one, sliders and moving images x and y, sprites x, y and
// rotation; static images (and kinds the host does not know) none.
uint8_t sources_of(panel::ElementKind kind) {
  // The count also says which sources: one is `source`, two adds `source_y`, three adds
  // `source_rotation`. The update loops stop after that many, so a kind listed with too few would
  // keep a stale y or rotation.
  switch (kind) {
    case panel::ElementKind::Needle:
    case panel::ElementKind::String:
    case panel::ElementKind::Icon:
      return 1;
    case panel::ElementKind::Slider:
    case panel::ElementKind::Moving:
      return 2;
    case panel::ElementKind::Sprite:
      return 3;
    case panel::ElementKind::Static:
      break;
  }
  return 0;
}

}  // namespace

// The resources are loaded before the sinks are set. When loading throws, the destructor does not
// run, so a sink set earlier would keep pointing at a host that no longer exists.
Host::Host(HostOptions options) : options_(std::move(options)) {
  fill_service_table(services_);
  // Without the bitmap sizes every gauge would be 0x0 and every click miss.
  if (std::string error; !resources_.load(options_.modules_dir + "/resources.tsv", error)) {
    throw HostError(error);
  }
  // Room for the usual numbers, so that noting a lookup or a closed window during a tick seldom
  // has to allocate; both lists may still grow past it.
  oldest_lookups_.reserve(64);
  closed_windows_.reserve(16);
  model_.prepare(sim_);
  platform_software_set_root(options_.root_dir.c_str());
  // The sinks hold a bare pointer to this host, so it must stay at the same address until the
  // destructor takes them off.
  platform_software_set_sound_sink(&Host::sound_sink, this);
  platform_software_set_file_sink(&Host::file_sink, this);
  platform_software_set_tone_sink(&Host::tone_sink, this);
  // The simulator's main window, which the sound device is attached to.
  platform_software_add_window("FS98MAIN", "panelhost");
}

// Unloading comes before the sinks are cleared, so that what a gauge plays or writes in its kill
// routine is still recorded.
Host::~Host() {
  unload();
  platform_software_set_sound_sink(nullptr, nullptr);
  platform_software_set_file_sink(nullptr, nullptr);
  platform_software_set_tone_sink(nullptr, nullptr);
}

std::string Host::module_path(std::string_view name) const {
  return options_.modules_dir + "/" + std::string(name) + std::string(kModuleSuffix);
}

// Gives an empty name for an index outside the list, such as the -1 used while a module's own init
// or deinit runs. unload() keeps the names, so records made earlier can still be resolved
// afterwards.
const std::string& Host::gauge_name(int index) const {
  static const std::string none;
  return index >= 0 && static_cast<std::size_t>(index) < gauge_names_.size() ? gauge_names_[index]
                                                                             : none;
}

// ---- Modules ------------------------------------------------------------------

LoadedModule* Host::find_module(std::string_view name) const {
  for (const auto& module : modules_) {
    if (module->name() == name) return module.get();
  }
  return nullptr;
}

// Loading is done once per name, compared exactly as spelled; a second call returns the module
// already there. The reference stays good while further modules are added, because the list holds
// pointers, and ends with unload().
LoadedModule& Host::load_module(std::string_view name) {
  if (LoadedModule* loaded = find_module(name)) return *loaded;
  // The name becomes part of a file path, so a slash would lead out of the modules folder's own
  // level.
  if (name.empty() || name.find('/') != std::string_view::npos) {
    throw HostError("not a module name: " + std::string(name));
  }
  std::string error;
  auto module = LoadedModule::open(module_path(name), std::string(name), &services_, error);
  if (!module) throw HostError("cannot load module " + std::string(name) + ": " + error);
  {
    // No gauge is running here, hence the index -1. The module joins the list only after its init
    // has returned, so find_module does not see it until then.
    CallScope scope(*this, -1, false);
    if (module->linkage().module_init) module->linkage().module_init();
  }
  modules_.push_back(std::move(module));
  return *modules_.back();
}

// ---- Gauges -------------------------------------------------------------------

PlacedGauge* Host::find_gauge(std::string_view reference) {
  // Without a module the first gauge of that name in placing order is taken; with one, both parts
  // must match.
  const auto [module, name] = parse_gauge_reference(reference);
  for (const auto& gauge : gauges_) {
    if (gauge->name == name && (module.empty() || gauge->module->name() == module)) {
      return gauge.get();
    }
  }
  return nullptr;
}

// Once A!X is placed, B!X can still be placed, but a plain X is refused, since without a module it
// already matches the first. Throws HostError for a duplicate, an unknown gauge or a module that
// cannot be loaded.
PlacedGauge& Host::place(std::string_view reference, Placement placement) {
  const auto [module_name, name] = parse_gauge_reference(reference);
  if (find_gauge(reference) != nullptr)
    throw HostError("gauge already placed: " + std::string(reference));

  LoadedModule* module = nullptr;
  panel::GaugeHeader* header = nullptr;
  if (!module_name.empty()) {
    module = &load_module(module_name);
    header = module->find_gauge(name);
  } else {
    // A bare name is looked for in the loaded modules first, in loading order; only when none has
    // it does the catalog name a module to load.
    for (const auto& loaded : modules_) {
      if ((header = loaded->find_gauge(name)) != nullptr) {
        module = loaded.get();
        break;
      }
    }
    if (header == nullptr) {
      if (const CatalogEntry* entry = catalog_find(name)) {
        module = &load_module(entry->module);
        header = module->find_gauge(name);
      }
    }
  }
  if (header == nullptr) throw HostError("unknown gauge: " + std::string(reference));

  auto owned = std::make_unique<PlacedGauge>();
  PlacedGauge& gauge = *owned;
  // Counted from the names, not from gauges_, because unload() empties the gauges and keeps the
  // names. An index in an old record therefore never comes to mean another gauge.
  gauge.index = static_cast<int>(gauge_names_.size());
  gauge.module = module;
  gauge.header = header;
  gauge.name = std::string(name);
  gauge.oldest_format = header->header_version == panel::kGaugeHeaderVersionOld;
  gauge.placement = placement;
  if (gauge.oldest_format) {
    if (const panel::OldElement* background = panel::old_background_of(header)) {
      // This is the address the module passes in its list calls. gauge.background cannot serve for
      // that in this format, as it will point at the host's own copy of the record.
      gauge.list_reference = background;
      gauge.size = resources_.size(module->name(), background->resource_id);
    }
  } else {
    gauge.background = panel::background_of(header);
    gauge.list_reference = gauge.background;
    if (gauge.background != nullptr) {
      gauge.size = resources_.size(module->name(), gauge.background->resource_id);
    }
  }
  // The gauge must be in the lists before any of its code runs: its install routine calls the list
  // and mouse services, and those find it by searching gauges_. Added later, it would end up with
  // no elements and no mouse areas.
  gauge_names_.push_back(gauge.name);
  gauges_.push_back(std::move(owned));

  CallScope scope(*this, gauge);
  if (gauge.oldest_format) {
    // The gauge's own routines install its elements and mouse list.
    if (header->install) header->install(0);
    if (header->initialize) header->initialize();
  } else {
    // The callback gets its turn before the host reads the element chain and the mouse list, so
    // changes it makes to them are picked up. In the same way the tokens are refreshed only after
    // the pre-initialize callback.
    if (header->gauge_callback) header->gauge_callback(header, panel::kPhasePreInstall, 0);
    install_elements(gauge);
    gauge.mouse.build(header->mouse_rect, gauge.size);
    // The host switches the mouse on for this format; a gauge of the oldest format does it through
    // serve_mouse_register.
    gauge.mouse_active = true;
    if (header->gauge_callback) header->gauge_callback(header, panel::kPhasePreInitialize, 0);
    refresh_element_tokens(gauge);
  }
  return gauge;
}

// Null is turned away first, because a newer gauge without a background has a null list_reference
// and would match it.
PlacedGauge* Host::gauge_of_background(panel::Element* element) {
  if (element == nullptr) return nullptr;
  for (const auto& gauge : gauges_) {
    if (gauge->list_reference == element) return gauge.get();
  }
  return nullptr;
}

PlacedGauge* Host::gauge_of_header(panel::GaugeHeader* header) {
  for (const auto& gauge : gauges_) {
    if (gauge->header == header) return gauge.get();
  }
  return nullptr;
}

// Builds the states from scratch, so a gauge may ask for it again through serve_list_op. The
// module's own records are written to as well: back links, image sizes and text buffers.
void Host::install_elements(PlacedGauge& gauge) {
  if (gauge.oldest_format) {
    install_old_elements(gauge);
    return;
  }
  gauge.elements.clear();
  gauge.texts.clear();
  panel::Element* previous = nullptr;
  gauge.background = panel::background_of(gauge.header);
  panel::Element* element = gauge.background;
  // The limit ends the walk when a chain loops back on itself or has no end; at most 4096 elements
  // are kept.
  for (int i = 0; element != nullptr && i < kMaxElements; ++i) {
    element->previous = previous;
    element->previous_position = element->position;
    element->image_size = resources_.size(gauge.module->name(), element->resource_id);
    if (element->kind == panel::ElementKind::String) {
      // The buffer starts zeroed, so a string is empty until the gauge writes it. Each has its own
      // allocation, so the address given to the module holds when the list of texts grows.
      gauge.texts.push_back(std::make_unique<char[]>(kTextCapacity));
      element->text = gauge.texts.back().get();
      element->text_capacity = kTextCapacity;
    }
    gauge.elements.push_back(
        ElementState{.element = element, .sources = sources_of(element->kind)});
    previous = element;
    // Only the first child is followed, which makes the tree a chain; a missing list or a null
    // first entry ends it.
    element = element->child_list ? element->child_list[0] : nullptr;
  }
}

// The oldest format's records, each read by its kind: a token record
// directly followed by its callback for each source, then the kind's own
// fields. Kinds that format does not have are drawn from their common fields
// only and update nothing.
void Host::install_old_elements(PlacedGauge& gauge) {
  // Works in two passes: the first links the records and counts them, the second copies each into
  // a view in the newer element form, so that later code can treat both formats alike.
  // old_elements, old_views and elements share one index, which update_old_elements relies on.
  gauge.elements.clear();
  gauge.old_elements.clear();
  gauge.old_views.clear();
  panel::OldElement* previous = nullptr;
  panel::OldElement* record = panel::old_background_of(gauge.header);
  for (int i = 0; record != nullptr && i < kMaxElements; ++i) {
    record->previous = previous;
    record->previous_position = record->position;
    gauge.old_elements.push_back({.record = record});
    previous = record;
    record = record->child_list ? record->child_list[0] : nullptr;
  }
  // Sized once, so that the element states can point into it.
  gauge.old_views.resize(gauge.old_elements.size());
  // The views are copies taken at install. Later changes in the module's records do not reach
  // them, apart from draw_flags, which each update copies again.
  for (std::size_t i = 0; i < gauge.old_elements.size(); ++i) {
    OldElementState& old = gauge.old_elements[i];
    panel::OldElement* r = old.record;
    panel::Element& view = gauge.old_views[i];
    view.kind = r->kind;
    view.resource_id = r->resource_id;
    view.position = r->position;
    view.previous_position = r->previous_position;
    view.pivot = r->pivot;
    view.gauge = r->gauge;
    view.failure = r->failure;
    view.draw_flags = r->draw_flags;
    view.image_size = resources_.size(gauge.module->name(), r->resource_id);
    uint8_t sources = 0;
    switch (r->kind) {
      case panel::ElementKind::Static:
        reinterpret_cast<panel::OldStaticImage*>(r)->image_size = view.image_size;
        break;
      case panel::ElementKind::Needle: {
        // The kind alone says which layout the record has, so this cast is good only under its own
        // case.
        auto* needle = reinterpret_cast<panel::OldNeedle*>(r);
        // Keeps the address of the callback field, not the callback, so one the module sets later
        // is used from the next update on.
        old.sources[0] = {&needle->token, &needle->update};
        view.source.token.id = needle->token.id;
        view.table = needle->table;
        view.table_count = needle->table_count;
        view.extra_words[0] = needle->words[0];
        view.extra_words[1] = needle->words[1];
        sources = 1;
        break;
      }
      case panel::ElementKind::Icon: {
        auto* icon = reinterpret_cast<panel::OldIcon*>(r);
        old.sources[0] = {&icon->token, &icon->update};
        view.source.token.id = icon->token.id;
        view.icon_mode = icon->icon_mode;
        sources = 1;
        break;
      }
      case panel::ElementKind::Sprite: {
        auto* sprite = reinterpret_cast<panel::OldSprite*>(r);
        // The order x, y, rotation is fixed: update_old_elements stores slot 0 as value, slot 1 as
        // value_y and slot 2 as value_rotation.
        old.sources = {OldSourceFields{&sprite->x_token, &sprite->x_update},
                       OldSourceFields{&sprite->y_token, &sprite->y_update},
                       OldSourceFields{&sprite->rotation_token, &sprite->rotation_update}};
        view.source.token.id = sprite->x_token.id;
        view.source.scale = sprite->x_scale;
        view.source_y.token.id = sprite->y_token.id;
        view.source_y.scale = sprite->y_scale;
        view.source_rotation.token.id = sprite->rotation_token.id;
        view.source_rotation.scale = sprite->rotation_scale;
        view.texture_scale_x = sprite->texture_scale_x;
        view.texture_scale_y = sprite->texture_scale_y;
        view.extra_words[0] = sprite->words[0];
        view.extra_words[1] = sprite->words[1];
        sources = 3;
        break;
      }
      case panel::ElementKind::String:
      case panel::ElementKind::Slider:
      case panel::ElementKind::Moving:
        break;
    }
    gauge.elements.push_back(ElementState{.element = &view, .sources = sources});
  }
  gauge.background = gauge.old_views.empty() ? nullptr : &gauge.old_views[0];
}

// An id of 0 marks a source without a token. For the oldest format the module's own records are
// refreshed, and the early return leaves the views alone, as gauge code never reads those.
void Host::refresh_element_tokens(PlacedGauge& gauge) {
  for (OldElementState& old : gauge.old_elements) {
    for (const OldSourceFields& source : old.sources) {
      if (source.token != nullptr && source.token->id != 0) refresh(*source.token);
    }
  }
  if (gauge.oldest_format) return;
  for (ElementState& state : gauge.elements) {
    panel::Element* e = state.element;
    for (panel::ElementSource* source : {&e->source, &e->source_y, &e->source_rotation}) {
      if (source->token.id != 0) refresh(source->token);
    }
  }
}

// The token is refreshed before the callback, which may read it through the element. The
// callback's result then stands in for the token's value; without a callback the token's value is
// used as it is.
inline double Host::run_source(panel::Element* element, panel::ElementSource& source) {
  if (source.token.id != 0) refresh(source.token);
  return source.update ? source.update(element) : source.token.value;
}

// In the oldest format a callback gets its source's token record.
inline double Host::run_old_source(const OldSourceFields& source) {
  // Both pointers must be set, so this may be called only for a slot below the element's source
  // count.
  panel::TokenRecord& token = *source.token;
  if (token.id != 0) refresh(token);
  const panel::TokenUpdateCallback update = *source.update;
  return update ? update(&token) : token.value;
}

void Host::update_old_elements(PlacedGauge& gauge) {
  const std::size_t count = gauge.elements.size();
  for (std::size_t i = 0; i < count; ++i) {
    ElementState& state = gauge.elements[i];
    OldElementState& old = gauge.old_elements[i];
    // The flags are the module's; the picture shows them as they are now.
    state.element->draw_flags = old.record->draw_flags;
    if (state.sources == 0) continue;
    state.value = run_old_source(old.sources[0]);
    if (state.sources == 1) continue;
    state.value_y = run_old_source(old.sources[1]);
    if (state.sources == 2) continue;
    state.value_rotation = run_old_source(old.sources[2]);
  }
}

void Host::update_elements(PlacedGauge& gauge) {
  if (gauge.oldest_format) {
    update_old_elements(gauge);
    return;
  }
  const std::size_t count = gauge.elements.size();
  for (std::size_t i = 0; i < count; ++i) {
    ElementState& state = gauge.elements[i];
    panel::Element* e = state.element;
    // The elements are records of the module, apart from each other; asking
    // early for the sources of the one after next hides the wait for memory.
    if (i + 2 < count) __builtin_prefetch(&gauge.elements[i + 2].element->source);
    // Fewer unpredictable jumps than a switch on the kind, in the same order.
    if (state.sources == 0) continue;
    state.value = run_source(e, e->source);
    // A needle stops here with value set, a slider goes on to value_y and a sprite to
    // value_rotation. Values that are not reached keep what they held.
    if (state.sources == 1) continue;
    state.value_y = run_source(e, e->source_y);
    if (state.sources == 2) continue;
    state.value_rotation = run_source(e, e->source_rotation);
  }
}

void Host::tick(uint64_t count) {
  for (uint64_t n = 0; n < count; ++n) run_tick(nullptr);
}

void Host::tick_timed(TickTimes& times) {
  // run_tick writes one time per gauge by index, so the list must have its full length beforehand.
  times.gauges.resize(gauges_.size());
  run_tick(&times);
}

void Host::run_tick(TickTimes* times) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point mark;
  // The time since the last mark, and a new mark.
  auto lap = [&mark] {
    // Reads the clock once for both uses, so consecutive laps leave no gap between them. It is
    // called only when times are wanted; a plain tick never reads the clock.
    const Clock::time_point now = Clock::now();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - mark).count();
    mark = now;
    return static_cast<uint64_t>(ns);
  };
  if (times != nullptr) mark = Clock::now();
  // The simulator moves on before the panel reads it.
  if (model_enabled_) model_.advance(sim_);
  // Comes after the model's step and before the gauges, so what it changes in sim_ is seen in this
  // same tick. It runs even when the model is switched off.
  if (flight_ != nullptr) flight_->advance(sim_, model_);
  if (times != nullptr) times->host = lap();
  const std::size_t count = gauges_.size();
  for (std::size_t g = 0; g < count; ++g) {
    PlacedGauge& gauge = *gauges_[g];
    panel::GaugeHeader* header = gauge.header;
    // The gauges and their element states are the host's, each apart from
    // the others; asked for early, they arrive while this gauge's own code
    // runs: the gauge after next, and the element states of the next.
    if (g + 2 < count) __builtin_prefetch(gauges_[g + 2].get());
    if (g + 1 < count) __builtin_prefetch(gauges_[g + 1]->elements.data());
    {
      CallScope scope(*this, gauge);
      if (gauge.oldest_format) {
        // These routines reach the elements through serve_list_op; nothing is updated for an
        // oldest-format gauge that does not ask. For the newer format the host updates the
        // elements right after the callback.
        if (header->update) header->update();
        if (header->draw) header->draw();
      } else {
        if (header->gauge_callback) header->gauge_callback(header, panel::kPhasePreUpdate, 0);
        update_elements(gauge);
      }
    }
    // The call scope has closed by now, so its end is counted with the gauge.
    if (times != nullptr) times->gauges[g] = lap();
  }
  // The sound device plays on with the host clock.
  platform_software_sound_advance(1);
  // Raised after the gauges have run, so records made during this tick carry the number from
  // before it, and a click that follows carries the new one.
  ++ticks_;
  // Adds to the first host lap: 300 ns before the gauges and 100 ns after them give 400.
  if (times != nullptr) times->host += lap();
}

// The order matters: gauges are ended while their modules are still open, then each module's
// deinit runs, and only when all have returned is the first one closed. A second call finds both
// lists empty, so the destructor can follow an explicit unload.
void Host::unload() {
  for (const auto& owned : gauges_) {
    PlacedGauge& gauge = *owned;
    CallScope scope(*this, gauge);
    if (gauge.oldest_format) {
      if (gauge.header->kill) gauge.header->kill();
    } else if (gauge.header->gauge_callback) {
      gauge.header->gauge_callback(gauge.header, panel::kPhasePreKill, 0);
    }
  }
  gauges_.clear();
  for (const auto& module : modules_) {
    CallScope scope(*this, -1, false);
    if (module->linkage().module_deinit) module->linkage().module_deinit();
  }
  for (const auto& module : modules_) module->close();
  modules_.clear();
  // These are addresses of records inside the modules just closed. A module loaded later could
  // have a record at the same address, and its first lookup would then go unlogged.
  oldest_lookups_.clear();
}

// ---- Mouse --------------------------------------------------------------------

int32_t Host::call_handler(PlacedGauge& gauge, const MouseNode& node, int32_t x, int32_t y,
                           uint32_t flags) {
  // In 64 bits: a point far outside the area must not overflow its offset.
  auto offset = [](int32_t at, int32_t origin) {
    // With x at -2147483648 and the area starting at 10 the difference is -2147483658, which is
    // held at -2147483648 instead of wrapping to a large positive offset.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{at} - origin, INT32_MIN, INT32_MAX));
  };
  // The handler gets the point relative to its area: a click at (120, 45) in an area starting at
  // (100, 40) arrives as (20, 5).
  panel::PointerRecord pointer{
      .x = offset(x, node.box.x), .y = offset(y, node.box.y), .host_word = 0, .area = node.rect};
  CallScope scope(*this, gauge);
  return node.rect->handler(&pointer, flags);
}

// True means that an area took the click, whatever its handler returned. No time passes; the
// effect on the elements shows after the next tick.
bool Host::click(PlacedGauge& gauge, int32_t x, int32_t y) {
  if (!gauge.mouse_active) return false;
  const MouseNode* node = gauge.mouse.hit(x, y, panel::kMouseLeftSingle);
  if (node == nullptr) return false;
  const MouseNode hit = *node;  // the handler may rebuild the tree
  call_handler(gauge, hit, x, y, panel::kMouseLeftSingle);
  return true;
}

// The area under the starting point keeps the whole drag, even where the pointer leaves its box.
// An area that takes only drags gets no press call, and one that takes only presses gets no moves.
bool Host::drag(PlacedGauge& gauge, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int steps) {
  if (!gauge.mouse_active) return false;
  const MouseNode* node = gauge.mouse.hit(x1, y1, panel::kMouseLeftSingle | panel::kMouseLeftDrag);
  if (node == nullptr) return false;
  const MouseNode hit = *node;
  const uint32_t flags = hit.rect->mouse_flags;
  if (flags & panel::kMouseLeftSingle) call_handler(gauge, hit, x1, y1, panel::kMouseLeftSingle);
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    // A handler may switch the gauge's mouse off, which ends the drag at once.
    if (!gauge.mouse_active) break;
    // Computed from the start each time, so rounding does not add up and the last step lands
    // exactly on the end. From 10 to 20 in 4 steps gives 12, 15, 17 and 20.
    const int32_t x = static_cast<int32_t>(x1 + (int64_t{x2} - x1) * i / steps);
    const int32_t y = static_cast<int32_t>(y1 + (int64_t{y2} - y1) * i / steps);
    if (flags & panel::kMouseLeftDrag) call_handler(gauge, hit, x, y, panel::kMouseLeftDrag);
  }
  return true;
}

bool Host::hold(PlacedGauge& gauge, int32_t x, int32_t y, int repeats) {
  // Time passes while the button is held, whatever it is held over; the
  // repeat calls go only where an area takes them.
  const MouseNode* node =
      gauge.mouse_active ? gauge.mouse.hit(x, y, panel::kMouseLeftSingle | panel::kMouseDownRepeat)
                         : nullptr;
  if (node == nullptr) {
    // A negative count is raised to 0 first; cast as it is, it would become an enormous number of
    // ticks.
    tick(static_cast<uint64_t>(std::max(repeats, 0)));
    return false;
  }
  const MouseNode hit = *node;
  const uint32_t flags = hit.rect->mouse_flags;
  if (flags & panel::kMouseLeftSingle) call_handler(gauge, hit, x, y, panel::kMouseLeftSingle);
  for (int i = 0; i < repeats; ++i) {
    // Each repeat follows a tick, so the handler sees the state that tick left. The mouse flag is
    // read again every time, since the gauge may have switched it off; the remaining ticks still
    // run.
    tick();
    if (gauge.mouse_active && (flags & panel::kMouseDownRepeat)) {
      call_handler(gauge, hit, x, y, panel::kMouseDownRepeat);
    }
  }
  return true;
}

bool Host::wheel(PlacedGauge& gauge, int32_t x, int32_t y, bool up) {
  if (!gauge.mouse_active) return false;
  const uint32_t action = up ? panel::kMouseWheelUp : panel::kMouseWheelDown;
  // Asks for one direction only, so an area that takes just the other is passed over.
  const MouseNode* node = gauge.mouse.hit(x, y, action);
  if (node == nullptr) return false;
  const MouseNode hit = *node;
  call_handler(gauge, hit, x, y, action);
  return true;
}

std::vector<std::string> Host::tooltips(PlacedGauge& gauge) {
  std::vector<std::string> texts;
  for (const MouseNode& node : gauge.mouse.nodes()) {
    const panel::MouseRect& rect = *node.rect;
    if (rect.kind != panel::MouseKind::Tooltip || rect.event_id != panel::kTooltipFormatted) {
      continue;
    }
    std::vector<double> arguments;
    // The list ends at the first entry without a callback, and a null list gives no arguments.
    // Their order is their number in the format: the first callback's 29.9 fills "%1!d!" as 29.
    for (const panel::MouseArgument* arg = rect.tooltip_args; arg && arg->callback; ++arg) {
      // An argument without a token still has its callback called, with 0.
      const double token_value = arg->token != 0 ? sim_.number(arg->token) : 0.0;
      CallScope scope(*this, gauge);
      arguments.push_back(arg->callback(token_value, &gauge));
    }
    texts.push_back(format_tooltip(rect.tooltip_format, arguments));
  }
  return texts;
}

std::vector<uint32_t> Host::help_ids(const PlacedGauge& gauge) const {
  std::vector<uint32_t> ids;
  for (const MouseNode& node : gauge.mouse.nodes()) {
    // Ids come in list order, and one shared by several areas appears once for each.
    if (node.rect->help_id != 0) ids.push_back(node.rect->help_id);
  }
  return ids;
}

// ---- Service operations ---------------------------------------------------------

void Host::record_frame_call(FrameCall call, uint32_t token) {
  frame_calls_.push_back({call, current_gauge_, token, ticks_});
}

void Host::serve_list_op(ListOp op, panel::Element* element, uint32_t) {
  ListOpRecord& record = list_ops_[static_cast<int>(op)];
  // Counted and logged before the gauge is looked up, so a call with an element that belongs to no
  // placed gauge still shows in the records, though it does nothing else.
  ++record.count;
  record.last = element;
  if (std::optional<FrameCall> call = frame_call_of(op)) record_frame_call(*call);
  PlacedGauge* gauge = gauge_of_background(element);
  if (gauge == nullptr) return;
  switch (op) {
    case ListOp::Install:
      // For the oldest format this is the step that builds the element states; until the gauge
      // asks for it, updates find nothing to do.
      install_elements(*gauge);
      break;
    case ListOp::Initialize:
      refresh_element_tokens(*gauge);
      break;
    case ListOp::Update:
      update_elements(*gauge);
      break;
    case ListOp::Query:
    case ListOp::Generate:
    case ListOp::Draw:
    case ListOp::Kill:
    case ListOp::Count:
      break;
  }
}

void Host::serve_mouse_install(const panel::MouseRect* list, panel::GaugeHeader* header,
                               panel::PixelSize size) {
  record_frame_call(FrameCall::MouseInstall);
  if (PlacedGauge* gauge = gauge_of_header(header)) gauge->mouse.build(list, size);
}

void Host::serve_mouse_register(const panel::MouseRect*, panel::GaugeHeader* header, bool on) {
  record_frame_call(on ? FrameCall::MouseRegister : FrameCall::MouseUnregister);
  // Only the flag changes and the tree stays, so areas switched off can be switched on again
  // without a new install.
  if (PlacedGauge* gauge = gauge_of_header(header)) gauge->mouse_active = on;
}

void Host::note(RecordKind kind, std::size_t index) {
  // The separate logs are tied into one order here, each entry giving a kind and the index in that
  // kind's log. The record must be stored before this call, as the listener may look it up at
  // once.
  const std::size_t sequence = sequence_.push_back({kind, index});
  if (listener_ != nullptr) listener_->recorded(sequence);
}

void Host::serve_key_event(uint32_t event, int32_t value, KeyVia via) {
  // The event is recorded and the listener told before the window or the model reacts, so a
  // listener sees the state from before the event. Recording does not depend on the model being
  // enabled.
  sim_.record_key({event, value, via, current_gauge_, ticks_});
  note(RecordKind::Key, sim_.keys().size() - 1);
  if (event == sim::key::panel_window_toggle) toggle_window(value);
  if (model_enabled_) model_.key_event(sim_, event, value);
}

void Host::toggle_window(int32_t ident) {
  // An ident is in the list at most once: the first event closes the window and the second opens
  // it again. Both count as a change.
  const auto closed = std::find(closed_windows_.begin(), closed_windows_.end(), ident);
  if (closed == closed_windows_.end())
    closed_windows_.push_back(ident);
  else
    closed_windows_.erase(closed);
  ++window_changes_;
}

void Host::serve_initialize_var(panel::TokenRecord* token) {
  if (token == nullptr) return;
  record_frame_call(FrameCall::InitializeVar, token->id);
  refresh(*token);
}

void Host::note_oldest_lookup(panel::TokenRecord* token) {
  // Reported on each lookup for as long as the record is unbound, whereas the frame call below is
  // logged once per record. Records are told apart by address, so two with the same token id are
  // logged separately.
  if (token->host_ref == nullptr) {
    // The oldest format binds a record with initialize_var before reading it.
    diagnostics_.push_back("token " + std::to_string(token->id) +
                           " read with lookup_var before initialize_var");
  }
  if (std::find(oldest_lookups_.begin(), oldest_lookups_.end(), token) == oldest_lookups_.end()) {
    oldest_lookups_.push_back(token);
    record_frame_call(FrameCall::FirstLookupVar, token->id);
  }
}

void Host::serve_calculator(const char* expression, double* float_result, int32_t* int_result,
                            const char** text_result) {
  // A null expression is looked up as an empty one. Each result pointer may be null; the text
  // result is always set to null, as only numbers are given.
  const double value = calculator_value(expression ? expression : "");
  if (float_result) *float_result = value;
  if (int_result) *int_result = panel::saturating_truncate<int32_t>(value);
  if (text_result) *text_result = nullptr;
}

// Gauges tend to pass the same string at the same address each tick, so the address is compared
// first. The text is then compared too, because a buffer can be reused for another expression.
double Host::calculator_value(const char* expression) {
  for (const CalculatorHit& hit : calculator_hits_) {
    if (hit.text == expression && std::strcmp(expression, hit.entry->first.c_str()) == 0) {
      return hit.entry->second;
    }
  }
  const auto* entry = sim_.calculator_entry(expression);
  // A miss is not remembered, so an expression that gets its entry later is found then.
  if (entry == nullptr) return 0.0;
  // Keeps a pointer to the entry, not its value, so a changed value shows at once; the entry must
  // stay in place for that. When the slots are full, the one filled longest ago is overwritten.
  calculator_hits_[next_calculator_hit_] = {expression, entry};
  next_calculator_hit_ = (next_calculator_hit_ + 1) % calculator_hits_.size();
  return entry->second;
}

// Stores each distinct text once and returns a view of the stored copy, so sound records outlive
// the caller's buffer. No name may be removed while records still refer to it.
std::string_view Host::intern(const char* text) {
  auto it = sound_names_.find(std::string_view(text));
  if (it == sound_names_.end()) it = sound_names_.emplace(text).first;
  return *it;
}

void Host::sound_sink(void* context, const char* name, const char* found) {
  auto* host = static_cast<Host*>(context);
  // A null `found` is kept as nullopt, which sets it apart from an empty string.
  const std::size_t index = host->sounds_.push_back(SoundRecord{
      .name = host->intern(name),
      .found = found ? std::optional<std::string_view>(host->intern(found)) : std::nullopt,
      .gauge = host->current_gauge_,
      .tick = host->ticks_,
  });
  host->note(RecordKind::Sound, index);
}

void Host::tone_sink(void* context, uint32_t buffer, int action, int loop, uint32_t position) {
  auto* host = static_cast<Host*>(context);
  const std::size_t index = host->tones_.push_back(ToneRecord{
      .buffer = buffer,
      .play = action != 0,
      .loop = loop != 0,
      .position = position,
      .gauge = host->current_gauge_,
      .tick = host->ticks_,
  });
  host->note(RecordKind::Tone, index);
}

void Host::file_sink(void* context, const char* path, const char* text, uint64_t size, int ok) {
  auto* host = static_cast<Host*>(context);
  // The text is taken by its size, so zero bytes in it are kept. A failed write is recorded as
  // well, with ok false, before the warning is printed.
  const std::size_t index = host->files_.push_back(FileRecord{
      .path = path,
      .text = std::string(text, size),
      .ok = ok != 0,
      .gauge = host->current_gauge_,
      .tick = host->ticks_,
  });
  host->note(RecordKind::File, index);
  // The pilot's stored setting is lost with the panel unless someone hears of
  // it; the run goes on, and its exit status still says only whether the
  // script held.
  if (ok == 0 && host->options_.errors != nullptr) {
#if defined(_WIN32)
    const char* why = "the system refused it";
#else
    const char* why = platform_software_file_error();
#endif
    *host->options_.errors << "warning: could not write the stored file " << path << " (" << why
                           << "); the gauge's new setting is not saved\n";
  }
}

}  // namespace panelhost
