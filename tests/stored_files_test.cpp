// The two stored files ("fueltotalizer1.dat" of the totalizer master and
// "vintra_toebrakes.dat" of the toe brakes) as a pilot depends on them: one
// that is there but cannot be read is never replaced (checked as an ordinary
// user, since the suite runs as root and root reads everything), only a
// regular file is read, so a named pipe by that name never blocks the panel,
// a replacement goes through a temporary file of its own, never through a
// name planted beside the file, and writers killed at any point leave the
// old text or a new one, never an empty or partial file.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "host/panel/panel_host.h"
#include "platform/platform.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using panelhost::Host;

// The unprivileged user and group of a Debian system ("nobody", "nogroup").
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
// Exit codes of a child that could not become an ordinary user.
constexpr int kCannotDrop = 77;
constexpr int kStillPrivileged = 78;

struct StoredGauge {
  const char* gauge;
  const char* file;
};
constexpr StoredGauge kStoredGauges[] = {
    {"Fueltotalizer Master", "fueltotalizer1.dat"},
    {"Vintra Toebrakes", "vintra_toebrakes.dat"},
};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> folder_entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class StoredFilesTest : public ::testing::Test {
 protected:
  StoredFilesTest() {
    char pattern[] = "/tmp/stored_files_test_XXXXXX";
    dir_ = mkdtemp(pattern);
    previous_dir_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~StoredFilesTest() override {
    fs::current_path(previous_dir_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Places the gauge, runs a tick and unloads: the file is read at the start
  // and written at the end.
  int run_gauge(const char* gauge) {
    try {
      Host host(paneltest::real_modules(dir_.string()));
      host.place(gauge);
      host.tick();
      host.unload();
      return 0;
    } catch (const std::exception&) {
      return 2;
    }
  }

  fs::path dir_;
  fs::path previous_dir_;
};

// As an ordinary user, a file the pilot keeps with write permission only
// (mode 0200) cannot be read: the gauge starts from its default, and the
// file keeps its number at unload instead of being overwritten with it.
TEST_F(StoredFilesTest, AFileThatCannotBeReadIsNeverReplaced) {
  ASSERT_EQ(chown(dir_.c_str(), kNobody, kNogroup), 0);
  for (const StoredGauge& c : kStoredGauges) {
    SCOPED_TRACE(c.gauge);
    const fs::path path = dir_ / c.file;
    write_text(path, "12.5");
    ASSERT_EQ(chown(path.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);
    const paneltest::ChildResult child = paneltest::run_in_child([&] {
      try {
        // The host and its module are loaded before the drop: the build's
        // files lie in a checkout other users may not be let into.
        Host host(paneltest::real_modules(dir_.string()));
        host.load_module("Vintra_V2");
        if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) {
          return kCannotDrop;
        }
        // Make sure the drop took: the file must really be unreadable now.
        if (geteuid() != kNobody || access(path.c_str(), R_OK) == 0) return kStillPrivileged;
        // Placed, a tick, unloaded: the file is read at the start and
        // written at the end, both as the ordinary user.
        host.place(c.gauge);
        host.tick();
        host.unload();
        return 0;
      } catch (const std::exception&) {
        return 2;
      }
    });
    ASSERT_TRUE(child.finished);
    if (child.exit_code == kCannotDrop)
      GTEST_SKIP() << "no unprivileged user (uid 65534) to run as";
    ASSERT_NE(child.exit_code, kStillPrivileged) << "the child could still read the file";
    ASSERT_EQ(child.exit_code, 0);
    EXPECT_EQ(read_text(path), "12.5");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_write);
    EXPECT_EQ(folder_entries(dir_), std::vector<std::string>{c.file});
    fs::remove(path);
  }
}

// A named pipe where the file is expected is never opened for reading (that
// would wait for a writer for good) and is left in place at unload.
TEST_F(StoredFilesTest, ANamedPipeByTheFileNameDoesNotBlock) {
  for (const StoredGauge& c : kStoredGauges) {
    SCOPED_TRACE(c.gauge);
    const fs::path path = dir_ / c.file;
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    const paneltest::ChildResult child =
        paneltest::run_in_child([&] { return run_gauge(c.gauge); }, std::chrono::seconds(5));
    ASSERT_TRUE(child.finished) << "the gauge blocked on the pipe";
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path)));
    fs::remove(path);
  }
}

