// Writes PCM RIFF WAVE files: the panel's own sounds, and test fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sounds {

struct PcmFormat {
  uint16_t channels = 1;
  uint32_t samples_per_second = 22050;
  uint16_t bits_per_sample = 8;
};

// The bytes of a RIFF WAVE file with a 16-byte "fmt " chunk and `data`.
std::vector<uint8_t> pcm_wave(const PcmFormat& format, const std::vector<uint8_t>& data);

// A 1000 Hz sine tone of whole cycles, 8-bit, so that it loops seamlessly.
std::vector<uint8_t> tone_samples(uint32_t samples_per_second, double seconds, double hertz);
// A short click: a decaying burst at `hertz`, 8-bit.
std::vector<uint8_t> click_samples(uint32_t samples_per_second, double seconds, double hertz);

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace sounds
