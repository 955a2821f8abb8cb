// The substitute panel system. It loads modules, places their gauges and
// calls every callback in the simulator's order, serves the panel service
// table from its own simulator state, dispatches mouse actions and formats
// tooltips. Ticks are counted; one tick allocates nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/gauge_model.h"
#include "core/panel_service.h"
#include "host/panel/module_loader.h"
#include "host/panel/mouse.h"
#include "host/panel/resources.h"
#include "host/panel/trace_records.h"
#include "host/sim/flight/flight_dynamics.h"
#include "host/sim/model/aircraft_model.h"
#include "host/sim/sim_state.h"

namespace panelhost {

// A request the host cannot carry out: an unknown module or gauge, a module
// that will not load, a modules folder without its resources table. The
// calls that hand back what they made (Host's constructor, load_module,
// place) throw it; everything else in the host that reads outside input
// returns false with the reason in an error string.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HostOptions {
  std::string modules_dir;     // where Vintra_V2.so and the others live
  std::string root_dir = ".";  // the simulator's main folder
  // Where the host warns of what the panel cannot do for the pilot, such as
  // a stored file it could not write; null for nowhere.
  std::ostream* errors = &std::cerr;
};

// Where the time of one tick went, steady-clock nanoseconds: each placed
// gauge's phase 6 and element updates (in gauges() order, the host's
// dispatch to it included) and the host's own work (the aircraft model, the
// sound device). The parts follow each other without a gap, so together they
// are the tick.
struct TickTimes {
  std::vector<uint64_t> gauges;
  uint64_t host = 0;
};

// What the host keeps of one element between ticks.
struct ElementState {
  panel::Element* element;
  uint8_t sources = 0;        // sources updated each tick, by the kind its record fixes
  double value = 0;           // last update result (x axis for sliders, moving images, sprites)
  double value_y = 0;         // y axis
  double value_rotation = 0;  // sprite rotation
};

// An element of an oldest-format gauge: its record in the module and the
// record's value sources, in the order the element's state keeps their
// values (x, y, rotation; a needle's or icon's one source first).
struct OldSourceFields {
  panel::TokenRecord* token = nullptr;
  panel::TokenUpdateCallback* update = nullptr;  // the field, read at each update
};
struct OldElementState {
  panel::OldElement* record = nullptr;
  std::array<OldSourceFields, 3> sources{};
};

// Where a panel configuration puts a gauge; scripts place gauges unpositioned.
struct Placement {
  int window = -1;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What a tick reads of each gauge comes first, in one cache line.
struct alignas(64) PlacedGauge {
  int index = 0;
  bool oldest_format = false;
  panel::GaugeHeader* header = nullptr;
  panel::Element* background = nullptr;  // first of the element list, as placed
  std::vector<ElementState> elements;    // chain order, background first
  // What the gauge's code hands the element-list operations: its background
  // record, of either format.
  const void* list_reference = nullptr;
  // Oldest format: the module's records, in chain order, and the host's
  // picture of each as an element of the newer model (kind, place, flags,
  // scales), which elements[].element points at for the renderer and the
  // trace. The values come from the records' own sources.
  std::vector<OldElementState> old_elements;
  std::vector<panel::Element> old_views;
  LoadedModule* module = nullptr;
  std::string name;
  panel::PixelSize size{};  // background bitmap
  Placement placement;
  std::vector<std::unique_ptr<char[]>> texts;
  MouseTree mouse;
  bool mouse_active = false;

