/*
 * Builds complete PCM WAVE files in memory and writes byte buffers to disk. The two generators
 * turn a duration and a frequency into unsigned 8-bit samples, pcm_wave puts the header chunks in
 * front of them, and write_file stores the result. Samples carry no rate of their own, so a caller
 * must give the generator and PcmFormat the same one.
 */
#include "sounds/wave_writer.h"

#include <cmath>
#include <fstream>

namespace sounds {
namespace {

constexpr double kPi = 3.14159265358979323846;

// RIFF numbers are little-endian, so the low byte goes first whatever the host's byte order:
// 0x1234 becomes 34 12.
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_code(std::vector<uint8_t>& out, const char* code) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(code[i]));
}

// Unsigned 8-bit samples rest at 128: amplitude 0 gives 128, 1 gives 255 and -1 gives 1; anything
// beyond is clamped.
uint8_t sample8(double amplitude) {
  const double v = std::round(128.0 + 127.0 * amplitude);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

std::vector<uint8_t> pcm_wave(const PcmFormat& format, const std::vector<uint8_t>& data) {
  const uint16_t block_align = static_cast<uint16_t>(format.channels * format.bits_per_sample / 8);
  std::vector<uint8_t> out;
  put_code(out, "RIFF");
  // Counts everything after this field, pad byte included: 3 samples give 36 + 3 + 1 = 40.
  put32(out, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size() + (data.size() & 1)));
  put_code(out, "WAVE");
  put_code(out, "fmt ");
  put32(out, 16);
  put16(out, 1);
  put16(out, format.channels);
  put32(out, format.samples_per_second);
  put32(out, format.samples_per_second * block_align);
  put16(out, block_align);
  put16(out, format.bits_per_sample);
  put_code(out, "data");
  put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
  return out;
}

std::vector<uint8_t> tone_samples(uint32_t samples_per_second, double seconds, double hertz) {
  const auto count = static_cast<std::size_t>(samples_per_second * seconds);
  std::vector<uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = sample8(0.5 * std::sin(2 * kPi * hertz * static_cast<double>(i) / samples_per_second));
  }
  return out;
}

std::vector<uint8_t> click_samples(uint32_t samples_per_second, double seconds, double hertz) {
  const auto count = static_cast<std::size_t>(samples_per_second * seconds);
  std::vector<uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / samples_per_second;
    // The envelope falls by a factor of e every 1/120 s, so a 0.04 s click ends below 1% of its
    // starting level.
    out[i] = sample8(0.8 * std::exp(-t * 120.0) * std::sin(2 * kPi * hertz * t));
  }
  return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace sounds
