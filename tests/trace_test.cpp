// The trace: one sequence of everything the modules did, in the order they
// did it, written as it happens; and what the host says when a stored file
// cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "host/script/script.h"
#include "host/script/trace.h"
#include "platform/platform.h"
#include "sounds/wave_writer.h"
#include "support.h"

namespace {

using namespace panelhost;

struct ScriptRun {
  int status;
  std::vector<std::string> lines;
  std::string errors;
};

ScriptRun run_script(Host& host, const std::string& text) {
  std::istringstream in(text);
  std::ostringstream trace, errors;
  ScriptRunner runner(host, trace, errors);
  ScriptRun run{runner.run(in), {}, ""};
  runner.trace().flush_events();
  run.errors = errors.str();
  std::istringstream lines(trace.str());
  for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  return run;
}

// The annunciator's lamp test ends in the service callback with a click; in
// the same tick, after it, the light callbacks run again and DOORWARN (door
// open, fast, no slewing) sends 66389 and 66278. The trace shows them in that
// order, not grouped by kind.
TEST(TraceOrder, TheEndOfLampTestClickComesBeforeTheDoorWarningItPrecedes) {
  Host host(paneltest::real_modules());
  const ScriptRun run =
      run_script(host,
                 "gauge \"Vintra annunciator\"\n"
                 "set 868 1\n"
                 "set 61 200\n"
                 "set 787 0\n"
                 "calc \"(A:IS SLEW ACTIVE,bool)\" 0\n"
                 "click \"Vintra annunciator\" 78 30\n"  // TEST, in the start-up hold
                 "tick 40\n");
  ASSERT_EQ(run.status, kExitPassed) << run.errors;

  std::vector<std::string> kinds;  // of the records of the tick the lamp test ends in
  uint64_t end_tick = 0;
  for (const std::string& line : run.lines) {
    const auto record = nlohmann::json::parse(line);
    if (record["type"] == "sound" && record["tick"] != 0) end_tick = record["tick"];
  }
  ASSERT_GT(end_tick, 30u);
  for (const std::string& line : run.lines) {
    const auto record = nlohmann::json::parse(line);
    if (record["tick"] != end_tick) continue;
    kinds.push_back(record["type"] == "sound" ? std::string(record["file"])
                                              : "key " + std::to_string(int(record["event"])));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"sound\\QMRT_Click3.wav", "key 66389", "key 66278"}));

  // The host's own sequence says the same.
  std::vector<RecordKind> sequence;
  for (const SequenceEntry& entry : host.sequence()) sequence.push_back(entry.kind);
  ASSERT_GE(sequence.size(), 4u);
  EXPECT_EQ(sequence[1], RecordKind::Sound);
  EXPECT_EQ(sequence[2], RecordKind::Key);
}

// The streamed lines are the records the JSON library writes, byte for byte,
// for every kind of record and for texts that need escaping or are not UTF-8.
// A writer made while another listens takes the host's listener slot for its
// life, then gives it back: the first writer gets the records after it.
TEST(TraceStream, ANestedWriterGivesTheListenerSlotBack) {
  Host host(paneltest::real_modules());
  host.place("Vintra annunciator");
  std::ostringstream outer_out, inner_out;
  TraceWriter outer(host, outer_out);
  {
    TraceWriter inner(host, inner_out);
    EXPECT_EQ(host.listener(), &inner);
    host.click(*host.find_gauge("Vintra annunciator"), 78, 30);  // TEST: a click sound
  }
  EXPECT_EQ(host.listener(), &outer);
  EXPECT_NE(inner_out.str().find("\"type\":\"sound\""), std::string::npos);
  outer_out.str("");
  host.click(*host.find_gauge("Vintra annunciator"), 20, 30);  // DIM: a click sound
  EXPECT_NE(outer_out.str().find("qmrt_rsw_cl2.wav"), std::string::npos) << outer_out.str();
}

