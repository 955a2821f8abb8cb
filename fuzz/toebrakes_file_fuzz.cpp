// "vintra_toebrakes.dat" of the toe brakes, read and written back.
#include "fuzz/stored_file_fuzz.h"

namespace {

// An exponent whose "%f" form reads back as the same value.
bool holdable(double exponent) { return exponent >= 0.000001 && exponent < 1e19; }

constexpr fuzzing::StoredFileTarget kTarget{"Vintra Toebrakes", "vintra_toebrakes.dat", holdable};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::run_stored_file_input(kTarget, data, size);
}
