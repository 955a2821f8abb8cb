// panelhost as a user runs it: exit statuses and the messages on standard
// error for input that cannot be read, bad panel files and bad options.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Handed to posix_spawn so that the child runs with the test's own environment.
extern "C" char** environ;

// What one finished run left behind; both streams are captured whole, so a test can also check
// that nothing was printed.
struct Outcome {
  int status;  // exit status, or 128 + signal
  std::string out, err;
};

// Stream buffer iterators copy the raw bytes, whitespace and line ends included, which the exact
// comparisons below depend on.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a folder of its own, which holds its input files and the captured output and is
// removed afterwards.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("command_line_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // panelhost is started on it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Runs panelhost with the build's modules, in the test's folder as the
  // simulator's main folder.
  Outcome panelhost(std::vector<std::string> args) {
    // The program path becomes argv[0] and the common options come before the subcommand: {"run",
    // "x"} ends up as the program, --modules, its folder, --root, its folder, run, x.
    args.insert(args.begin(),
                {PANELHOST_BIN, "--modules", PANEL_MODULES_DIR, "--root", dir_.string()});
    // These pointers lead into the strings of args, so args must not change from here until the
    // child has been spawned.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Output goes to files instead of pipes, so a child that prints a lot cannot block while the
    // test waits for it to exit. O_TRUNC clears what an earlier run in the same test left there.
    const std::string out = (dir_ / "stdout").string(), err = (dir_ / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // A crash becomes a number above 128, for example 139 for signal 11, so it cannot pass for the
    // statuses 0, 2 and 3 that the tests expect.
    const int status =
        WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return {status, read_all(out), read_all(err)};
  }

  fs::path dir_;
};

