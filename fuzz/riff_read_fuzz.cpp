// Drives the RIFF reader over arbitrary bytes: the first bytes choose a walk
// of descends, ascends, reads, seeks and direct buffer use, the rest is the
// file. Every byte the reader hands out must lie in the file at the position
// it claims.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/software/software_platform.h"
#include "platform/sound.h"

namespace {

// The walk picks an id with argument % 5, so that divisor has to match the number of entries here.
constexpr uint32_t kIds[] = {riff_code("RIFF"), riff_code("fmt "), riff_code("data"),
                             riff_code("LIST"), riff_code("WAVE")};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The root is set once per process. The open call below names the same file relative to that
  // root, with a backslash.
  static const std::string path = [] {
    platform_software_set_root(fuzzing::scratch_root().c_str());
    return fuzzing::scratch_root() + "/Sound/fuzz.riff";
  }();
  FuzzedDataProvider walk(data, size);
  // The provider takes integers from the end of the input and byte runs from its front, so the
  // walk's length comes from the tail, the steps from the start, and the file is what lies
  // between.
  const std::vector<uint8_t> steps =
      walk.ConsumeBytes<uint8_t>(walk.ConsumeIntegralInRange<size_t>(0, 64));
  const std::vector<uint8_t> file = walk.ConsumeRemainingBytes<uint8_t>();
  fuzzing::write_file(path, file.data(), file.size());

  PlatformRiffFile* riff = platform_riff_open("Sound\\fuzz.riff", kRiffOpenBufferedRead);
  // Opening must succeed whatever the file holds, even when it is empty.
  if (riff == nullptr) __builtin_trap();
  // Slots 1 to depth hold the chunks descended into, innermost last; slot 0 is never filled. Depth
  // stops at 3, which keeps the index inside the array.
  PlatformRiffChunk chunks[4]{};
  int depth = 0;
  uint8_t scratch[20000];
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const uint8_t step = steps[i];
    // The low three bits choose the operation and the upper five give an argument from 0 to 31.
    // Step 64, for example, is operation 0 with argument 8: a descend with kRiffFindRiff and
    // kIds[3].
    const uint32_t argument = step >> 3;
    switch (step & 7) {
      case 0:
      case 1: {
        PlatformRiffChunk& chunk = chunks[depth < 3 ? depth + 1 : 3];
        chunk = PlatformRiffChunk{.id = kIds[argument % 5], .form_type = riff_code("WAVE")};
        const uint32_t flags = (step & 1) ? kRiffFindChunk : (argument & 8 ? kRiffFindRiff : 0);
        const PlatformRiffChunk* parent = depth > 0 ? &chunks[depth] : nullptr;
        if (platform_riff_descend(riff, &chunk, parent, flags) == 0 && depth < 3) ++depth;
        break;
      }
      case 2:
        // The depth drops whether or not the ascend succeeds.
        if (depth > 0) platform_riff_ascend(riff, &chunks[depth--], 0);
        break;
      case 3: {
        const int32_t here = platform_riff_seek(riff, 0, kRiffSeekCurrent);
        // At most 31 * 31 * 20 = 19220 bytes, which fits in scratch.
        const int32_t count = static_cast<int32_t>(argument * argument * 20);
        const int32_t got = platform_riff_read(riff, scratch, count);
        if (got < 0 || got > count) __builtin_trap();
        // The bytes read are the file's bytes at the position before the read.
        if (got > 0 &&
            (here < 0 || static_cast<std::size_t>(here) + got > file.size() ||
             std::memcmp(scratch, file.data() + here, static_cast<std::size_t>(got)) != 0)) {
          __builtin_trap();
        }
        break;
      }
      case 4:
        // Offsets run from -100 to 1047 and the origin from 0 to 2, so some seeks aim before the
        // start of the file.
        platform_riff_seek(riff, static_cast<int32_t>(argument * 37) - 100, argument % 3);
        break;
      case 5:
      case 6: {
        PlatformRiffIo io{};
        if (platform_riff_get_info(riff, &io) != 0) __builtin_trap();
        if (io.end_read < io.next) __builtin_trap();
        // The position is taken before the cursor moves, so it must match io.next as get_info gave
        // it.
        const int32_t here = platform_riff_seek(riff, 0, kRiffSeekCurrent);
        const auto available = static_cast<std::size_t>(io.end_read - io.next);
        if (available > 0 && (static_cast<std::size_t>(here) + available > file.size() ||
                              std::memcmp(io.next, file.data() + here, available) != 0)) {
          __builtin_trap();
        }
        // The cursor never passes end_read; it is then handed back through advance (step 6) or
        // set_info (step 5).
        io.next += std::min<std::size_t>(available, argument);
        if ((step & 7) == 6) {
          platform_riff_advance(riff, &io, 0);
        } else {
          platform_riff_set_info(riff, &io);
        }
        break;
      }
      default:
        platform_riff_seek(riff, static_cast<int32_t>(argument), kRiffSeekSet);
        break;
    }
  }
  platform_riff_close(riff);
  return 0;
}
