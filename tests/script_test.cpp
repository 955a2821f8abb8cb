// Scenario scripts: their words, their checks before anything runs, the
// trace records and the exit status.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "host/script/script.h"
#include "host/script/trace.h"
#include "platform/sound.h"
#include "support.h"

namespace {

using namespace panelhost;

// What one script run leaves behind: the exit status, the trace parsed into one JSON object a
// line, and the text of the error stream. The JSON type keeps keys in the order they were written,
// so tests that compare dump() with a literal also fix the order of the fields.
struct Outcome {
  int status;
  std::vector<nlohmann::ordered_json> trace;
  std::string errors;
};

// Runs the text through a runner of its own but on the caller's host, so placed gauges, token
// values and the tick count carry over to a second call with the same host. ElementsByName relies
// on that: its second script uses a gauge that the first one placed.
Outcome run_script(Host& host, const std::string& text) {
  std::istringstream in(text);
  std::ostringstream trace, errors;
  ScriptRunner runner(host, trace, errors);
  // Initialisers in braces are evaluated left to right, so the script has run to its end before
  // the error text is copied. With errors ahead of status in the struct, the copy would be taken
  // before the run and be empty.
  Outcome outcome{runner.run(in), {}, errors.str()};
  std::istringstream lines(trace.str());
  // A trace line has to be a complete JSON document by itself. parse() throws on anything else, an
  // empty line included, and the test then fails there.
  for (std::string line; std::getline(lines, line);) {
    outcome.trace.push_back(nlohmann::ordered_json::parse(line));
  }
  return outcome;
}

// Five lines of input give three script lines. The comment line and the blank one yield nothing
// but are still counted, so the click is number 2. The last line ends in CR LF, and its final word
// must come out as "1" without the carriage return.
TEST(Script, WordsQuotesAndComments) {
  std::istringstream in(
      "# a comment line\n"
      "click \"Vintra L-RPM\" 10 -20   # trailing comment\n"
      "\n"
      "expect sound \"sound\\QMRT_Click3.wav\"\n"
      "calc \"(A:IS SLEW ACTIVE,bool)\" 1\r\n");
  std::vector<ScriptLine> lines;
  std::string error;
  ASSERT_TRUE(split_script(in, lines, error));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].number, 2);
  // click, the name, 10 and -20: the comment after them adds no word, and the quoted name is one
  // word in spite of its space.
  ASSERT_EQ(lines[0].words.size(), 4u);
  EXPECT_EQ(lines[0].words[1].text, "Vintra L-RPM");
  EXPECT_TRUE(lines[0].words[1].quoted);
  EXPECT_EQ(lines[0].words[3].text, "-20");
  // The doubled backslash is C++ spelling; the script holds a single one. Inside quotes it is an
  // ordinary character, so Windows paths need no escaping.
  EXPECT_EQ(lines[1].words[2].text, "sound\\QMRT_Click3.wav");
  EXPECT_EQ(lines[2].words[1].text, "(A:IS SLEW ACTIVE,bool)");
  EXPECT_EQ(lines[2].words[2].text, "1");
}