// A folder or a missing file is never taken for an empty one.
TEST_F(CommandLine, InputThatCannotBeReadIsAnError) {
  const std::string folder = dir_.string();
  const std::string missing = (dir_ / "missing.scn").string();
  const fs::path script = write("one.scn", "tick\n");
  // Each row pairs the arguments with text that must occur in standard error. The trace below
  // reads args[0] and args[1], so a row needs at least two arguments.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"script", folder}, "cannot read " + folder + ": Is a directory"},
      {{"script", missing}, "cannot read " + missing + ": No such file or directory"},
      {{"run", "--panel", folder}, "cannot read " + folder + ": Is a directory"},
      {{"run", folder}, "cannot read " + folder + ": Is a directory"},
      {{"render", "--panel", folder, "--out", (dir_ / "x.png").string(), script.string()},
       "cannot read " + folder + ": Is a directory"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const Outcome run = panelhost(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");  // nothing was placed
  }
}

// Every diagnostic of a panel file is exit 2 with FILE:LINE: what is wrong.
TEST_F(CommandLine, PanelFileDiagnosticsNameTheFileAndLine) {
  const std::string head = "[Window Titles]\nWindow00=Main\n[Window00]\n";
  // The second string follows the file's path directly and may stop partway through the message.
  // Some values sit right at a limit: 16385 is one more than the largest size allowed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {head + "gauge00=Vintra_V2!Vintra L-RPN, 1, 2\n", ":4: unknown gauge"},
      {head + "gauge00=Vintra_V2!Vintra L-RPM, 1, 2\ngauge01=Vintra_V2!Vintra L-RPM, 9, 9\n",
       ":5: gauge already placed"},
      {"gauge00=Vintra_V2!Vintra L-RPM, 1, 2\n", ":1: a gauge line belongs in a [WindowNN]"},
      {"[Views]\ngauge00=Vintra_V2!Vintra L-RPM, 1, 2\n", ":2: a gauge line belongs in"},
      {head + "gauge00=Vintra_V2!Vintra L-RPM, 1, 2, -150\n",
       ":4: a width or height is from 0 to 16384"},
      {head + "gauge00=Vintra_V2!Vintra L-RPM, 2147483647, 2\n", ":4: a position is from 0"},
      {head + "gauge00=Vintra_V2!Vintra L-RPM, 1, 2, 150, 16385\n", ":4: a width or height"},
      {head + "ident=-5\n", ":4: ident is a whole number or a name"},
      {head + "size_mm=0,10\n", ":4: size_mm is a width, or a width and a height,"},
      {head + "gauge00=Vintra_V2!Vintra L-RPM, 1\n", ":4: a gauge line gives"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    const std::string panel = write("bad.cfg", text).string();
    // Both commands must reject the file alike; render is also given a picture path, so that the
    // panel file is the only thing wrong.
    for (const char* command : {"run", "render"}) {
      std::vector<std::string> args = {command, "--panel", panel};
      if (std::string(command) == "render")
        args.insert(args.end(), {"--out", (dir_ / "p.png").string()});
      const Outcome run = panelhost(args);
      EXPECT_EQ(run.status, 2) << command;
      // Searching backwards from position 0 can match only at the very start, so the diagnostic
      // must be the first thing on standard error.
      EXPECT_EQ(run.err.rfind(panel + message, 0), 0u) << command << ": " << run.err;
    }
  }
}

TEST_F(CommandLine, TickCountsAreWholeNumbers) {
  const std::string panel = write("one.cfg", "[Window00]\ngauge00=Vintra_V2!Vintra L-RPM, 0, 0\n");
  // 4294967296 is 2 to the 32nd, one more than an unsigned 32-bit count can hold; the last entry
  // is an argument that is present but blank.
  for (const char* ticks : {"-5", "five", "1.5", "4294967296", ""}) {
    SCOPED_TRACE(ticks);
    const Outcome run = panelhost({"run", "--panel", panel, "--ticks", ticks});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_NE(panelhost({"run", "--panel", panel, "--ticks", "-5"})
                .err.find("--ticks takes a whole number"),
            std::string::npos);
  // The same panel with a valid count must succeed, which shows that the failures above come from
  // the count alone.
  const Outcome run = panelhost({"run", "--panel", panel, "--ticks", "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  // A record for tick 3 shows that the run got as far as the requested count. The pattern stops
  // after the gauge's name, so further fields may follow.
  EXPECT_NE(run.out.find(R"({"tick":3,"type":"gauge","gauge":"Vintra L-RPM")"), std::string::npos)
      << run.out;
  EXPECT_EQ(panelhost({"run", "--frobnicate"}).status, 2);
}

// What a panel file has that cannot be used is said on standard error, and
// the run goes on.
TEST_F(CommandLine, PanelFileWarningsGoToStandardErrorAndTheRunGoesOn) {
  const std::string panel = write("warn.cfg",
                                  "[Window00]\nfile=missing.bmp\nzoom=2\n"
                                  "gauge00=Vintra_V2!Vintra L-RPM, 0, 0\n");
  for (const char* command : {"run", "render"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, "--panel", panel};
    if (std::string(command) == "render")
      args.insert(args.end(), {"--out", (dir_ / "p.png").string()});
    const Outcome run = panelhost(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              panel + ":2: file=missing.bmp: not found; the window is drawn without its picture\n" +
                  panel + ":3: unknown key zoom ignored\n");
  }
}

// A picture that cannot be written has an exit status of its own.
TEST_F(CommandLine, APictureThatCannotBeWrittenIsStatusThree) {
  const std::string panel = write("one.cfg", "[Window00]\ngauge00=Vintra_V2!Vintra L-RPM, 0, 0\n");
  // SetUp creates only dir_, so the parent folders of this picture do not exist and the file
  // cannot be created.
  const std::string nowhere = (dir_ / "no" / "such" / "folder.png").string();
  const Outcome rendered = panelhost({"render", "--panel", panel, "--out", nowhere});
  EXPECT_EQ(rendered.status, 3);
  EXPECT_NE(rendered.err.find("cannot write the picture " + nowhere), std::string::npos);
  EXPECT_EQ(panelhost({"run", "--panel", panel, "--out", nowhere}).status, 3);
  const fs::path script =
      write("render.scn", "gauge \"Vintra L-RPM\"\nrender \"" + nowhere + "\"\n");
  const Outcome scripted = panelhost({"script", script.string()});
  EXPECT_EQ(scripted.status, 3);
  EXPECT_NE(scripted.err.find("line 2: cannot write the picture"), std::string::npos);
}

// A malformed line anywhere in the script runs nothing, not even the panel.
TEST_F(CommandLine, AMalformedScriptPlacesNoPanel) {
  const std::string panel = write("one.cfg", "[Window00]\ngauge00=Vintra_V2!Vintra L-RPM, 0, 0\n");
  const fs::path script = write("bad.scn", "tick 2\nprint token\n");
  const Outcome run = panelhost({"run", "--panel", panel, script.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("line 2: print token takes a token number"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
