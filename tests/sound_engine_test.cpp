// The sound engine on the Linux sound device, with wave files built here:
// header parsing, loading, playing once and looping, stopping with and
// without rewind, lost buffers, and the device's lifetime.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "counting_allocator.h"
#include "platform/software/software_platform.h"
#include "sounds/wave_writer.h"
#include "warning/sound_engine.h"

namespace {

using namespace vintra;
using Bytes = std::vector<uint8_t>;

// Least significant byte first, whatever the byte order of the machine running the test: 18000 is
// 0x4650 and becomes 0x50, 0x46.
void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so a shorter code must be padded by its
// caller, as "fmt " is with a space.
void code(Bytes& b, const char* c) { b.insert(b.end(), c, c + 4); }

// UINT32_MAX as `declared` means the true size of the body. Any other value goes into the header
// as it is, which lets a test claim more bytes than it brings.
Bytes chunk(const char* id, const Bytes& body, uint32_t declared = UINT32_MAX) {
  Bytes b;
  code(b, id);
  put32(b, declared == UINT32_MAX ? static_cast<uint32_t>(body.size()) : declared);
  b.insert(b.end(), body.begin(), body.end());
  // Chunks start at even offsets, so an odd body gets a pad byte that the size field leaves out:
  // 3001 samples declare 3001 but take 8 + 3001 + 1 = 3010 bytes.
  if (body.size() & 1) b.push_back(0);
  return b;
}

// The form type belongs to the outer chunk's body, so its four bytes count in the outer size. `id`
// can be changed to build a file whose first chunk is not RIFF.
Bytes riff(const char* form, const std::vector<Bytes>& chunks, const char* id = "RIFF") {
  Bytes body;
  code(body, form);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  return chunk(id, body);
}

// The 16 bytes of a format record: tag, 1 channel, 18000 samples/s of one
// byte, so that a play position moves 1000 bytes a tick.
Bytes format16(uint16_t tag = 1, uint32_t bytes_per_second = 18000) {
  Bytes b;
  put16(b, tag);
  put16(b, 1);
  // With one channel of one byte a sample, the sample rate and the byte rate are the same number,
  // so one argument fills both fields.
  put32(b, bytes_per_second);
  put32(b, bytes_per_second);
  put16(b, 1);
  put16(b, 8);
  return b;
}

// The values run 3, 10, 17 and so on modulo 256. As 7 is odd they repeat only after 256 bytes, so
// data that is shifted, cut or zeroed does not compare equal.
Bytes samples(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

// The engine and the software platform keep their state in the process, not in the fixture, so
// each test sets up its own root and window and leaves the slots empty and the device closed for
// the next one.
class SoundEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::testing::TempDir() + "/sound_engine_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(root_ + "/Sound");
    platform_software_set_root(root_.c_str());
    // Opening the device needs this window: without it the first sound_open_device() returns
    // kPlatformInvalidParam and the check in load() fails.
    platform_software_add_window("FS98MAIN", "test");
  }
  void TearDown() override {
    // Slots go first, because the device refuses to close while a slot still holds a buffer.
    for (uint16_t slot = 0; slot < kSoundSlotCount; ++slot) sound_free(slot);
    sound_close_device();
    std::filesystem::remove_all(root_);
  }

  // A failed ASSERT in a helper such as this one or load() returns from the helper only; the test
  // that called it runs on.
  void write(const std::string& name, const Bytes& bytes) {
    ASSERT_TRUE(sounds::write_file(root_ + "/Sound/" + name, bytes));
  }

  // Writes the file and loads it into slot 0 by a mixed-case, backslashed
  // name, as the gauges give it.
  void load(const Bytes& bytes) {
    write("test.wav", bytes);
    // Also holds when a test loads more than once, since opening a device that is already open
    // returns 0.
    ASSERT_EQ(sound_open_device(), 0);
    sound_load(0, "sound\\TEST.WAV");
  }

