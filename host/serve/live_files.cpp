// The files a page loads from the live server: the sounds the gauges play,
// the windows' background pictures, and the page's own files.
#include <filesystem>
#include <fstream>

#include "host/serve/live_helpers.h"
#include "host/serve/live_panel.h"

namespace panelhost::serve {
namespace {

// Wave files served to the page are at most this large, bytes.
constexpr std::uintmax_t kMaxSoundFile = 64u << 20;

std::string lower(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A bare file name: letters, digits, '_', '-' and '.', not starting with a
// dot, so that it names a file of the folder and nothing outside it.
bool plain_name(std::string_view name) {
  return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
}

}  // namespace

// GET /sound/NAME.wav: a wave file of the simulator's sound folder (the main
// folder's "Sound", in any case, as the simulator finds it), by its bare name
// in any case.
ApiResponse LivePanel::get_sound(const ApiRequest& request) {
  const std::string_view name = request.path.substr(std::string_view("/sound/").size());
  std::optional<std::filesystem::path> found;
  std::error_code ec;
  if (plain_name(name) && lower(name).ends_with(".wav")) {
    const std::string wanted = lower(name);
    for (const auto& dir : std::filesystem::directory_iterator(".", ec)) {
      if (lower(dir.path().filename().string()) != "sound" || !dir.is_directory(ec)) continue;
      for (const auto& file : std::filesystem::directory_iterator(dir.path(), ec)) {
        if (lower(file.path().filename().string()) == wanted && file.is_regular_file(ec) &&
            file.file_size(ec) <= kMaxSoundFile) {
          found = file.path();
        }
      }
    }
  }
  std::ifstream in;
  if (found) in.open(*found, std::ios::binary);
  // A stream never opened tests as good: ask whether it is open.
  if (!in.is_open() || !in) return fail(404, "no sound " + std::string(name));
  ApiResponse r;
  r.content_type = "audio/wav";
  r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

// GET /window/N.png: the background picture of window N of the layout.
ApiResponse LivePanel::get_window_picture(const ApiRequest& request) {
  const std::string_view name = request.path.substr(std::string_view("/window/").size());
  std::size_t index = 0;
  const char* end = name.data() + name.size();
  const auto [ptr, ec] = std::from_chars(name.data(), end, index);
  const auto& frames = layout_.frames();
  std::vector<uint8_t> png;
  if (ec != std::errc() || std::string_view(ptr, static_cast<std::size_t>(end - ptr)) != ".png" ||
      index >= frames.size() || frames[index].background.empty() ||
      !encode_png(frames[index].background, png, png_row_)) {
    return fail(404, "no window picture " + std::string(name));
  }
  ApiResponse r;
  r.content_type = "image/png";
  r.bytes.assign(png.begin(), png.end());
  return r;
}

// GET /PATH: the page and its files, built into the program; a browser's
// /favicon.ico gets the page's icon.
ApiResponse LivePanel::get_page_file(const ApiRequest& request) {
  const WebAsset* asset =
      find_web_asset(request.path == "/favicon.ico" ? "/favicon.svg" : request.path);
  if (asset == nullptr) return fail(404, "not found: " + std::string(request.path));
  ApiResponse r;
  r.content_type = asset->content_type;
  r.bytes = std::string(asset->body);
  return r;
}

}  // namespace panelhost::serve
