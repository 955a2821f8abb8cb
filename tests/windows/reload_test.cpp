// Loads and unloads one gauge file again and again in one process, as the
// simulator does at every aircraft or panel change, and shows that nothing
// piles up: the next free TLS index, the value of the next handle and the
// process's committed private memory stay where they were after a few
// warm-up cycles. Each cycle places every gauge of the module (phase 2, the
// elements' text buffers, phase 4; the oldest format's own install and
// initialize), runs a few ticks, unloads the panel (phase 12 or kill), calls
// the module's deinit and frees the library. The module runs on the real
// system services (DirectSound, PlaySound, the file calls), not the
// recording ones of panelhost, with its stored files and sounds in the
// current folder.
//
//   reload_test GAUGE_FILE CYCLES
//
// Prints the figures after the warm-up and at the end, and "flat over N
// cycles" when they held.
#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/gauge_model.h"
#include "core/panel_service.h"

namespace {

using namespace panel;

constexpr int kWarmUp = 20;
constexpr int kTicks = 3;
// What "flat" allows beyond the warm-up figures: a few handles of the
// system's own (wine's services open some lazily) and heap that the system
// keeps after a first use. A leak of one handle or a few kilobytes per cycle
// is far beyond either after 2,000 cycles.
constexpr uintptr_t kHandleSlack = 16 * 4;
constexpr size_t kPrivateSlack = 1 << 20;

// ---- A panel system's service table, doing as little as it may ------------------

constexpr uint32_t kPanelPower = 769;

void PANEL_CALL list_op(Element*) {}
void PANEL_CALL list_op_word(Element*, uint32_t) {}
void PANEL_CALL mouse_install(const MouseRect*, GaugeHeader*, PixelSize) {}
void PANEL_CALL mouse_register(const MouseRect*, GaugeHeader*) {}
void PANEL_CALL key_event(KeyEventId, int32_t) {}
// The panel is powered and every other variable reads 0, except token 136
// of the standby instrument, which reads as valid.
void PANEL_CALL lookup(TokenRecord* token) {
  if (token == nullptr) return;
  token->host_ref = token;
  token->value = token->id == kPanelPower ? 1.0 : token->id == 136 ? 100.0 : 0.0;
}
void PANEL_CALL calculator(const char*, double* number, int32_t* integer, const char** text) {
  if (number) *number = 0;
  if (integer) *integer = 0;
  if (text) *text = nullptr;
}

PanelServices make_services() {
  PanelServices table{};
  set_service_slot<op::ElementListQuery>(table, list_op);
  set_service_slot<op::ElementListInstall>(table, list_op_word);
  set_service_slot<op::ElementListInitialize>(table, list_op);
  set_service_slot<op::ElementListUpdate>(table, list_op);
  set_service_slot<op::ElementListGenerate>(table, list_op_word);
  set_service_slot<op::ElementListDraw>(table, list_op);
  set_service_slot<op::ElementListKill>(table, list_op);
  set_service_slot<op::MouseListInstall>(table, mouse_install);
  set_service_slot<op::MouseListRegister>(table, mouse_register);
  set_service_slot<op::MouseListUnregister>(table, mouse_register);
  set_service_slot<op::TriggerKeyEvent>(table, key_event);
  set_service_slot<op::PostKeyEvent>(table, key_event);
  set_service_slot<op::InitializeVar>(table, lookup);
  set_service_slot<op::LookupVar>(table, lookup);
  set_service_slot<op::ExecuteCalculatorCode>(table, calculator);
  return table;
}

PanelServices g_services = make_services();

// Text buffers for string elements, the same ones in every cycle.
constexpr int kTextBuffers = 256;
constexpr uint32_t kTextCapacity = 64;
char g_texts[kTextBuffers][kTextCapacity];

// ---- One cycle ----------------------------------------------------------------------

Element* next_of(const Element* e) { return e->child_list ? e->child_list[0] : nullptr; }

void install_elements(GaugeHeader* gauge, int& texts) {
  for (Element* e = background_of(gauge); e != nullptr; e = next_of(e)) {
    e->previous_position = e->position;
    if (e->kind == ElementKind::String && texts < kTextBuffers) {
      e->text = g_texts[texts++];
      e->text_capacity = kTextCapacity;
    }
  }
}

void update_source(Element* e, ElementSource& source) {
  if (source.token.id != 0) lookup(&source.token);
  if (source.update) source.update(e);
}

void update_elements(GaugeHeader* gauge) {
  for (Element* e = background_of(gauge); e != nullptr; e = next_of(e)) {
    switch (e->kind) {
      case ElementKind::Needle:
      case ElementKind::String:
      case ElementKind::Icon:
        update_source(e, e->source);
        break;
      case ElementKind::Slider:
      case ElementKind::Moving:
        update_source(e, e->source);
        update_source(e, e->source_y);
        break;
      case ElementKind::Static:
      case ElementKind::Sprite:
        break;
    }
  }
}

bool cycle(const char* path) {
  HMODULE module = LoadLibraryA(path);
  if (module == nullptr) {
    std::printf("cannot load %s (error %lu)\n", path, GetLastError());
    return false;
  }
  auto* linkage = reinterpret_cast<ModuleLinkage*>(GetProcAddress(module, "Linkage"));
  auto* imports = reinterpret_cast<ImportEntry*>(GetProcAddress(module, "ImportTable"));
  if (linkage == nullptr || imports == nullptr || linkage->gauge_list == nullptr) {
    std::printf("%s exports no Linkage or ImportTable\n", path);
    FreeLibrary(module);
    return false;
  }
  imports[0].table = &g_services;
  if (linkage->module_init) linkage->module_init();
  int texts = 0;
  for (GaugeHeader** g = linkage->gauge_list; *g != nullptr; ++g) {
    GaugeHeader* gauge = *g;
    if (gauge->header_version == kGaugeHeaderVersionOld) {
      if (gauge->install) gauge->install(0);
      if (gauge->initialize) gauge->initialize();
    } else if (gauge->gauge_callback) {
      gauge->gauge_callback(gauge, kPhasePreInstall, 0);
      install_elements(gauge, texts);
      gauge->gauge_callback(gauge, kPhasePreInitialize, 0);
    }
  }
  for (int tick = 0; tick < kTicks; ++tick) {
    for (GaugeHeader** g = linkage->gauge_list; *g != nullptr; ++g) {
      GaugeHeader* gauge = *g;
      if (gauge->header_version == kGaugeHeaderVersionOld) {
        if (gauge->update) gauge->update();
        if (gauge->draw) gauge->draw();
      } else if (gauge->gauge_callback) {
        gauge->gauge_callback(gauge, kPhasePreUpdate, 0);
        update_elements(gauge);
      }
    }
  }
  for (GaugeHeader** g = linkage->gauge_list; *g != nullptr; ++g) {
    GaugeHeader* gauge = *g;
    if (gauge->header_version == kGaugeHeaderVersionOld) {
      if (gauge->kill) gauge->kill();
    } else if (gauge->gauge_callback) {
      gauge->gauge_callback(gauge, kPhasePreKill, 0);
    }
  }
  if (linkage->module_deinit) linkage->module_deinit();
  // Freed means unmapped: a module that stayed loaded would not be set up
  // afresh by the next cycle, and its figures would stay flat for nothing.
  // (Found by its path while loaded, so that not finding it says something.)
  if (GetModuleHandleA(path) != module) {
    std::printf("%s is not found by its path while loaded\n", path);
    return false;
  }
  if (FreeLibrary(module) == 0 || GetModuleHandleA(path) != nullptr) {
    std::printf("%s is still loaded after FreeLibrary\n", path);
    return false;
  }
  return true;
}

// ---- What the process holds -----------------------------------------------------------

struct Figures {
  DWORD tls_index;     // the next TLS index the system hands out
  uintptr_t handle;    // the value of the next handle
  size_t private_kib;  // committed private memory
};

Figures measure() {
  Figures f{};
  f.tls_index = TlsAlloc();
  if (f.tls_index != TLS_OUT_OF_INDEXES) TlsFree(f.tls_index);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  f.handle = reinterpret_cast<uintptr_t>(event);
  CloseHandle(event);
  size_t committed = 0;
  MEMORY_BASIC_INFORMATION region{};
  for (const char* at = nullptr;
       VirtualQuery(at, &region, sizeof region) == sizeof region &&
       reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize >
           reinterpret_cast<uintptr_t>(at);
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) committed += region.RegionSize;
  }
  f.private_kib = committed / 1024;
  return f;
}

