// panelart: draws every bitmap resource listed in resources.tsv into
// OUT/<Module>.res/<id>.png at exactly its listed size.
//
//   panelart RESOURCES.tsv OUT
//
// It fails when a listed resource has no picture or a picture names a
// resource the table does not list, so the table and the art stay in step.
#include <cairo.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "art/art.h"

namespace {

// One table row; module and id together form the key that is looked up among the pictures.
struct Listed {
  std::string module;
  int32_t id = 0;
  int width = 0;
  int height = 0;
};

// Accepts a field only if the whole of it is a number in range. Empty text, "12px" or a trailing
// carriage return all fail.
bool parse(const std::string& text, int32_t& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

// Reads the whole table before drawing anything. Returns 2 for bad usage or an unusable table, 1
// for a mismatch, a duplicate or a failed write, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: panelart RESOURCES.tsv OUT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<Listed> listed;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream fields(line);
    Listed entry;
    std::string id, width, height;
    // Rows with fewer than four fields, blank lines among them, are skipped without a message;
    // columns after the fourth are ignored.
    if (!std::getline(fields, entry.module, '\t') || !std::getline(fields, id, '\t') ||
        !std::getline(fields, width, '\t') || !std::getline(fields, height, '\t')) {
      continue;
    }
    int32_t w = 0, h = 0;
    if (!parse(id, entry.id) || !parse(width, w) || !parse(height, h)) {
      if (number == 1) continue;  // the header
      std::fprintf(stderr, "%s:%d: malformed line\n", argv[1], number);
      return 2;
    }
    if (w <= 0 || h <= 0) {
      std::fprintf(stderr, "%s:%d: a picture has a size\n", argv[1], number);
      return 2;
    }
    entry.width = w;
    entry.height = h;
    listed.push_back(entry);
  }

  // The keys own their module names, so they compare directly with the strings read from the
  // table.
  std::map<std::pair<std::string, int32_t>, art::DrawFn> pictures;
  for (auto family : {art::dial_pictures(), art::annunciator_pictures(), art::quadrant_pictures(),
                      art::fuel_pictures(), art::control_pictures(), art::wiper_pictures(),
                      art::standby_pictures()}) {
    for (const art::Picture& p : family) {
      // emplace keeps the first entry and reports false for a repeated key, so a duplicate ends
      // the run before any file is written.
      if (!pictures.emplace(std::make_pair(std::string(p.module), p.id), p.draw).second) {
        std::fprintf(stderr, "two pictures for %.*s %d\n", static_cast<int>(p.module.size()),
                     p.module.data(), p.id);
        return 1;
      }
    }
  }

  int failures = 0;
  std::set<std::pair<std::string, int32_t>> drawn;
  for (const Listed& entry : listed) {
    auto it = pictures.find({entry.module, entry.id});
    if (it == pictures.end()) {
      std::fprintf(stderr, "no picture for %s %d\n", entry.module.c_str(), entry.id);
      // Counts the failure and goes on, so one run reports all the mismatches.
      ++failures;
      continue;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[2]) / (entry.module + ".res");
    std::filesystem::create_directories(dir);
    // A new image surface is fully transparent, which the drawing functions rely on for the pixels
    // they leave alone.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, entry.width, entry.height);
    cairo_t* cr = cairo_create(surface);
    it->second(cr, entry.width, entry.height);
    cairo_destroy(cr);
    const std::string path = (dir / (std::to_string(entry.id) + ".png")).string();
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ++failures;
    }
    cairo_surface_destroy(surface);
    // Recorded even when the write failed, so that the check below does not also report this
    // picture as unlisted.
    drawn.insert(it->first);
  }
  // The reverse check: whatever the table never asked for is left over here.
  for (const auto& [key, fn] : pictures) {
    if (!drawn.count(key)) {
      std::fprintf(stderr, "picture for %s %d is not in the table\n", key.first.c_str(),
                   key.second);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
