#include "host/panel/module_loader.h"

#if defined(_WIN32)
#include <windows.h>

#include "host/windows/observed_imports.h"
#else
#include <dlfcn.h>
#endif

namespace panelhost {
namespace {

#if defined(_WIN32)
// Windows: the gauge file is a DLL. The module's imports of the sound, window
// and file services are pointed at the host's recording versions right after
// loading, as a simulator-side test harness does, so the very file that
// ships is observed.
void* open_library(const std::string& path, std::string& error) {
  // The sound engine attaches its device to the simulator's main window.
  windows::create_main_window();
  HMODULE handle = LoadLibraryA(path.c_str());
  if (handle == nullptr) {
    error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  if (!windows::observe_imports(handle, error)) {
    FreeLibrary(handle);
    return nullptr;
  }
  return handle;
}
void* find_symbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void close_library(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* open_library(const std::string& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why ? why : "cannot open " + path;
  }
  return handle;
}
void* find_symbol(void* handle, const char* name) { return dlsym(handle, name); }
void close_library(void* handle) { dlclose(handle); }
#endif

}  // namespace

std::unique_ptr<LoadedModule> LoadedModule::open(const std::string& path, std::string name,
                                                 panel::PanelServices* table, std::string& error) {
  void* handle = open_library(path, error);
  if (handle == nullptr) return nullptr;
  auto* linkage = static_cast<panel::ModuleLinkage*>(find_symbol(handle, "Linkage"));
  auto* imports = static_cast<panel::ImportEntry*>(find_symbol(handle, "ImportTable"));
  if (linkage == nullptr || imports == nullptr) {
    error = path + " exports no Linkage or no ImportTable";
    close_library(handle);
    return nullptr;
  }
  std::unique_ptr<LoadedModule> module(new LoadedModule);
  module->name_ = std::move(name);
  module->path_ = path;
  module->handle_ = handle;
  module->linkage_ = linkage;
  module->import_ = imports;
  for (panel::ImportEntry* entry = imports; entry->service_id != 0; ++entry) {
    if (entry->service_id == panel::kPanelServiceId) entry->table = table;
  }
  if (linkage->gauge_list != nullptr) {
    for (panel::GaugeHeader** g = linkage->gauge_list; *g != nullptr; ++g) {
      module->gauges_.push_back(*g);
    }
  }
  return module;
}

LoadedModule::~LoadedModule() { close(); }

panel::GaugeHeader* LoadedModule::find_gauge(std::string_view gauge) const {
  for (panel::GaugeHeader* header : gauges_) {
    if (header->name != nullptr && gauge == header->name) return header;
  }
  return nullptr;
}

void LoadedModule::close() {
  if (handle_ == nullptr) return;
  gauges_.clear();
  linkage_ = nullptr;
  import_ = nullptr;
  close_library(handle_);
  handle_ = nullptr;
}

bool LoadedModule::is_mapped(const std::string& path) {
#if defined(_WIN32)
  return GetModuleHandleA(path.c_str()) != nullptr;
#else
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
#endif
}

}  // namespace panelhost