  // Gives the last buffer in the device's list, which is the wanted one as long as a test keeps a
  // single buffer. With no buffers it stays zeroed: null data, 0 bytes.
  PlatformSoftwareBufferInfo buffer_info() {
    PlatformSoftwareBufferInfo info{};
    for (uint32_t i = 0; i < platform_software_sound_buffer_count(); ++i) {
      platform_software_sound_buffer_info(i, &info);
    }
    return info;
  }

  Bytes buffer_bytes() {
    const PlatformSoftwareBufferInfo info = buffer_info();
    return info.data ? Bytes(info.data, info.data + info.bytes) : Bytes();
  }

  std::string root_;
};

// The file brings 16 format bytes but the reader reports 18, room for the count of extra bytes
// that PCM files may omit. The LIST chunk has to be skipped, and the odd data length brings a pad
// byte that must not be loaded.
TEST_F(SoundEngineTest, PcmWithASixteenByteFormatChunkLoadsWhole) {
  const Bytes data = samples(3001);
  load(riff("WAVE", {chunk("fmt ", format16()), chunk("LIST", Bytes(6, 1)), chunk("data", data)}));
  ASSERT_NE(sound_slot_buffer(0), nullptr);
  EXPECT_EQ(sound_slot_reader(0)->format_size(), 18u);
  EXPECT_EQ(buffer_bytes(), data);
  EXPECT_EQ(buffer_info().flags, kSoundBufferStatic);
  EXPECT_EQ(sound_is_playing(0), 0);
}

TEST_F(SoundEngineTest, NonPcmFormatKeepsItsExtraBytes) {
  // 16 bytes of record, 2 for the count and 2 extra bytes make 20. The count's low byte is at
  // offset 16 and the extra bytes at 18 and 19.
  Bytes format = format16(2);
  put16(format, 2);
  format.push_back(0xAB);
  format.push_back(0xCD);
  load(riff("WAVE", {chunk("fmt ", format), chunk("data", samples(100))}));
  ASSERT_NE(sound_slot_buffer(0), nullptr);
  const WaveReader* reader = sound_slot_reader(0);
  ASSERT_EQ(reader->format_size(), 20u);
  EXPECT_EQ(reader->format()[16], 2);
  EXPECT_EQ(reader->format()[18], 0xAB);
  EXPECT_EQ(reader->format()[19], 0xCD);
  EXPECT_EQ(buffer_info().format_bytes, 20u);
}