TEST(TraceStream, StreamedRecordsReadAsTheJsonRecords) {
  const std::string dir = ::testing::TempDir() + "/trace_stream";
  std::filesystem::create_directories(dir + "/Sound");
  sounds::write_file(dir + "/Sound/1000Hz.wav",
                     sounds::pcm_wave({}, sounds::tone_samples(22050, 1.0, 1000)));
  std::ostringstream warnings;
  HostOptions options = paneltest::real_modules(dir);
  options.errors = &warnings;
  Host host(options);
  std::ifstream scenario(PANEL_SOURCE_DIR
                         "/tests/scenarios/master_warning_from_an_overtemperature.scn");
  std::stringstream text;
  text << scenario.rdbuf();
  std::ostringstream trace, errors;
  {
    ScriptRunner runner(host, trace, errors);
    std::istringstream in(text.str());
    ASSERT_EQ(runner.run(in), kExitPassed) << errors.str();
    host.call_module([&] {
      platform_play_sound_file("sound\\a \"quoted\"\tname\x01\x7f");
      platform_play_sound_file("sound\\caf\xe9.wav");  // Windows-1252, not UTF-8
      const std::string stored = dir + "/stored \"1\".dat";
      const std::string content = "12.5\n\r\b\f\\end";
      platform_replace_file(stored.c_str(), content.c_str(), content.size());
      platform_replace_file((dir + "/missing/x.dat").c_str(), "1", 1);
    });
    host.serve_key_event(70000, -5, KeyVia::Post);
  }
  std::vector<std::string> streamed;
  std::istringstream lines(trace.str());
  for (std::string line; std::getline(lines, line);) {
    const std::string type = nlohmann::json::parse(line, nullptr, false, true)["type"];
    if (type == "key" || type == "sound" || type == "file" || type == "tone") {
      streamed.push_back(line);
    }
  }
  std::vector<std::string> expected;
  std::vector<bool> kinds_seen(4);
  for (std::size_t seq = host.sequence().first(); seq < host.sequence().size(); ++seq) {
    kinds_seen[static_cast<int>(host.sequence()[seq].kind)] = true;
    expected.push_back(
        sequence_record(host, seq).dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  EXPECT_EQ(streamed, expected);
  EXPECT_EQ(kinds_seen, std::vector<bool>(4, true));
  std::filesystem::remove_all(dir);
}

// A stored file that cannot be written (here its folder is gone) is traced
// with "ok":false and said on standard error; the run's status still says
// only whether the script held.
TEST(StoredFiles, AFailedWriteIsSaidOnStandardErrorAndTheRunStillPasses) {
  const std::string dir = ::testing::TempDir() + "/failed_write";
  std::filesystem::create_directories(dir);
  const auto started_in = std::filesystem::current_path();
  std::filesystem::current_path(dir);  // stored files live in the current folder
  std::ostringstream warnings;
  HostOptions options = paneltest::real_modules();
  options.errors = &warnings;
  Host host(options);
  const ScriptRun placed = run_script(host, "gauge \"Fueltotalizer Master\"\ntick 2\n");
  ASSERT_EQ(placed.status, kExitPassed) << placed.errors;
  EXPECT_EQ(warnings.str(), "");

  std::filesystem::remove_all(dir);
  const ScriptRun unloaded = run_script(host, "unload\n");
  std::filesystem::current_path(started_in);
  EXPECT_EQ(unloaded.status, kExitPassed);
  ASSERT_FALSE(unloaded.lines.empty());
  const auto record = nlohmann::json::parse(unloaded.lines.back());
  EXPECT_EQ(record["type"], "file");
  EXPECT_EQ(record["path"], "fueltotalizer1.dat");
  EXPECT_EQ(record["ok"], false);
  EXPECT_EQ(warnings.str(),
            "warning: could not write the stored file fueltotalizer1.dat (No such file or "
            "directory); the gauge's new setting is not saved\n");
}

}  // namespace