// A malformed line stops the script before anything runs: no gauge is
// placed, nothing is traced, the message names the line.
TEST(Script, MalformedScriptsRunNothing) {
  // A script line and the start, or some part, of the message it must give. The line number is 2
  // because a good gauge line goes in front. Several numbers sit just past a limit: 2147483648 is
  // one more than a signed 32-bit integer holds, while 4294967296 and 4294967297 would wrap to 0
  // and 1 if cut to 32 bits and then pass as ordinary values.
  const std::pair<const char*, const char*> cases[] = {
      {"frobnicate 1", "line 2: unknown command"},
      {"tick 1 2", "line 2: wrong number of words"},
      {"set 700", "line 2: wrong number of words"},
      {"set 700 fast", "line 2: value must be a number"},
      {"set 0x2bc 1", "line 2: token must be a whole number"},
      {"seti 307 1.5", "line 2: value must be a 32-bit integer"},
      {"seti 307 4294967296", "line 2: value must be a 32-bit integer"},
      {"click \"Vintra L-RPM\" 1.5 2", "line 2: coordinates must be whole pixels"},
      {"drag \"Vintra L-RPM\" 1 2 3 4 0", "line 2: steps must be"},
      {"wheel \"Vintra L-RPM\" 1 2 sideways", "line 2: wheel turns up or down"},
      {"model maybe", "line 2: model is on or off"},
      {"expect value \"Vintra L-RPM\" 2", "line 2: expect value takes"},
      {"expect value \"Vintra L-RPM\" 2 z 1", "line 2: expected value must be a number"},
      {"expect colour \"Vintra L-RPM\"", "line 2: unknown expectation"},
      {"print \"Vintra L-RPM\" 2", "line 2: print takes"},
      {"expect key 66313", "line 2: expect key takes"},
      {"gauge \"Vintra L-RPM", "line 2: unterminated quote"},
      {"print token", "line 2: print token takes a token number"},
      // Ranges are checked as the script is read: no count wraps negative
      // and no coordinate comes near the 32-bit limits.
      {"drag \"Vintra Throttle\" 66 66 -2147483648 66 1",
       "line 2: coordinates must be whole pixels from -1000000 to 1000000"},
      {"click \"Vintra L-RPM\" 1000001 0", "line 2: coordinates must be whole pixels from"},
      {"hold \"Vintra L-RPM\" 1 1 2147483648",
       "line 2: repeat count must be a whole number from 0 to 2147483647"},
      {"hold \"Vintra L-RPM\" 1 1 -1", "line 2: repeat count must be"},
      {"drag \"Vintra L-RPM\" 1 2 3 4 4294967297",
       "line 2: steps must be a whole number from 1 to 1000000"},
      {"expect value \"Vintra L-RPM\" 2 1 0.1 5", "line 2: too many words"},
      // Element names are the gauge's own.
      {"expect hidden \"Vintra L-RPM\" neddle", "line 2: unknown element 'neddle' of Vintra L-RPM"},
      {"expect shown \"Vintra L-RPM\" oil_lo_press_left_cover",
       "line 2: unknown element 'oil_lo_press_left_cover' of Vintra L-RPM"},
      {"expect value \"QMRT_KX4_STBY_AI\" needle 0",
       "line 2: unknown element 'needle' of QMRT_KX4_STBY_AI"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    // A new host for each case, so that the check for no placed gauges speaks of this script
    // alone.
    Host host(paneltest::real_modules());
    // The bad line stands between two good ones. A runner that executed lines as it read them
    // would have placed the gauge before it met the error, and the check on host.gauges() below
    // would show it.
    const Outcome outcome =
        run_script(host, std::string("gauge \"Vintra L-RPM\"\n") + line + "\ntick\n");
    EXPECT_EQ(outcome.status, kExitMalformed);
    // Searched for as a substring, so a case may give just the telling part of a long message.
    EXPECT_NE(outcome.errors.find(message), std::string::npos) << outcome.errors;
    EXPECT_TRUE(host.gauges().empty());
    EXPECT_TRUE(outcome.trace.empty());
  }
}

// Names are known only when their line runs; the script stops there.
TEST(Script, UnknownNamesStopTheScriptAtTheirLine) {
  for (const char* line : {"gauge \"Vintra L-RPN\"", "module Vintra_V3",
                           "click \"Vintra R-RPM\" 1 1", "print \"Speed Card\""}) {
    SCOPED_TRACE(line);
    Host host(paneltest::real_modules());
    const Outcome outcome =
        run_script(host, std::string("gauge \"Vintra L-RPM\"\ntick\n") + line + "\ntick 5\n");
    // The same status as for a script that never started, although two lines have run by now. The
    // status alone does not tell whether the host was changed.
    EXPECT_EQ(outcome.status, kExitMalformed);
    EXPECT_NE(outcome.errors.find("line 3: "), std::string::npos) << outcome.errors;
    EXPECT_EQ(host.ticks(), 1u);
  }
}

TEST(Script, ExpectationsReportFailuresAndTheStatusSaysSo) {
  Host host(paneltest::real_modules());
  const Outcome outcome =
      run_script(host,
                 "gauge \"Vintra L-RPM\"\n"
                 "set 700 1850.9\n"
                 "tick 2\n"
                 "expect value \"Vintra L-RPM\" 2 1850\n"
                 "expect value \"Vintra L-RPM\" 2 1851 0.5\n"
                 "expect text \"Vintra L-RPM\" 1 \"1850\"\n"
                 "expect tooltip \"Vintra L-RPM\" \"Left Prop RPM Indicator (1850 RPM)\"\n"
                 "expect shown \"Vintra L-RPM\" 2\n"
                 "expect no key\n"
                 "expect no sound\n"
                 "expect hidden \"Vintra L-RPM\" 2\n"
                 "expect value \"Vintra L-RPM\" 9 0\n"
                 "expect key 66313 0\n"
                 "expect text \"Vintra L-RPM\" 2 \"x\"\n");
  EXPECT_EQ(outcome.status, kExitExpectFailed) << outcome.errors;
  std::vector<int> failed_lines;
  for (const auto& record : outcome.trace) {
    if (record["type"] == "fail") failed_lines.push_back(record["line"]);
  }
  EXPECT_EQ(failed_lines, (std::vector<int>{5, 11, 12, 13, 14}));
  EXPECT_EQ(outcome.trace[0]["expected"], "Vintra L-RPM element 2 value 1851");
  EXPECT_EQ(outcome.trace[0]["actual"], "value 1850");
  EXPECT_EQ(outcome.trace[0]["tick"], 2);
}

// The records come in the order things happened, and the indices below depend on it: 0 and 1 from
// placement, 2 to 4 from the ticks, 5 and 6 from the click, 7 and 8 from the two prints. The
// passing expectations between them add nothing.
TEST(Script, TraceRecordsOfGaugesTokensKeysAndSounds) {
  Host host(paneltest::fixture_modules());
  const Outcome outcome = run_script(host,
                                     "gauge \"FixturePanel!Fixture Mouse\"\n"
                                     "seti 307 -4\n"
                                     "tick 3\n"
                                     "click \"Fixture Mouse\" 10 10\n"
                                     "expect key 70001 0\n"
                                     "expect key 70100 536870912\n"
                                     "print token 307\n"
                                     "print \"FixturePanel!Fixture Mouse\"\n");
  // An assertion rather than an expectation, because the indexing below would run past the end of
  // the trace if the script had stopped early.
  ASSERT_EQ(outcome.status, kExitPassed) << outcome.errors;
  // placement (phases 2 and 4), three ticks, the click's two keys, then prints
  ASSERT_EQ(outcome.trace.size(), 2u + 3u + 2u + 2u);
  // Placement happens before the first tick, so its keys carry tick 0. This one was posted; the
  // click's key below was triggered, and "via" keeps the two apart.
  EXPECT_EQ(outcome.trace[0],
            nlohmann::ordered_json::parse(R"({"tick":0,"type":"key","gauge":"Fixture Mouse",)"
                                          R"("event":72002,"value":0,"via":"post"})"));
  EXPECT_EQ(outcome.trace[5],
            nlohmann::ordered_json::parse(R"({"tick":3,"type":"key","gauge":"Fixture Mouse",)"
                                          R"("event":70001,"value":0,"via":"trigger"})"));
  // seti stores a signed integer: -4 is printed as -4, not as the unsigned 4294967292.
  EXPECT_EQ(outcome.trace[7],
            nlohmann::ordered_json::parse(R"({"tick":3,"type":"token","token":307,"value":-4})"));
  const auto& gauge = outcome.trace[8];
  EXPECT_EQ(gauge["type"], "gauge");
  EXPECT_EQ(gauge["gauge"], "Fixture Mouse");
  // A static element has neither "value" nor "text". Compare the string and needle elements in
  // GaugeRecordOfTheRpmIndicator.
  EXPECT_EQ(gauge["elements"].dump(),
            R"([{"index":0,"kind":"static","resource":1,"hidden":false}])");
  EXPECT_EQ(gauge["tooltips"].dump(), R"(["Fixture -2 and 12345 and 0"])");
  EXPECT_EQ(gauge["help"].dump(), R"([4369,8738])");
}

// The whole record is compared as text, so field names, their order and the number format are all
// fixed: 1850 must not turn into 1850.0. Fields that do not apply are left out, not written as
// null: the string element has no "resource", the needle no "text".
TEST(Script, GaugeRecordOfTheRpmIndicator) {
  Host host(paneltest::real_modules());
  const Outcome outcome = run_script(host,
                                     "gauge \"Vintra L-RPM\"\n"
                                     "set 700 1850\n"
                                     "tick 3\n"
                                     "print \"Vintra L-RPM\"\n");
  ASSERT_EQ(outcome.status, kExitPassed) << outcome.errors;
  ASSERT_EQ(outcome.trace.size(), 1u);
  // The last literal needs the delimiter j because its content has a closing bracket followed by a
  // quote, in "(1850 RPM)", which would end a plain raw string too early.
  EXPECT_EQ(outcome.trace[0].dump(),
            R"({"tick":3,"type":"gauge","gauge":"Vintra L-RPM","elements":[)"
            R"({"index":0,"kind":"static","resource":1072,"hidden":false},)"
            R"({"index":1,"kind":"string","hidden":false,"text":"1850","value":1850},)"
            R"({"index":2,"kind":"needle","resource":9000,"hidden":false,"value":1850}],)"
            R"j("tooltips":["Left Prop RPM Indicator (1850 RPM)"],"help":[]})j");
}

// `expect key` and `expect sound` look at the last command that ran module
// code; commands that do not leave that window alone.
TEST(Script, KeyExpectationsLookAtTheLastCommandThatRanModuleCode) {
  Host host(paneltest::fixture_modules());
  const Outcome outcome = run_script(host,
                                     "gauge \"FixturePanel!Fixture Mouse\"\n"
                                     "click \"Fixture Mouse\" 10 10\n"
                                     "set 5 1\n"
                                     "print token 5\n"
                                     "expect key 70001 0\n"
                                     "tick\n"
                                     "expect key 72006 0\n"
                                     "expect key 70001 0\n");
  EXPECT_EQ(outcome.status, kExitExpectFailed);
  EXPECT_EQ(outcome.trace.back()["line"], 8);
}

TEST(Script, ModelOffLeavesTokensToTheScript) {
  Host host(paneltest::real_modules());
  // The aircraft model lets the condition lever events set their tokens.
  host.sim().set_float(130, 5);
  // With the model on, as a new host has it, the event's value 164 replaces the 5 set above.
  // Without this step the unchanged token at the end would prove nothing.
  host.serve_key_event(65919, 164, KeyVia::Trigger);
  EXPECT_EQ(host.sim().number(130), 164);
  // The switch is kept in the host, not in the runner, so it still holds after the script has
  // ended and the runner is gone.
  const Outcome outcome = run_script(host, "model off\n");
  ASSERT_EQ(outcome.status, kExitPassed);
  // The value differs from the first one on purpose: if the model still answered, the token would
  // fall from 164 to 0.
  host.serve_key_event(65919, 0, KeyVia::Trigger);
  EXPECT_EQ(host.sim().number(130), 164);
  EXPECT_EQ(host.sim().keys().size(), 2u);  // still recorded
}

}  // namespace

