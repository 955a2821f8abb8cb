// Click sounds on Linux: the name is resolved without regard to letter case
// under the simulator's main folder, the way the simulator's own file system
// would find it, and reported to the panel host. Nothing is sent to an audio
// device; the host decides what to do with the request.
#include <dirent.h>
#include <strings.h>

#include <string>

#include "platform/linux/linux_platform.h"

namespace {

// The backend stands in for the operating system, so its settings are
// process-wide, as the system's own would be.
std::string g_root = ".";
PlatformSoundSink g_sink = nullptr;
void* g_sink_context = nullptr;
uint64_t g_slept_ms = 0;

// Finds `component` in `directory` without regard to case; exact matches win.
bool find_entry(const std::string& directory, const std::string& component, std::string& out) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (component == entry->d_name) {
      out = entry->d_name;
      found = true;
      break;
    }
    if (!found && strcasecmp(component.c_str(), entry->d_name) == 0) {
      out = entry->d_name;
      found = true;
    }
  }
  closedir(dir);
  return found;
}

// Resolves a backslash- or slash-separated relative name under the root.
bool resolve(const char* name, std::string& relative) {
  relative.clear();
  std::string directory = g_root;
  std::string component;
  const char* p = name;
  for (;;) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (!component.empty() && component != ".") {
        if (component == "..") return false;  // stay under the main folder
        std::string entry;
        if (!find_entry(directory, component, entry)) return false;
        directory += "/" + entry;
        relative += relative.empty() ? entry : "/" + entry;
      }
      component.clear();
      if (*p == '\0') break;
    } else {
      component += *p;
    }
    ++p;
  }
  return !relative.empty();
}

}  // namespace

extern "C" {

void platform_linux_set_root(const char* directory) {
  g_root = directory && *directory ? directory : ".";
}

void platform_linux_set_sound_sink(PlatformSoundSink sink, void* context) {
  g_sink = sink;
  g_sink_context = context;
}

uint64_t platform_linux_slept_ms() { return g_slept_ms; }

void platform_play_sound_file(const char* name) {
  if (name == nullptr) return;
  std::string relative;
  const bool found = resolve(name, relative);
  if (g_sink) g_sink(g_sink_context, name, found ? relative.c_str() : nullptr);
}

void platform_sleep_ms(uint32_t milliseconds) { g_slept_ms += milliseconds; }
}