  ElementState* element(uint32_t index) {
    return index < elements.size() ? &elements[index] : nullptr;
  }
  const ElementState* element(uint32_t index) const {
    return index < elements.size() ? &elements[index] : nullptr;
  }
};

// Element-list operations, in the order of their table offsets.
enum class ListOp : uint8_t { Query, Install, Initialize, Update, Generate, Draw, Kill, Count };

struct ListOpRecord {
  uint64_t count = 0;
  panel::Element* last = nullptr;  // the element it was last called with
};

// The calls into the host that belong to a gauge's life rather than to a
// tick, in the order they were made: every element-list call except update
// and draw (which are only counted), the mouse-list calls, initialize_var,
// and the first lookup_var of each token record of an oldest-format gauge.
enum class FrameCall : uint8_t {
  ListQuery,
  ListInstall,
  ListInitialize,
  ListGenerate,
  ListKill,
  MouseInstall,
  MouseRegister,
  MouseUnregister,
  InitializeVar,
  FirstLookupVar,
};

struct FrameCallRecord {
  FrameCall call;
  int gauge;       // placed gauge whose code made the call, -1 when none
  uint32_t token;  // token number of the record, for the token calls
  uint64_t tick;
  bool operator==(const FrameCallRecord&) const = default;
};

// The substitute panel system. Hosts are not independent of each other: the
// modules' state, the platform layer's sinks (sounds, stored files, tones)
// and its root folder are process-wide, so one host works the panel at a
// time, on one thread. A second host may be made while one lives (tests
// do), but it takes those over when it loads its modules, and the one
// destroyed last leaves them unset; the service table finds the host whose
// call into module code is running through a plain static (active()).
class Host {
  // Marks a call into module code: which host serves it and on behalf of
  // which placed gauge, so key events and sounds are attributed to their
  // sender.
  class CallScope {
   public:
    CallScope(Host& host, int gauge, bool oldest);
    CallScope(Host& host, const PlacedGauge& gauge)
        : CallScope(host, gauge.index, gauge.oldest_format) {}
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    Host& host_;
    Host* previous_host_;
    int previous_gauge_;
    bool previous_oldest_;
  };

 public:
  static constexpr uint32_t kTextCapacity = 64;

  explicit Host(HostOptions options);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Loads a module by name from the modules folder (again after an unload).
  LoadedModule& load_module(std::string_view name);
  LoadedModule* find_module(std::string_view name) const;
  const std::vector<std::unique_ptr<LoadedModule>>& modules() const { return modules_; }

  // Places a gauge ("NAME" or "MODULE!NAME"): phase 2, element install,
  // phase 4, initialize. Loads its module if needed.
  PlacedGauge& place(std::string_view gauge, Placement placement = {});
  PlacedGauge* find_gauge(std::string_view gauge);
  const std::vector<std::unique_ptr<PlacedGauge>>& gauges() const { return gauges_; }

  // One panel tick: per gauge in placement order, phase 6 and then every
  // element's update in chain order.
  void tick(uint64_t count = 1);
  // One tick, timed part by part.
  void tick_timed(TickTimes& times);
  uint64_t ticks() const { return ticks_; }

  // Mouse actions at pixel (x, y) of the gauge's background bitmap. Each
  // returns whether a handler was called.
  bool click(PlacedGauge& gauge, int32_t x, int32_t y);
  bool drag(PlacedGauge& gauge, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int steps);
  // Press, then `repeats` times a tick followed by a repeat call.
  bool hold(PlacedGauge& gauge, int32_t x, int32_t y, int repeats);
  bool wheel(PlacedGauge& gauge, int32_t x, int32_t y, bool up);

  // Panel unload: phase 12 and kill per gauge, then module deinit and a real
  // unload of every module. The simulator state stays.
  void unload();

  // One handler call on an area of the gauge's mouse tree, for hosts that
  // follow the pointer themselves (host/panel/pointer.h).
  int32_t call_area(PlacedGauge& gauge, const MouseNode& node, int32_t x, int32_t y,
                    uint32_t flags) {
    return call_handler(gauge, node, x, y, flags);
  }

  // Panel windows are opened and closed by the key event that names a
  // window's identifier (the speed card's close box sends it with 10003):
  // each such event toggles that window. Windows start open.
  bool window_closed(int32_t ident) const {
    return std::find(closed_windows_.begin(), closed_windows_.end(), ident) !=
           closed_windows_.end();
  }
  // Opens a closed window, closes an open one (the key event's effect; the
  // live page reopens windows with it too).
  void toggle_window(int32_t ident);
  // Counts the toggles, so a renderer sees that the windows changed.
  uint64_t window_changes() const { return window_changes_; }

  std::vector<std::string> tooltips(PlacedGauge& gauge);
  std::vector<uint32_t> help_ids(const PlacedGauge& gauge) const;

