// "fueltotalizer1.dat" of the fuel totalizer master, read and written back.
#include "fuzz/stored_file_fuzz.h"

namespace {

// A count of pounds the drums and the 32-bit tooltip can show.
bool holdable(double pounds) { return pounds >= 0 && pounds <= 2147483647.0; }

constexpr fuzzing::StoredFileTarget kTarget{"Fueltotalizer Master", "fueltotalizer1.dat", holdable};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::run_stored_file_input(kTarget, data, size);
}
