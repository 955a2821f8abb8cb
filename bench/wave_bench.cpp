// Loading a PCM wave file into a sound slot, side by side with libsndfile's
// raw read of the same file's samples and with a plain read of the whole
// file, at 1 KB, 1 MB and 50 MB of samples. Every side starts from the open
// file name and ends with its bytes in memory of its own, which it frees
// again; the files sit in the page cache after the first round. Prints each
// size's ratios of the sound engine to the two others, of the median real
// time and of the median CPU time (the steadier one on a busy machine).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/software/software_platform.h"
#include "sounds/wave_writer.h"
#include "warning/sound_engine.h"

namespace {

struct WaveFile {
  const char* label;
  uint32_t bytes;  // of samples
};
constexpr WaveFile kFiles[] = {{"1KB", 1024}, {"1MB", 1024 * 1024}, {"50MB", 50 * 1024 * 1024}};

std::string g_root;

std::string file_name(const WaveFile& file) { return std::string("wave_") + file.label + ".wav"; }
std::string file_path(const WaveFile& file) { return g_root + "/Sound/" + file_name(file); }

void write_files() {
  char pattern[] = "/tmp/wave_bench_XXXXXX";
  g_root = mkdtemp(pattern);
  std::filesystem::create_directories(g_root + "/Sound");
  for (const WaveFile& file : kFiles) {
    std::vector<uint8_t> samples(file.bytes);
    for (uint32_t i = 0; i < file.bytes; ++i) samples[i] = static_cast<uint8_t>(i * 7 + 3);
    const sounds::PcmFormat format{
        .channels = 1, .samples_per_second = 22050, .bits_per_sample = 8};
    if (!sounds::write_file(file_path(file), sounds::pcm_wave(format, samples))) std::abort();
  }
  platform_software_set_root(g_root.c_str());
  platform_software_add_window("FS98MAIN", "bench");
  if (vintra::sound_open_device() != 0) std::abort();
}

void engine_load(benchmark::State& state, const WaveFile& file) {
  const std::string name = "Sound\\" + file_name(file);
  for (auto _ : state) {
    vintra::sound_load(0, name.c_str());
    if (vintra::sound_slot_buffer(0) == nullptr) state.SkipWithError("the sound did not load");
    vintra::sound_free(0);
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * file.bytes);
}

void sndfile_raw_read(benchmark::State& state, const WaveFile& file) {
  const std::string path = file_path(file);
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
    if (sound == nullptr) state.SkipWithError("libsndfile cannot open the file");
    std::unique_ptr<uint8_t[]> samples(new uint8_t[file.bytes]);
    if (sf_read_raw(sound, samples.get(), file.bytes) != file.bytes)
      state.SkipWithError("short read");
    benchmark::DoNotOptimize(samples.get());
    sf_close(sound);
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * file.bytes);
}

void plain_read(benchmark::State& state, const WaveFile& file) {
  const std::string path = file_path(file);
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) state.SkipWithError("cannot open the file");
    const auto size = static_cast<std::size_t>(info.st_size);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = read(fd, bytes.get() + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != size) state.SkipWithError("short read");
    benchmark::DoNotOptimize(bytes.get());
    close(fd);
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * file.bytes);
}

// Collects the median real time of every benchmark besides printing it.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      }
    }
  }
  void print_ratios() const {
    std::printf("\nmedian ratios    real time                 CPU time\n");
    std::printf("%-6s %16s %12s %16s %12s\n", "size", "engine/sndfile", "engine/plain",
                "engine/sndfile", "engine/plain");
    for (const WaveFile& file : kFiles) {
      const std::string label = file.label;
      const auto engine = times_.find("engine_load/" + label);
      const auto sndfile = times_.find("sndfile_raw_read/" + label);
      const auto plain = times_.find("plain_read/" + label);
      if (engine == times_.end() || sndfile == times_.end() || plain == times_.end()) continue;
      std::printf("%-6s %16.2f %12.2f %16.2f %12.2f\n", file.label,
                  engine->second.real / sndfile->second.real,
                  engine->second.real / plain->second.real,
                  engine->second.cpu / sndfile->second.cpu, engine->second.cpu / plain->second.cpu);
    }
  }

 private:
  struct Times {
    double real;
    double cpu;
  };
  std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
  write_files();
  // The three sides of one size run one after another, each size in turn.
  for (const WaveFile& file : kFiles) {
    const std::string label = file.label;
    using Side = void (*)(benchmark::State&, const WaveFile&);
    const std::pair<const char*, Side> sides[] = {{"engine_load/", engine_load},
                                                  {"sndfile_raw_read/", sndfile_raw_read},
                                                  {"plain_read/", plain_read}};
    for (const auto& [name, side] : sides) {
      benchmark::RegisterBenchmark((std::string(name) + label).c_str(), side, file)
          ->Repetitions(9)
          ->ReportAggregatesOnly(true)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  vintra::sound_close_device();
  std::filesystem::remove_all(g_root);
  return 0;
}