// A name planted where a fixed temporary name would be (a link to another
// file) is never followed: the other file keeps its text and the stored file
// is a file of its own.
TEST_F(StoredFilesTest, APlantedTemporaryNameIsNeverFollowed) {
  for (const StoredGauge& c : kStoredGauges) {
    SCOPED_TRACE(c.gauge);
    const fs::path path = dir_ / c.file;
    write_text(dir_ / "precious", "the pilot's notes");
    fs::create_symlink(dir_ / "precious", dir_ / (std::string(c.file) + ".tmp"));
    write_text(path, "2.5");
    ASSERT_EQ(run_gauge(c.gauge), 0);
    EXPECT_EQ(read_text(dir_ / "precious"), "the pilot's notes");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(read_text(path), "2.500000");
    for (const std::string& entry : folder_entries(dir_)) fs::remove(dir_ / entry);
  }
}

// A replacement leaves nothing beside the file, whether it succeeds (the
// file keeps its permissions) or fails (a folder in the file's place).
TEST_F(StoredFilesTest, AReplacementLeavesNoTemporaryFileBehind) {
  write_text("kept.dat", "old");
  fs::permissions("kept.dat", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(platform_replace_file("kept.dat", "new", 3), 0);
  EXPECT_EQ(read_text("kept.dat"), "new");
  EXPECT_EQ(fs::status("kept.dat").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories("folder.dat/inside");
  EXPECT_EQ(platform_replace_file("folder.dat", "new", 3), -1);
  EXPECT_TRUE(fs::is_directory("folder.dat/inside"));
  EXPECT_EQ(folder_entries(dir_), (std::vector<std::string>{"folder.dat", "kept.dat"}));
}

// Temporary files a killed writer left go at the next write of their file:
// only names of our own pattern, only plain files, only those no writer
// holds locked (one still being written).
TEST_F(StoredFilesTest, TemporaryFilesLeftByAKilledWriterGoAtTheNextWrite) {
  write_text("kept.dat", "old");
  const std::vector<std::string> left = {"kept.dat.0123456789abcdef.tmp",
                                         "kept.dat.fedcba9876543210.tmp"};
  for (const std::string& name : left) write_text(name, "1.5");
  const std::vector<std::string> others = {"kept.dat.0123456789ABCDEF.tmp", "kept.dat.notes.tmp",
                                           "other.dat.0123456789abcdef.tmp",
                                           "kept.dat.00000000000000000.tmp"};
  for (const std::string& name : others) write_text(name, "the pilot's");
  fs::create_directory("kept.dat.1111111111111111.tmp");
  fs::create_symlink(dir_ / "precious", "kept.dat.2222222222222222.tmp");
  write_text("kept.dat.3333333333333333.tmp", "being written");
  const int writing = open("kept.dat.3333333333333333.tmp", O_RDONLY);
  ASSERT_GE(writing, 0);
  ASSERT_EQ(flock(writing, LOCK_EX), 0);

  ASSERT_EQ(platform_replace_file("kept.dat", "new", 3), 0);
  close(writing);
  std::vector<std::string> expected = others;
  expected.insert(expected.end(),
                  {"kept.dat", "kept.dat.1111111111111111.tmp", "kept.dat.2222222222222222.tmp",
                   "kept.dat.3333333333333333.tmp"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_entries(dir_), expected);
  EXPECT_EQ(read_text("kept.dat"), "new");
}

// Three writers replace one file over and over, as three panels on one folder
// would, and are killed at random points: the file always holds the old text
// or one writer's text whole, and the next write leaves nothing else beside it.
TEST_F(StoredFilesTest, WritersKilledAtRandomLeaveTheOldOrANewText) {
  const std::string name = "vintra_toebrakes.dat";
  const std::string old_text = "0.800000";
  const std::vector<std::string> texts = {"1.500000", "12345678.250000",
                                          std::string(300, '7') + ".000000"};
  std::mt19937 random(18);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  for (int round = 0; round < 150; ++round) {
    ASSERT_EQ(platform_replace_file(name.c_str(), old_text.data(), old_text.size()), 0);
    std::vector<pid_t> writers;
    for (const std::string& text : texts) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        for (;;) platform_replace_file(name.c_str(), text.data(), text.size());
      }
      writers.push_back(pid);
    }
    usleep(static_cast<useconds_t>(delay_us(random)));
    for (pid_t pid : writers) kill(pid, SIGKILL);
    for (pid_t pid : writers) waitpid(pid, nullptr, 0);
    const std::string found = read_text(name);
    ASSERT_TRUE(found == old_text || std::find(texts.begin(), texts.end(), found) != texts.end())
        << "round " << round << ": \"" << found.substr(0, 40) << "\" (" << found.size()
        << " bytes)";
    // What the killed writers had not renamed yet is theirs to lose; the
    // next write takes away the temporary files they left.
    ASSERT_EQ(platform_replace_file(name.c_str(), old_text.data(), old_text.size()), 0);
    ASSERT_EQ(folder_entries(dir_), std::vector<std::string>{name}) << "round " << round;
  }
}

}  // namespace
