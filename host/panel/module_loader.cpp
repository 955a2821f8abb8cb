#include "host/panel/module_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace panelhost {

bool LoadedModule::check_elf_file(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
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
  if (header.e_ident[EI_CLASS] != kClass || header.e_type != ET_DYN ||
      header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0) {
    error = path + " is not a shared library of this machine";
    return false;
  }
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
    if (segment_end < segment.p_offset || segment_end > size) {
      error = path + " is truncated: a segment ends at byte " + std::to_string(segment_end) +
              " of " + std::to_string(size);
      return false;
    }
  }
  return true;
}

std::unique_ptr<LoadedModule> LoadedModule::open(const std::string& path, std::string name,
                                                 panel::PanelServices* table, std::string& error) {
  if (!check_elf_file(path, error)) return nullptr;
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
