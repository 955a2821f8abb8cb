// Reads a shipped gauge file's bitmaps as the panel system does, through the
// system's resource functions, and checks them against the bitmap table: a
// 24-bit BITMAP resource for every id of the module, at the listed size.
//
//   resource_check.exe GAUGE_FILE RESOURCES.TSV MODULE
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Height keeps the sign of the resource header: a top-down bitmap reads negative and so never
// matches a positive listed height.
struct Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bits = 0;
};

// Returns false, with out untouched, when the resource is missing or shorter than its header.
bool read_bitmap(HMODULE module, int id, Bitmap& out) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data == nullptr || SizeofResource(module, found) < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  // A bitmap resource carries no file header, so its data start at the info header.
  std::memcpy(&header, data, sizeof header);
  out = {header.biWidth, header.biHeight, header.biBitCount};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: resource_check GAUGE_FILE RESOURCES.TSV MODULE\n";
    return 2;
  }
  // Mapped as data only: no entry point runs and no imports are resolved, so the gauge needs no
  // panel system here.
  HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) {
    std::cerr << "cannot open " << argv[1] << '\n';
    return 1;
  }
  std::ifstream table(argv[2]);
  std::string line;
  // The first line is dropped unread, as column titles.
  std::getline(table, line);
  int checked = 0;
  int failed = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string name;
    int id = 0, width = 0, height = 0;
    // The name ends at the first tab, and the numbers skip later tabs as whitespace. Rows of other
    // modules or without three integers are passed over uncounted.
    if (!std::getline(fields, name, '\t') || name != argv[3] ||
        !(fields >> id >> width >> height)) {
      continue;
    }
    ++checked;
    Bitmap bitmap;
    if (!read_bitmap(module, id, bitmap)) {
      std::cout << argv[3] << " " << id << ": no BITMAP resource\n";
      ++failed;
    } else if (bitmap.width != width || bitmap.height != height || bitmap.bits != 24) {
      std::cout << argv[3] << " " << id << ": " << bitmap.width << "x" << bitmap.height << "x"
                << bitmap.bits << ", listed " << width << "x" << height << '\n';
      ++failed;
    }
  }
  FreeLibrary(module);
  // Without this, an unopened table or a mistyped module name would leave failed at 0 and pass.
  if (checked == 0) {
    std::cout << "no bitmaps of " << argv[3] << " in the table\n";
    return 1;
  }
  std::cout << argv[3] << ": " << checked - failed << " of " << checked
            << " bitmaps present at their listed size\n";
  return failed == 0 ? 0 : 1;
}