// Files that do not load leave the slot without a buffer; where the header
// could not be read the reader is empty.
TEST_F(SoundEngineTest, MalformedFilesFailCleanly) {
  Bytes extra_missing = format16(3);
  put16(extra_missing, 8);  // declares 8 extra bytes, brings 2
  extra_missing.push_back(1);
  extra_missing.push_back(2);
  const Bytes full = format16();
  const Bytes fourteen(full.begin(), full.begin() + 14);
  struct Case {
    const char* name;
    Bytes file;
    // Whether the reader still holds a format after the failed load. It does where the format
    // chunk was good and the failure came later, at the data chunk or the buffer.
    bool format_read;
  };
  // In the case with missing extra bytes the format chunk comes last, so that the file ends where
  // the other 6 bytes should be; with a chunk after it there would be bytes to read.
  const Case cases[] = {
      {"fourteen-byte format chunk",
       riff("WAVE", {chunk("fmt ", fourteen), chunk("data", samples(10))}), false},
      {"first chunk not RIFF",
       riff("WAVE", {chunk("fmt ", format16()), chunk("data", samples(10))}, "RIFX"), false},
      {"form type not WAVE", riff("AVI ", {chunk("fmt ", format16()), chunk("data", samples(10))}),
       false},
      {"no format chunk", riff("WAVE", {chunk("data", samples(10))}), false},
      {"extra bytes missing at the end of the file",
       riff("WAVE", {chunk("data", samples(10)), chunk("fmt ", extra_missing)}), false},
      {"no data chunk", riff("WAVE", {chunk("fmt ", format16()), chunk("junk", samples(10))}),
       true},
      {"empty file", Bytes(), false},
      {"only a header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
      {"data larger than the buffer limit",
       riff("WAVE", {chunk("fmt ", format16()), chunk("data", samples(10), 0x10000000)}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round overwrites test.wav and loads slot 0 again, with the device left open from the
    // first round.
    load(c.file);
    EXPECT_EQ(sound_slot_buffer(0), nullptr);
    ASSERT_NE(sound_slot_reader(0), nullptr);
    EXPECT_EQ(sound_slot_reader(0)->format() != nullptr, c.format_read);
    EXPECT_EQ(sound_is_playing(0), kErrorFail);
    EXPECT_EQ(sound_play(0, 1), kErrorFail);
    EXPECT_EQ(platform_software_sound_buffer_count(), 0u);
  }
}

// A data chunk that claims more bytes than the file holds gets its buffer,
// but the short read leaves it unwritten; nothing is read past the file.
TEST_F(SoundEngineTest, TruncatedDataLeavesTheBufferUnwritten) {
  Bytes body;
  code(body, "WAVE");
  const Bytes format = chunk("fmt ", format16());
  body.insert(body.end(), format.begin(), format.end());
  code(body, "data");
  // Claims 5000 bytes where 1000 follow. The outer RIFF size is still true, as chunk() takes it
  // from the body.
  put32(body, 5000);
  const Bytes some = samples(1000);
  body.insert(body.end(), some.begin(), some.end());
  load(chunk("RIFF", body));
  ASSERT_NE(sound_slot_buffer(0), nullptr);
  // The buffer is sized by what the chunk claims, not by what the file holds.
  EXPECT_EQ(buffer_info().bytes, 5000u);
  EXPECT_EQ(buffer_info().data, nullptr);
}

TEST_F(SoundEngineTest, StopWithoutRewindResumesAndLoopingWraps) {
  load(riff("WAVE", {chunk("fmt ", format16()), chunk("data", samples(2500))}));
  ASSERT_EQ(sound_play(0, 0), 0);
  EXPECT_EQ(sound_is_playing(0), 1);
  platform_software_sound_advance(2);
  EXPECT_EQ(buffer_info().position, 2000u);
  // A second argument of 0 keeps the position, so the five ticks that follow leave it at 2000.
  sound_stop(0, 0);
  platform_software_sound_advance(5);
  EXPECT_EQ(buffer_info().position, 2000u);
  EXPECT_EQ(sound_is_playing(0), 0);
  // Played once, the sound ends and stops.
  sound_play(0, 0);
  // Resumed at 2000, one tick would reach 3000, past the end at 2500, so the sound stops and the
  // position returns to 0. Had it started over, it would still be playing at 1000.
  platform_software_sound_advance(1);
  EXPECT_EQ(sound_is_playing(0), 0);
  EXPECT_EQ(buffer_info().position, 0u);

  sound_play(0, 1);
  platform_software_sound_advance(3);
  EXPECT_EQ(sound_is_playing(0), 1);
  EXPECT_EQ(buffer_info().position, 500u);  // 3000 bytes into 2500, wrapped
  sound_stop(0, 1);
  EXPECT_EQ(buffer_info().position, 0u);
}

TEST_F(SoundEngineTest, PositionAdvancesByTheFormatsBytesPerSecondAtEighteenTicks) {
  // 22050 / 18 is exactly 1225, so 18 ticks give 22050 with no rounding, and 30000 bytes of data
  // keep the loop from wrapping before that.
  load(riff("WAVE", {chunk("fmt ", format16(1, 22050)), chunk("data", samples(30000))}));
  sound_play(0, 1);
  platform_software_sound_advance(1);
  EXPECT_EQ(buffer_info().position, 1225u);
  platform_software_sound_advance(17);
  EXPECT_EQ(buffer_info().position, 22050u);
}

TEST_F(SoundEngineTest, ALostBufferIsRestoredAndRefilledBeforeItPlays) {
  const Bytes data = samples(1200);
  load(riff("WAVE", {chunk("fmt ", format16()), chunk("data", data)}));
  sound_play(0, 1);
  platform_software_sound_mark_lost(0);
  // Losing the buffer spoils its contents, so the equal bytes further down show that play filled
  // it again from the file.
  EXPECT_NE(buffer_bytes(), data);
  EXPECT_EQ(sound_is_playing(0), 0);
  const uint64_t slept = platform_software_slept_ms();
  // The next three restores fail. Play must try again within the same call and still return 0.
  platform_software_sound_fail(kSoundFailRestore, kPlatformBufferLost, 3);
  EXPECT_EQ(sound_play(0, 1), 0);
  EXPECT_EQ(buffer_bytes(), data);
  EXPECT_EQ(sound_is_playing(0), 1);
  EXPECT_FALSE(buffer_info().lost);
  // Play waits between its tries; the platform counts the milliseconds slept, here at least 10 in
  // all.
  EXPECT_GE(platform_software_slept_ms(), slept + 10);

  // A buffer that stays lost: play gives up after a bounded number of tries.
  platform_software_sound_mark_lost(0);
  // Far more failures than play will sit through, so the call ends by its own limit and hands back
  // the last error.
  platform_software_sound_fail(kSoundFailRestore, kPlatformBufferLost, 100000);
  EXPECT_EQ(sound_play(0, 1), kPlatformBufferLost);
  EXPECT_EQ(sound_is_playing(0), 0);
  // A count of 0 clears the failures still pending. The same buffer then plays again, so giving up
  // did not cost the slot its sound.
  platform_software_sound_fail(kSoundFailRestore, 0, 0);
  EXPECT_EQ(sound_play(0, 1), 0);
  EXPECT_EQ(buffer_bytes(), data);
}

TEST_F(SoundEngineTest, EmptySlotsAndSlotsBeyondTheTable) {
  ASSERT_EQ(sound_open_device(), 0);
  // 0 and 9 are empty slots of the table, 10 and 65535 lie beyond it; both kinds must answer
  // alike, and freeing them is no error.
  for (uint16_t slot : {uint16_t{0}, uint16_t{9}, uint16_t{10}, uint16_t{65535}}) {
    EXPECT_EQ(sound_is_playing(slot), kErrorFail);
    EXPECT_EQ(sound_play(slot, 1), kErrorFail);
    sound_stop(slot, 1);
    EXPECT_EQ(sound_free(slot), 0);
  }
  // Nothing can be read back from a slot beyond the table, so the check is that the call returns.
  sound_load(10, "Sound\\test.wav");
}

TEST_F(SoundEngineTest, TheDeviceStaysOpenWhileASlotHoldsABuffer) {
  load(riff("WAVE", {chunk("fmt ", format16()), chunk("data", samples(100))}));
  EXPECT_EQ(sound_open_device(), 0);  // already open
  EXPECT_EQ(platform_software_sound_device_count(), 1u);
  // 1 means the device was kept because slot 0 still has its buffer; after sound_free() the same
  // call returns 0 and closes it.
  EXPECT_EQ(sound_close_device(), 1);
  EXPECT_TRUE(sound_device_open());
  sound_free(0);
  EXPECT_EQ(sound_close_device(), 0);
  EXPECT_FALSE(sound_device_open());
  EXPECT_EQ(platform_software_sound_device_count(), 0u);
  EXPECT_EQ(sound_close_device(), 0);
}

TEST_F(SoundEngineTest, OpeningTheDeviceReportsTheFailingStep) {
  // The last argument is how many times the step fails, so only the next attempt is hit.
  platform_software_sound_fail(kSoundFailDeviceCreate, kErrorFail, 1);
  EXPECT_EQ(sound_open_device(), kErrorFail);
  EXPECT_FALSE(sound_device_open());

  // The probe buffer fails: the device stays open and a second call succeeds.
  platform_software_sound_fail(kSoundFailBufferCreate, kErrorOutOfMemory, 1);
  EXPECT_EQ(sound_open_device(), kErrorOutOfMemory);
  EXPECT_TRUE(sound_device_open());
  EXPECT_EQ(sound_open_device(), 0);
  EXPECT_EQ(platform_software_sound_buffer_count(), 0u);  // the probe was released
}

TEST_F(SoundEngineTest, WithoutTheMainWindowTheDeviceOpensButIsNotAttached) {
  platform_software_remove_windows();
  EXPECT_EQ(sound_open_device(), kPlatformInvalidParam);
  EXPECT_TRUE(sound_device_open());
  // The window is still missing, yet the second call succeeds: it finds the device open and does
  // not report the problem again.
  EXPECT_EQ(sound_open_device(), 0);
}

TEST_F(SoundEngineTest, StartingStoppingAndTheStatusQueryAllocateNothing) {
  // Loaded outside the measured part, since only the calls made while the panel runs must not
  // allocate.
  load(riff("WAVE", {chunk("fmt ", format16()), chunk("data", samples(4000))}));
  EXPECT_EQ(paneltest::allocations_during([] {
              // `i % 2` and `i % 3` together go through each pairing of once or looping with
              // rewind or not every six rounds.
              for (int i = 0; i < 50; ++i) {
                sound_is_playing(0);
                sound_play(0, i % 2);
                platform_software_sound_advance(1);
                sound_stop(0, i % 3 == 0);
              }
            }),
            0);
}

// Only regular files are sounds: a named pipe (or a folder) by the name of the
// tone or of a click sound is never waited on, and loads and plays nothing.
TEST_F(SoundEngineTest, ANamedPipeOrAFolderIsNoSound) {
  ASSERT_EQ(mkfifo((root_ + "/Sound/1000Hz.wav").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((root_ + "/Sound/click.wav").c_str(), 0644), 0);
  std::filesystem::create_directory(root_ + "/Sound/folder.wav");
  // Opening a pipe that has no writer can block for good, so the loads run in a child process with
  // a time limit and a hang becomes a failure. Exit code 1 means the device did not open, 2 that a
  // slot got a buffer.
  const paneltest::ChildResult child = paneltest::run_in_child(
      [] {
        if (sound_open_device() != 0) return 1;
        sound_load(0, "Sound\\1000Hz.wav");
        sound_load(1, "Sound\\folder.wav");
        return sound_slot_buffer(0) == nullptr && sound_slot_buffer(1) == nullptr ? 0 : 2;
      },
      std::chrono::seconds(5));
  ASSERT_TRUE(child.finished) << "loading the wave file blocked on the pipe";
  EXPECT_EQ(child.exit_code, 0);

  std::vector<std::string> found;
  platform_software_set_sound_sink(
      [](void* context, const char*, const char* file) {
        // The sink gets a null file when the name leads to no sound, recorded as "(none)" so that
        // refused calls keep their place in the order.
        static_cast<std::vector<std::string>*>(context)->push_back(file ? file : "(none)");
      },
      &found);
  write("real.wav", riff("WAVE", {chunk("fmt ", format16()), chunk("data", samples(10))}));
  platform_play_sound_file("sound\\click.wav");
  platform_play_sound_file("sound\\folder.wav");
  platform_play_sound_file("sound\\REAL.wav");
  // The sink holds a pointer to the local `found`, so it has to be removed before the test
  // returns.
  platform_software_set_sound_sink(nullptr, nullptr);
  EXPECT_EQ(found, (std::vector<std::string>{"(none)", "(none)", "Sound/real.wav"}));
}

TEST_F(SoundEngineTest, LoadingASlotAgainReplacesItsSound) {
  load(riff("WAVE", {chunk("fmt ", format16()), chunk("data", samples(100))}));
  write("other.wav", riff("WAVE", {chunk("fmt ", format16()), chunk("data", samples(300))}));
  sound_load(0, "Sound\\other.wav");
  // One buffer, not two: the second load released the 100-byte one. buffer_info() therefore
  // describes the new sound.
  EXPECT_EQ(platform_software_sound_buffer_count(), 1u);
  EXPECT_EQ(buffer_info().bytes, 300u);
}

}  // namespace
