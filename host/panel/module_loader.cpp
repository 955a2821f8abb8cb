#include "host/panel/module_loader.h"

#include <dlfcn.h>

namespace panelhost {

std::unique_ptr<LoadedModule> LoadedModule::open(const std::string& path, std::string name,
                                                 panel::PanelServices* table,
                                                 std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why ? why : "cannot open " + path;
    return nullptr;
  }
  auto* linkage = static_cast<panel::ModuleLinkage*>(dlsym(handle, "Linkage"));
  auto* imports = static_cast<panel::ImportEntry*>(dlsym(handle, "ImportTable"));
  if (linkage == nullptr || imports == nullptr) {
    error = path + " exports no Linkage or no ImportTable";
    dlclose(handle);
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
  dlclose(handle_);
  handle_ = nullptr;
}

bool LoadedModule::is_mapped(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

}  // namespace panelhost
