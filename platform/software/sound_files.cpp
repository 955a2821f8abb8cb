// Click sounds in software: the name is resolved without regard to letter case
// under the simulator's main folder, the way the simulator's own file system
// would find it, and reported to the panel host. Only a regular file counts
// as found, so a folder or a named pipe by that name is no sound; it is only
// looked at, never opened, so nothing can wait on it. Nothing is sent to an
// audio device; the host decides what to do with the request.
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/software/sim_paths.h"
#include "platform/software/software_platform.h"

namespace {

PlatformSoundSink g_sink = nullptr;
void* g_sink_context = nullptr;
uint64_t g_slept_ms = 0;
// What each name resolved to. The sound folder does not change while the
// simulator runs, and a click played in a tick must not scan directories.
std::map<std::string, std::optional<std::string>, std::less<>> g_resolved;

bool playable(const std::string& relative) {
  struct stat info {};
  return stat((platform_software::root() + "/" + relative).c_str(), &info) == 0 &&
         S_ISREG(info.st_mode);
}

}  // namespace

extern "C" {

void platform_software_set_root(const char* directory) {
  platform_software::set_root(directory);
  g_resolved.clear();
}

void platform_software_set_sound_sink(PlatformSoundSink sink, void* context) {
  g_sink = sink;
  g_sink_context = context;
}

uint64_t platform_software_slept_ms() { return g_slept_ms; }

void platform_play_sound_file(const char* name) {
  if (name == nullptr) return;
  auto it = g_resolved.find(std::string_view(name));
  if (it == g_resolved.end()) {
    std::string relative;
    std::optional<std::string> found;
    if (platform_software::resolve(name, relative) && playable(relative))
      found = std::move(relative);
    it = g_resolved.emplace(name, std::move(found)).first;
  }
  if (g_sink) g_sink(g_sink_context, name, it->second ? it->second->c_str() : nullptr);
}

void platform_sleep_ms(uint32_t milliseconds) { g_slept_ms += milliseconds; }
}