  // The logs keep the newest records only (the sizes below; the key events'
  // is SimState::kKeysKept), numbered from the first ever made, so memory
  // stays flat over any run length. Every record the sequence holds is still
  // held by its kind's log.
  static constexpr std::size_t kSequenceKept = 4096;
  static constexpr std::size_t kSoundsKept = 1 << 14;
  static constexpr std::size_t kFilesKept = kSequenceKept;
  static constexpr std::size_t kTonesKept = kSequenceKept;
  static constexpr std::size_t kFrameCallsKept = 4096;
  static_assert(SimState::kKeysKept >= kSequenceKept && kSoundsKept >= kSequenceKept);

  SimState& sim() { return sim_; }
  // The aircraft behind the panel: its settings, faults and token holds.
  AircraftModel& model() { return model_; }
  // The flight behind the panel (host/sim/flight/), advanced every tick after
  // the aircraft model; null while the aircraft stays on the ground.
  void set_flight(std::unique_ptr<FlightDynamics> flight) { flight_ = std::move(flight); }
  FlightDynamics* flight() const { return flight_.get(); }
  const SimState& sim() const { return sim_; }
  const RecordLog<SoundRecord>& sounds() const { return sounds_; }
  const RecordLog<FileRecord>& files() const { return files_; }
  const RecordLog<ToneRecord>& tones() const { return tones_; }
  const RecordLog<SequenceEntry>& sequence() const { return sequence_; }
  // One listener at a time (the trace writer); null for none. ListenerScope
  // holds the slot for a scope and gives it back.
  void set_listener(RecordListener* listener) { listener_ = listener; }
  RecordListener* listener() const { return listener_; }
  void set_model_enabled(bool on) { model_enabled_ = on; }
  bool model_enabled() const { return model_enabled_; }
  const ResourceTable& resources() const { return resources_; }
  const ListOpRecord& list_op(ListOp op) const { return list_ops_[static_cast<int>(op)]; }
  const RecordLog<FrameCallRecord>& frame_calls() const { return frame_calls_; }
  // Protocol slips of a module, such as reading a token of the oldest format
  // before binding it.
  const std::vector<std::string>& diagnostics() const { return diagnostics_; }
  const panel::PanelServices& services() const { return services_; }
  std::string module_path(std::string_view name) const;
  // The name of the gauge placed with this index (indices keep counting
  // across unloads), or "" for -1.
  const std::string& gauge_name(int index) const;

  // Runs `fn` as the host runs module code, so that the module's calls into
  // the service table reach this host; for calling a module routine directly.
  template <typename Fn>
  void call_module(Fn&& fn) {
    CallScope scope(*this, -1, false);
    fn();
  }

  // ---- Served through the service table ----
  static Host* active() { return active_host_; }
  void serve_list_op(ListOp op, panel::Element* element, uint32_t word);
  void serve_mouse_install(const panel::MouseRect* list, panel::GaugeHeader* gauge,
                           panel::PixelSize size);
  void serve_mouse_register(const panel::MouseRect* list, panel::GaugeHeader* gauge, bool on);
  void serve_key_event(uint32_t event, int32_t value, KeyVia via);
  void serve_initialize_var(panel::TokenRecord* token);
  void serve_lookup_var(panel::TokenRecord* token) {
    if (token == nullptr) return;
    if (current_oldest_) note_oldest_lookup(token);
    refresh(*token);
  }
  void serve_calculator(const char* expression, double* float_result, int32_t* int_result,
                        const char** text_result);

 private:
  // The service table's slots carry no context, so the host whose call into
  // module code is running is found here. Set only for the length of such a
  // call (CallScope). A plain static, not thread_local: hosts run on one
  // thread (see the class comment), and the Windows build would reach a
  // thread_local through emulated thread-local storage, a library call at
  // every service call of every gauge.
  static constinit inline Host* active_host_ = nullptr;

