/*
 * Opens a gauge library, finds its two exported tables, hands it the host's service table and
 * collects its gauge headers. Three small helpers, open_library, find_symbol and close_library,
 * cover the platform differences, so LoadedModule's open and close are the same code on both. The
 * linkage, import table and gauge headers belong to the library, so pointers to them are dead once
 * close has unloaded it.
 */
#include "host/panel/module_loader.h"

#if defined(_WIN32)
#include <windows.h>

#include "host/windows/observed_imports.h"
#else
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>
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
  // A library whose imports could not be redirected is unloaded again, so failure leaves the
  // caller no handle to release.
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
  if (!LoadedModule::check_elf_file(path, error)) return nullptr;
  // RTLD_NOW makes unresolved symbols fail here and not at a later call. RTLD_LOCAL keeps this
  // library's symbols from serving libraries loaded after it, which matters as each module exports
  // the same two names.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // Reading dlerror clears it and it may give null, so it is called once and its result kept.
    const char* why = dlerror();
    error = why ? why : "cannot open " + path;
  }
  return handle;
}
void* find_symbol(void* handle, const char* name) { return dlsym(handle, name); }
void close_library(void* handle) { dlclose(handle); }
#endif

}  // namespace

#if !defined(_WIN32)
// Reads the headers through an ordinary stream and maps nothing. The file passes when its program
// header table and the stored bytes of each segment end within its size.
bool LoadedModule::check_elf_file(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  // A failed tellg gives -1, which would turn into a huge size if it were cast before this test.
  if (end < 0) {
    error = "cannot read " + path;
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(end);
  auto read_at = [&](uint64_t offset, void* out, std::size_t bytes) {
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(static_cast<char*>(out), static_cast<std::streamsize>(bytes)));
  };
  ElfW(Ehdr) header{};
  if (size < sizeof header || !read_at(0, &header, sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    error = path + " is not a shared library (no ELF header)";
    return false;
  }
#if __SIZEOF_POINTER__ == 8
  constexpr unsigned char kClass = ELFCLASS64;
#else
  constexpr unsigned char kClass = ELFCLASS32;
#endif
  // The entry size must match exactly, because the table is read straight into an array of this
  // build's own header type.
  if (header.e_ident[EI_CLASS] != kClass || header.e_type != ET_DYN ||
      header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0) {
    error = path + " is not a shared library of this machine";
    return false;
  }
  // In a 64-bit file with the table at byte 64 and 9 entries of 56 bytes, the table ends at 64 +
  // 504 = 568.
  const uint64_t table_end =
      uint64_t{header.e_phoff} + uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
  if (table_end > size) {
    error = path + " is truncated: its program headers end at byte " + std::to_string(table_end) +
            " of " + std::to_string(size);
    return false;
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!read_at(header.e_phoff, segments.data(), segments.size() * sizeof(ElfW(Phdr)))) {
    error = "cannot read " + path;
    return false;
  }
  for (const ElfW(Phdr) & segment : segments) {
    const uint64_t segment_end = uint64_t{segment.p_offset} + uint64_t{segment.p_filesz};
    // A sum smaller than its own offset has wrapped around; without the first test such a segment
    // could seem to end inside the file.
    if (segment_end < segment.p_offset || segment_end > size) {
      error = path + " is truncated: a segment ends at byte " + std::to_string(segment_end) +
              " of " + std::to_string(size);
      return false;
    }
  }
  return true;
}
#endif

std::unique_ptr<LoadedModule> LoadedModule::open(const std::string& path, std::string name,
                                                 panel::PanelServices* table, std::string& error) {
  void* handle = open_library(path, error);
  if (handle == nullptr) return nullptr;
  auto* linkage = static_cast<panel::ModuleLinkage*>(find_symbol(handle, "Linkage"));
  auto* imports = static_cast<panel::ImportEntry*>(find_symbol(handle, "ImportTable"));
  // No LoadedModule owns the handle yet, so this path has to close it itself.
  if (linkage == nullptr || imports == nullptr) {
    error = path + " exports no Linkage or no ImportTable";
    close_library(handle);
    return nullptr;
  }
  // The constructor is private, which rules out std::make_unique. Once handle_ is set, the
  // destructor takes care of unloading.
  std::unique_ptr<LoadedModule> module(new LoadedModule);
  module->name_ = std::move(name);
  module->path_ = path;
  module->handle_ = handle;
  module->linkage_ = linkage;
  module->import_ = imports;
  // The list ends at a service_id of 0. Entries for other services keep their table pointer
  // untouched.
  for (panel::ImportEntry* entry = imports; entry->service_id != 0; ++entry) {
    if (entry->service_id == panel::kPanelServiceId) entry->table = table;
  }
  // A module without a gauge list still opens, with no gauges. The list itself ends at a null
  // pointer.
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
    // Headers without a name are passed over, since comparing with a null string is undefined.
    if (header->name != nullptr && gauge == header->name) return header;
  }
  return nullptr;
}

void LoadedModule::close() {
  // Makes a second call harmless: after an explicit close, the destructor finds no handle and does
  // nothing. linkage() must not be used after that, as it dereferences a pointer that is null by
  // then.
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
  // RTLD_NOLOAD yields a handle only for a library already loaded, but it adds a reference.
  // Without the dlclose below, asking the question would keep the library mapped.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
#endif
}

}  // namespace panelhost