namespace {

// Gauge texts are Windows-1252, scripts and the trace UTF-8: the ITT
// tooltip's degree sign, the byte 0xB0, reads as U+00B0 in both. A script's
// own stray byte is written as the replacement character instead of ending
// the run.
TEST(Script, GaugeTextsAreReadAsWindows1252) {
  // The literal is split in two because a hex escape takes as many hex digits as follow it:
  // "\xB0C" would be read as one character, not as the byte 0xB0 and a C.
  EXPECT_EQ(utf8_from_windows1252("15 \xB0"
                                  "C"),
            "15 \u00B0C");
  // 0x80 and 0x9F are bytes where Windows-1252 differs from Latin-1, so they need a table: the
  // euro sign and U+0178. 0x81 is unassigned there and goes through as U+0081. 0xA0 and 0xFF keep
  // their own numbers.
  EXPECT_EQ(utf8_from_windows1252("\x80\x81\x9F\xA0\xFF"), "\u20AC\u0081\u0178\u00A0\u00FF");
  EXPECT_EQ(utf8_from_windows1252("plain"), "plain");

  Host host(paneltest::real_modules());
  const Outcome outcome =
      run_script(host,
                 "gauge \"Vintra L-ITT\"\n"
                 "tick\n"
                 "expect tooltip \"Vintra L-ITT\" \"Left ITT Indicator (0 \u00B0C)\"\n"
                 "print \"Vintra L-ITT\"\n"
                 "expect tooltip \"Vintra L-ITT\" \"\xB0\"\n");
  EXPECT_EQ(outcome.status, kExitExpectFailed) << outcome.errors;
  ASSERT_EQ(outcome.trace.size(), 2u);
  EXPECT_EQ(outcome.trace[0]["tooltips"].dump(), "[\"Left ITT Indicator (0 \u00B0C)\"]");
  EXPECT_EQ(outcome.trace[1]["line"], 5);
  // The JSON library throws by default when it dumps a string that is not valid UTF-8, so the
  // stray byte cannot go into the record as it is.
  EXPECT_EQ(outcome.trace[1]["expected"], "tooltip \uFFFD");
}

}  // namespace

