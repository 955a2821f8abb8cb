// Loads a gauge module the way the simulator does: open the library, read
// its `Linkage`, store the service table into its `ImportTable`. Closing it
// really unloads the library, so the next load starts from fresh module state.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/gauge_model.h"
#include "core/panel_service.h"

namespace panelhost {

// The file name extension of a gauge module: a shared library on Linux, a
// gauge file (a DLL) on Windows.
#if defined(_WIN32)
inline constexpr std::string_view kModuleSuffix = ".gau";
#else
inline constexpr std::string_view kModuleSuffix = ".so";
#endif

class LoadedModule {
 public:
  // Opens `path`; on failure returns null and says why in `error`.
  static std::unique_ptr<LoadedModule> open(const std::string& path, std::string name,
                                            panel::PanelServices* table, std::string& error);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  panel::ModuleLinkage& linkage() const { return *linkage_; }
  panel::ImportEntry* import_table() const { return import_; }
  const std::vector<panel::GaugeHeader*>& gauges() const { return gauges_; }
  panel::GaugeHeader* find_gauge(std::string_view gauge) const;

  // Unloads the library. The caller has run the module's deinit routine.
  void close();
  // Whether the library is still mapped into the process.
  static bool is_mapped(const std::string& path);
  // Whether `path` is a whole shared library of this machine: the system
  // loader maps a file's segments without checking that the file holds
  // them, so a truncated library would fault inside it (SIGBUS) instead of
  // failing to load. False with the reason.
  static bool check_elf_file(const std::string& path, std::string& error);

 private:
  LoadedModule() = default;
  std::string name_;
  std::string path_;
  void* handle_ = nullptr;
  panel::ModuleLinkage* linkage_ = nullptr;
  panel::ImportEntry* import_ = nullptr;
  std::vector<panel::GaugeHeader*> gauges_;
};

}  // namespace panelhost
