/*
 * Turns names separated by either slash into '/'-separated paths under one process-wide main
 * folder. One route only rewrites the text, while the other walks the folders on disk and takes
 * over the spelling it finds. Both results leave out the root, which the caller puts in front
 * before opening. Until a root is set, the current directory serves.
 */
#include "platform/software/sim_paths.h"

#include <dirent.h>
#include <strings.h>

namespace platform_software {
namespace {

// The backend stands in for the operating system; the main folder is
// process-wide, as the simulator's current directory would be.
std::string g_root = ".";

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
    // A match that differs in case is kept while the scan goes on, since the exact spelling may
    // still follow; among several such matches the first one read stays.
    if (!found && strcasecmp(component.c_str(), entry->d_name) == 0) {
      out = entry->d_name;
      found = true;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

void set_root(const char* directory) { g_root = directory && *directory ? directory : "."; }

const std::string& root() { return g_root; }

// Never looks at the disk: "Sound\.\Click.wav" becomes "Sound/Click.wav" whether or not it exists.
bool exact_path(const char* name, std::string& relative) {
  relative.clear();
  if (name == nullptr) return false;
  std::string component;
  for (const char* p = name;; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (component == "..") return false;
      if (!component.empty() && component != ".") {
        if (!relative.empty()) relative += '/';
        relative += component;
      }
      component.clear();
      if (*p == '\0') break;
    } else {
      component += *p;
    }
  }
  return !relative.empty();
}

bool resolve(const char* name, std::string& relative) {
  relative.clear();
  if (name == nullptr) return false;
  std::string directory = g_root;
  std::string component;
  for (const char* p = name;; ++p) {
    // The ending null counts as a separator, so the last component is looked up before the loop
    // ends.
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (!component.empty() && component != ".") {
        if (component == "..") return false;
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
  }
  return !relative.empty();
}

}  // namespace platform_software