namespace {

// Sound buffers started and stopped appear as tone records; `print sound`
// lists the live buffers.
TEST(Script, ToneRecordsAndPrintSound) {
  // The buffer is driven through the platform calls directly, with no gauge involved. That is why
  // "gauge" is empty in the tone records, which the host collects whether or not a script is
  // running.
  Host host(paneltest::real_modules());
  PlatformSoundDevice* device = nullptr;
  ASSERT_EQ(platform_sound_create_device(&device), 0);
  uint8_t format[kWaveFormatHeadBytes] = {1, 0, 1, 0};  // PCM, one channel
  // Chosen so that positions are round: the expected 2000 after two ticks is 1000 bytes a tick, or
  // 18 ticks a second. 2000 is also below the buffer's 5000 bytes, so the loop has not wrapped
  // yet.
  const uint32_t bytes_per_second = 18000;
  // The average bytes per second stand at offset 8 of a wave format header. The bytes are copied
  // because the header is a plain byte array here.
  std::memcpy(format + 8, &bytes_per_second, 4);
  PlatformSoundBuffer* buffer = nullptr;
  const PlatformBufferDesc desc{.size = kBufferDescSize,
                                .flags = kSoundBufferStatic,
                                .bytes = 5000,
                                .reserved = 0,
                                .format = format};
  ASSERT_EQ(platform_sound_create_buffer(device, &desc, &buffer), 0);
  platform_sound_play(buffer, kSoundPlayLooping);
  host.tick(2);
  // Stopping keeps the position and the looping flag, as the printed record shows: "playing" is
  // false, "looping" still true, "position" 2000.
  platform_sound_stop(buffer);

  const Outcome outcome = run_script(host, "print sound\n");
  ASSERT_EQ(outcome.status, kExitPassed) << outcome.errors;
  ASSERT_EQ(outcome.trace.size(), 1u);
  // The buffer's number is not fixed by the test, so it is taken from the record itself. The rest
  // of the text must match exactly.
  EXPECT_EQ(outcome.trace[0].dump(),
            R"({"tick":2,"type":"buffer","buffer":)" +
                std::to_string(outcome.trace[0]["buffer"].get<int>()) +
                R"(,"bytes":5000,"playing":false,"looping":true,"position":2000,"lost":false})");
  // Play and stop both happened before the runner existed, so they are missing from its trace,
  // which holds just the printed buffer. Their records are built here from the host's own list.
  ASSERT_EQ(host.tones().size(), 2u);
  EXPECT_EQ(tone_record(host, host.tones()[0]).dump(),
            R"({"tick":0,"type":"tone","gauge":"","action":"play","loop":true,"position":0})");
  EXPECT_EQ(tone_record(host, host.tones()[1]).dump(),
            R"({"tick":2,"type":"tone","gauge":"","action":"stop","loop":true,"position":2000})");
  platform_sound_release_buffer(buffer);
  platform_sound_release_device(device);
}

}  // namespace

