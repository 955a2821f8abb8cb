// Stored files on Windows, written by the shipped main module (the fuel
// totalizer master keeps fueltotalizer1.dat in the current directory): the
// file is replaced whole through a temporary file that never stays behind,
// and where Windows refuses (a file held open without delete sharing, one
// that cannot be read, a folder in its place) the old file is left exactly
// as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using panelhost::Host;

constexpr const char* kStored = "fueltotalizer1.dat";

class WindowsStoredFiles : public ::testing::Test {
 protected:
  WindowsStoredFiles() : previous_(fs::current_path()), dir_(make_dir()) { fs::current_path(dir_); }
  ~WindowsStoredFiles() override {
    host_.reset();
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  static fs::path make_dir() {
    const fs::path dir =
        fs::path(::testing::TempDir()) /
        ("stored_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
  }

  // The master placed (phase 4 reads the file) and the panel unloaded
  // again (its kill writes it).
  Host& place_and_unload(HANDLE held = INVALID_HANDLE_VALUE) {
    host_ = std::make_unique<Host>(paneltest::real_modules());
    host_->place("Vintra_V2!Fueltotalizer Master");
    host_->tick(2);
    host_->unload();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    return *host_;
  }

  static void write(const std::string& text) { std::ofstream(kStored, std::ios::binary) << text; }
  static std::string read() {
    std::ifstream in(kStored, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every name left in the folder.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path previous_;
  fs::path dir_;
  std::unique_ptr<Host> host_;
};

TEST_F(WindowsStoredFiles, ReplacedWholeWithNoTemporaryLeft) {
  write("1234.5");
  Host& host = place_and_unload();
  EXPECT_EQ(read(), "1234.500000");
  EXPECT_EQ(entries(), std::vector<std::string>{kStored});
  ASSERT_FALSE(host.files().empty());
  EXPECT_EQ(host.files().back().path, kStored);
  EXPECT_EQ(host.files().back().text, "1234.500000");
  EXPECT_TRUE(host.files().back().ok);
}

// Windows replaces no file that another program holds open without delete
// sharing (an editor showing it): the write fails, the old text stays and
// the temporary file is removed.
TEST_F(WindowsStoredFiles, FileHeldOpenIsKeptAndTheFailureRecorded) {
  write("1234.5");
  const HANDLE held = CreateFileA(kStored, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Host& host = place_and_unload(held);
  EXPECT_EQ(read(), "1234.5");
  EXPECT_EQ(entries(), std::vector<std::string>{kStored});
  ASSERT_FALSE(host.files().empty());
  EXPECT_EQ(host.files().back().text, "1234.500000");
  EXPECT_FALSE(host.files().back().ok);
}

// A file that exists but cannot be read is never replaced, and no temporary
// file is even made; a folder where the file should be is left alone.
TEST_F(WindowsStoredFiles, UnreadableFileOrFolderIsNeverReplaced) {
  write("1234.5");
  const HANDLE exclusive =
      CreateFileA(kStored, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  // Refused before any file is made: the replacement is never attempted.
  EXPECT_TRUE(place_and_unload(exclusive).files().empty());
  EXPECT_EQ(read(), "1234.5");
  EXPECT_EQ(entries(), std::vector<std::string>{kStored});

  fs::remove(kStored);
  fs::create_directory(kStored);
  EXPECT_TRUE(place_and_unload().files().empty());
  EXPECT_TRUE(fs::is_directory(kStored));
  EXPECT_EQ(entries(), std::vector<std::string>{kStored});
}

}  // namespace