  void run_tick(TickTimes* times);
  void install_elements(PlacedGauge& gauge);
  void install_old_elements(PlacedGauge& gauge);
  void refresh_element_tokens(PlacedGauge& gauge);
  void update_elements(PlacedGauge& gauge);
  void refresh(panel::TokenRecord& token) {
    const TokenSlot slot = sim_.token(token.id);
    std::memcpy(&token.value, &slot.bits, sizeof token.value);
    token.value_type = static_cast<uint32_t>(slot.type);
    token.host_ref = this;
  }
  void note_oldest_lookup(panel::TokenRecord* token);
  // What the calculator returns for an expression. Modules ask with the same
  // text at the same address every tick, so the entries found last are kept
  // by that address (and checked against the text).
  double calculator_value(const char* expression);
  struct CalculatorHit {
    const char* text = nullptr;
    const std::pair<const std::string, double>* entry = nullptr;
  };
  std::array<CalculatorHit, 16> calculator_hits_{};
  std::size_t next_calculator_hit_ = 0;
  void record_frame_call(FrameCall call, uint32_t token = 0);
  double run_source(panel::Element* element, panel::ElementSource& source);
  double run_old_source(const OldSourceFields& source);
  void update_old_elements(PlacedGauge& gauge);
  int32_t call_handler(PlacedGauge& gauge, const MouseNode& node, int32_t x, int32_t y,
                       uint32_t flags);
  PlacedGauge* gauge_of_background(panel::Element* element);
  PlacedGauge* gauge_of_header(panel::GaugeHeader* header);
  static void sound_sink(void* context, const char* name, const char* found);
  static void tone_sink(void* context, uint32_t buffer, int action, int loop, uint32_t position);
  static void file_sink(void* context, const char* path, const char* text, uint64_t size, int ok);

  HostOptions options_;
  panel::PanelServices services_{};
  ResourceTable resources_;
  SimState sim_;
  AircraftModel model_;
  std::unique_ptr<FlightDynamics> flight_;
  std::vector<std::unique_ptr<LoadedModule>> modules_;
  std::vector<std::unique_ptr<PlacedGauge>> gauges_;
  std::vector<std::string> gauge_names_;
  void note(RecordKind kind, std::size_t index);
  RecordLog<SequenceEntry> sequence_{kSequenceKept};
  RecordListener* listener_ = nullptr;
  RecordLog<SoundRecord> sounds_{kSoundsKept};
  // The sound names and files seen so far, so that recording a click the
  // second time allocates nothing.
  std::set<std::string, std::less<>> sound_names_;
  std::string_view intern(const char* text);
  RecordLog<FileRecord> files_{kFilesKept};
  RecordLog<ToneRecord> tones_{kTonesKept};
  std::vector<std::string> diagnostics_;
  RecordLog<FrameCallRecord> frame_calls_{kFrameCallsKept};
  // Token records of oldest-format gauges read with lookup_var so far.
  std::vector<const panel::TokenRecord*> oldest_lookups_;
  std::array<ListOpRecord, static_cast<int>(ListOp::Count)> list_ops_{};
  uint64_t ticks_ = 0;
  std::vector<int32_t> closed_windows_;  // identifiers of the closed windows
  uint64_t window_changes_ = 0;
  bool model_enabled_ = true;
  int current_gauge_ = -1;
  bool current_oldest_ = false;
};

// Holds the host's one listener slot while it lives, then gives it back to
// the listener it found there. Scopes nest: the last one made ends first.
class ListenerScope {
 public:
  ListenerScope(Host& host, RecordListener* listener)
      : host_(host), listener_(listener), previous_(host.listener()) {
    host.set_listener(listener);
  }
  // A listener that took the slot since is left in it.
  ~ListenerScope() {
    if (host_.listener() == listener_) host_.set_listener(previous_);
  }
  ListenerScope(const ListenerScope&) = delete;
  ListenerScope& operator=(const ListenerScope&) = delete;

 private:
  Host& host_;
  RecordListener* listener_;
  RecordListener* previous_;
};

// Made for every gauge in every tick, so kept inline.
inline Host::CallScope::CallScope(Host& host, int gauge, bool oldest)
    : host_(host),
      previous_host_(active_host_),
      previous_gauge_(host.current_gauge_),
      previous_oldest_(host.current_oldest_) {
  active_host_ = &host;
  host.current_gauge_ = gauge;
  host.current_oldest_ = oldest;
}

inline Host::CallScope::~CallScope() {
  active_host_ = previous_host_;
  host_.current_gauge_ = previous_gauge_;
  host_.current_oldest_ = previous_oldest_;
}

}  // namespace panelhost