void print(int cycles, const Figures& f) {
  std::printf("after %5d cycles: next TLS index %lu, next handle 0x%" PRIxPTR
              ", private memory %zu KiB\n",
              cycles, static_cast<unsigned long>(f.tls_index), f.handle, f.private_kib);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: reload_test GAUGE_FILE CYCLES\n");
    return 2;
  }
  const char* path = argv[1];
  const int cycles = std::atoi(argv[2]);
  // The sound engine attaches its device to the simulator's main window.
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "FS98MAIN";
  RegisterClassA(&window_class);
  CreateWindowExA(0, "FS98MAIN", "reload", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                  window_class.hInstance, nullptr);

  // The simulator has the system's sound libraries loaded for itself, so a
  // gauge file's load and unload never loads or unloads them (and what they
  // keep for their own first use is theirs, not the module's).
  for (const char* library : {"winmm.dll", "dsound.dll"}) LoadLibraryA(library);

  print(0, measure());
  Figures warm{};
  for (int n = 1; n <= cycles; ++n) {
    if (!cycle(path)) return 1;
    if (n == kWarmUp) {
      warm = measure();
      print(n, warm);
    }
  }
  const Figures end = measure();
  print(cycles, end);
  bool flat = cycles > kWarmUp;
  if (end.tls_index != warm.tls_index) {
    std::printf("TLS index moved from %lu to %lu\n", static_cast<unsigned long>(warm.tls_index),
                static_cast<unsigned long>(end.tls_index));
    flat = false;
  }
  if (end.handle > warm.handle + kHandleSlack) {
    std::printf("handles piled up: 0x%" PRIxPTR " -> 0x%" PRIxPTR "\n", warm.handle, end.handle);
    flat = false;
  }
  if (end.private_kib > warm.private_kib + kPrivateSlack / 1024) {
    std::printf("private memory grew by %zu KiB\n", end.private_kib - warm.private_kib);
    flat = false;
  }
  if (flat) std::printf("flat over %d cycles\n", cycles);
  return flat ? 0 : 1;
}