namespace {

// A stream that fails part way (a read error, or memory running out in
// getline) is not a shorter script.
TEST(Script, AReadErrorIsNotTheEndOfTheScript) {
  // Hands out two good lines at the first request and throws at the second. A stream catches what
  // its buffer throws and sets badbit, so getline simply returns false, as it does at the end of
  // the input. The reader has to ask which of the two it was.
  struct FailingBuffer : std::streambuf {
    std::string text = "gauge \"Vintra L-RPM\"\ntick\n";
    bool given = false;
    int_type underflow() override {
      if (given) throw std::bad_alloc();
      given = true;
      // Makes the whole text the readable area. underflow must return the first character without
      // consuming it, and is called again once the area is used up, which is when it throws.
      setg(text.data(), text.data(), text.data() + text.size());
      return traits_type::to_int_type(text[0]);
    }
  } buffer;
  std::istream in(&buffer);
  Host host(paneltest::real_modules());
  std::ostringstream trace, errors;
  // Built by hand, since run_script reads from a string stream and could not be given the failing
  // buffer.
  ScriptRunner runner(host, trace, errors);
  EXPECT_EQ(runner.run(in), kExitMalformed);
  EXPECT_NE(errors.str().find("cannot read the script after line 2"), std::string::npos)
      << errors.str();
  // Both lines before the error are valid and could have run. The script is read to its end first,
  // so a failure there leaves the host untouched.
  EXPECT_TRUE(host.gauges().empty());
}

// Holding a button takes time whatever it is held over; the repeat calls go
// only where an area takes them.
TEST(Script, HoldRunsItsTicksOverAPointWithNoArea) {
  Host host(paneltest::real_modules());
  const Outcome outcome = run_script(host,
                                     "gauge \"Vintra stall\"\n"
                                     "hold \"Vintra stall\" 75 75 3\n"
                                     "print token 769\n"
                                     "hold \"Vintra stall\" 75 75 0\n");
  ASSERT_EQ(outcome.status, kExitPassed) << outcome.errors;
  // Three ticks from the first hold and none from the second: a repeat count of 0 is allowed and
  // takes no time.
  EXPECT_EQ(host.ticks(), 3u);
  ASSERT_FALSE(outcome.trace.empty());
  // The token is printed after the hold, and the record's tick shows that the hold had finished
  // its ticks by then.
  EXPECT_EQ(outcome.trace.back()["tick"], 3);
}

// Far coordinates and long drags within the script's ranges run without
// overflow (the sanitizer build stops on any).
TEST(Script, CoordinatesAtTheEndsOfTheirRangeRunCleanly) {
  // The drags go from 66 to opposite ends on the two axes, 999934 pixels one way and 1000066 the
  // other. Neither distance divides evenly by 7 or by 1000, so the steps in between need rounding.
  Host host(paneltest::real_modules());
  const Outcome outcome = run_script(host,
                                     "gauge \"Vintra Throttle\"\n"
                                     "drag \"Vintra Throttle\" 66 66 -1000000 1000000 7\n"
                                     "drag \"Vintra Throttle\" 66 66 1000000 -1000000 1000\n"
                                     "hold \"Vintra Throttle\" -1000000 1000000 2\n"
                                     "click \"Vintra Throttle\" 1000000 1000000\n");
  EXPECT_EQ(outcome.status, kExitPassed) << outcome.errors;
  // Both ticks come from the hold. Drags and clicks take no time, not even the drag of 1000 steps,
  // and a point far outside the gauge is no error.
  EXPECT_EQ(host.ticks(), 2u);
}

// Each line is read once into its command, with its words converted.
TEST(Script, LinesAreReadIntoTypedCommands) {
  // No host is needed here: parsing works on the text alone, which is what lets a bad line be
  // refused before anything has run.
  std::istringstream in(
      "drag \"Vintra Throttle\" 1 -2 3 4\n"
      "expect value \"Vintra L-RPM\" 2 rotation 1.5 0.25\n"
      "print token 307\n"
      "render \"left.png\"\n");
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(parse_script(in, commands, error)) << error;
  ASSERT_EQ(commands.size(), 4u);
  // std::get throws if the command is of another kind, so the type is checked along with the
  // fields. The line gives no step count, and steps comes out as 1.
  const auto& drag = std::get<DragCommand>(commands[0].body);
  EXPECT_EQ((std::vector<int>{drag.x1, drag.y1, drag.x2, drag.y2, drag.steps}),
            (std::vector<int>{1, -2, 3, 4, 1}));
  EXPECT_TRUE(commands[0].runs_module_code);
  const auto& expect = std::get<ExpectCommand>(commands[1].body);
  EXPECT_EQ(expect.kind, ExpectKind::Value);
  EXPECT_EQ(expect.axis, ValueAxis::Rotation);
  // Exact comparison is fine for these two: 1.5 and 0.25 have exact binary forms.
  EXPECT_EQ(expect.expected, 1.5);
  EXPECT_EQ(expect.tolerance, 0.25);
  EXPECT_EQ(expect.description, "Vintra L-RPM element 2 rotation value 1.5");
  EXPECT_EQ(commands[1].line, 2);
  // This flag tells the commands that open a new window for key and sound expectations from those
  // that leave it alone. Were it true for an expectation, a second one after the same click would
  // find nothing.
  EXPECT_FALSE(commands[1].runs_module_code);
  EXPECT_EQ(std::get<PrintCommand>(commands[2].body).token, 307u);
  // The one word given is the file, not a gauge, so the gauge name stays empty.
  EXPECT_EQ(std::get<RenderCommand>(commands[3].body).gauge, "");
}

// Scripts may name tokens and key events as core/sim_ids.h does, beside
// their numbers; a token printed by name carries its name, one printed by
// number keeps the record it always had. Unknown names are malformed.
TEST(Script, TokensAndKeyEventsByName) {
  Host host(paneltest::real_modules());
  const Outcome outcome = run_script(host,
                                     "gauge \"ICS Control Panel\"\n"
                                     "set panel_power 1\n"
                                     "seti tank_selector_1 3\n"
                                     "tick\n"
                                     "expect key audio_vhf1_select 0\n"
                                     "expect key 66478 0\n"
                                     "print token panel_power\n"
                                     "print token 307\n");
  ASSERT_EQ(outcome.status, kExitPassed) << outcome.errors;
  ASSERT_GE(outcome.trace.size(), 2u);
  // Counted from the end, as the tick may put key records in front. The size check above matters:
  // with fewer than two records the unsigned subtraction would wrap round.
  EXPECT_EQ(outcome.trace[outcome.trace.size() - 2].dump(),
            R"({"tick":1,"type":"token","token":769,"name":"panel_power","value":1})");
  // tank_selector_1 was set by name and is read back as 307, so both lead to the same token.
  EXPECT_EQ(outcome.trace.back().dump(), R"({"tick":1,"type":"token","token":307,"value":3})");

  const std::pair<const char*, const char*> cases[] = {
      {"set panel_powr 1", "line 1: unknown token 'panel_powr'"},
      {"print token Panel_power", "line 1: unknown token 'Panel_power'"},
      {"expect key engine_fire 0", "line 1: unknown key event 'engine_fire'"},
      {"expect key panel_power 0", "line 1: unknown key event 'panel_power'"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    Host fresh(paneltest::real_modules());
    const Outcome malformed = run_script(fresh, std::string(line) + "\n");
    EXPECT_EQ(malformed.status, kExitMalformed);
    EXPECT_NE(malformed.errors.find(message), std::string::npos) << malformed.errors;
  }
}

// Elements by name: a gauge's own names stand where an index may, and the
// failure record still says the number (unknown names: MalformedScriptsRunNothing).
TEST(Script, ElementsByName) {
  Host host(paneltest::real_modules());
  const Outcome outcome = run_script(host,
                                     "gauge \"Vintra L-RPM\"\n"
                                     "set prop_speed_left_rpm 1850.9\n"
                                     "tick 2\n"
                                     "expect value \"Vintra L-RPM\" needle 1850\n"
                                     "expect text \"Vintra L-RPM\" readout \"1850\"\n"
                                     "expect shown \"Vintra L-RPM\" dial_face\n"
                                     "expect hidden \"Vintra L-RPM\" needle\n");
  EXPECT_EQ(outcome.status, kExitExpectFailed) << outcome.errors;
  ASSERT_FALSE(outcome.trace.empty());
  EXPECT_EQ(outcome.trace.back()["line"], 7);
  EXPECT_EQ(outcome.trace.back()["expected"], "Vintra L-RPM element 2 hidden");
  // The gauge named with its module, as a script may name any gauge.
  const Outcome with_module =
      run_script(host, "expect shown \"Vintra_V2!Vintra L-RPM\" dial_face\n");
  // The failure of the first script does not carry over, as the second call has its own runner.
  // The gauge does: it is still placed in the shared host, so this script needs no gauge line.
  EXPECT_EQ(with_module.status, kExitPassed) << with_module.errors;
}

}  // namespace
