/*
 * Redirects chosen imports of a loaded module to functions in this process, so that its sound and
 * file calls pass through the host. observe_imports walks the module's import table and overwrites
 * the address of each import listed in kReplacements; from then on those calls land in the
 * replacement functions here. Sound calls go to the software platform, with DirectSoundCreate
 * handing out a SoftDevice that in turn creates SoftBuffers, while file opens and moves still end
 * in the system's own functions. The observing switch and the file sink are shared state, and the
 * switch matters only at the moment a module is patched.
 */
#include "host/windows/observed_imports.h"

// windows.h first: the others build on it.
// clang-format off
#include <mmsystem.h>
#include <dsound.h>
// clang-format on

#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "platform/software/sim_paths.h"
#include "platform/software/software_platform.h"
#include "platform/sound.h"

// The host's side of the platform (platform/software/software_platform.h) is the
// same on both systems: click sounds resolved by name under the main folder
// and the software sound device, compiled into the host from the software
// backend (platform/software/). Only stored files differ: on Windows the module writes them
// itself, and the host hears of them at the file replacement below.
namespace {

// While this is null, file moves still happen but are not reported.
PlatformFileSink g_file_sink = nullptr;
void* g_file_context = nullptr;
// Turning this off later does not restore imports that are already redirected.
bool g_observing = true;

// ---- Click sounds ---------------------------------------------------------------

BOOL WINAPI recording_play_sound(LPCSTR name, HMODULE, DWORD) {
  // The module handle and flags are ignored, and TRUE is returned whatever became of the sound.
  platform_play_sound_file(name);
  return TRUE;
}

// ---- Wave files ---------------------------------------------------------------------

// The module reads its wave files itself; only the name is resolved the way
// the software backend does, under the host's main folder (--root, or a test's
// own folder) rather than the process's current directory.
HMMIO WINAPI resolving_mmio_open(LPSTR name, LPMMIOINFO info, DWORD flags) {
  std::string relative;
  // A null name is legal for mmioOpenA, which can work from `info` alone; it goes to the system
  // unchanged, as does a name that resolve() turns down.
  if (name == nullptr || !platform_software::resolve(name, relative)) {
    return mmioOpenA(name, info, flags);
  }
  std::string path = platform_software::root() + "/" + relative;
  // mmioOpenA takes a writable string, hence data() on a local copy that lives until the call
  // returns.
  return mmioOpenA(path.data(), info, flags);
}

// ---- Stored files -----------------------------------------------------------------

// The module writes its text into a temporary file and then moves it over
// the stored file: the text is read back just before the move.
BOOL WINAPI recording_move_file(LPCSTR from, LPCSTR to, DWORD flags) {
  std::string text;
  if (from != nullptr) {
    // After a successful move nothing is left under this name, so reading later would find no
    // text. A file that cannot be opened gives empty text, and the move is still tried.
    std::ifstream in(from, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const BOOL moved = MoveFileExA(from, to, flags);
  // Taken at once, because the sink may make system calls that overwrite the thread's last error.
  // It is put back at the end so that the module sees the error of the move itself.
  const DWORD error = GetLastError();
  // Failed moves are reported too, with 0 as the last argument. The text belongs to this call, so
  // a sink that needs it afterwards must copy it.
  if (g_file_sink && to != nullptr) {
    g_file_sink(g_file_context, to, text.c_str(), text.size(), moved ? 1 : 0);
  }
  SetLastError(error);
  return moved;
}

// ---- The sound device ---------------------------------------------------------------

// A buffer of the host's software device behind the system's buffer
// interface.
class SoftBuffer final : public IDirectSoundBuffer {
 public:
  // Takes over the platform buffer, which the last Release gives back. The count starts at 1 for
  // the reference handed to the creator.
  explicit SoftBuffer(PlatformSoundBuffer* buffer) : buffer_(buffer) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    // COM expects the out pointer to be null when an interface is refused.
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local because the member no longer exists after `delete this`.
    const ULONG left = --references_;
    if (left == 0) {
      platform_sound_release_buffer(buffer_);
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD, LPDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX, DWORD, LPDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVolume(LPLONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPan(LPLONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override {
    // The platform call gets a place to write even when the caller passes a null status.
    uint32_t word = 0;
    const int32_t hr = platform_sound_get_status(buffer_, &word);
    if (status) *status = word;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) override {
    return DSERR_ALREADYINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* first, LPDWORD first_bytes,
                                 LPVOID* second, LPDWORD second_bytes, DWORD flags) override {
    // DWORD and uint32_t are distinct types on Windows, so the counts pass through locals, which
    // also lets the caller leave either count pointer null. In DirectSound a lock that runs past
    // the end comes in two parts: 300 bytes from offset 900 of a 1000-byte buffer are 100 at the
    // end and 200 at the start.
    uint32_t first_count = 0;
    uint32_t second_count = 0;
    const int32_t hr = platform_sound_lock(buffer_, offset, bytes, first, &first_count, second,
                                           &second_count, flags);
    if (first_bytes) *first_bytes = first_count;
    if (second_bytes) *second_bytes = second_count;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Play(DWORD, DWORD, DWORD flags) override {
    // Only the flags are passed on; the other two arguments, one reserved and one a priority, are
    // dropped.
    return platform_sound_play(buffer_, flags);
  }
  HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) override {
    return platform_sound_set_position(buffer_, position);
  }
  HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetVolume(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPan(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFrequency(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stop() override { return platform_sound_stop(buffer_); }
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID first, DWORD first_bytes, LPVOID second,
                                   DWORD second_bytes) override {
    return platform_sound_unlock(buffer_, first, first_bytes, second, second_bytes);
  }
  HRESULT STDMETHODCALLTYPE Restore() override { return platform_sound_restore(buffer_); }

 private:
  PlatformSoundBuffer* buffer_;
  ULONG references_ = 1;
};

// The host's software device behind the system's device interface.
class SoftDevice final : public IDirectSound {
 public:
  // Follows the same ownership rule as SoftBuffer: one reference for the creator, and the platform
  // device released with the last one.
  explicit SoftDevice(PlatformSoundDevice* device) : device_(device) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      platform_sound_release_device(device_);
      delete this;
    }
    return left;
  }
  // Creates the platform buffer first and the wrapper second. Once the arguments pass, the
  // caller's pointer is cleared, so a later failure leaves it null.
  HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER buffer,
                                              IUnknown*) override {
    if (buffer == nullptr || desc == nullptr) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    // The format is handed over as the caller's own pointer, not as a copy.
    const PlatformBufferDesc soft{.size = desc->dwSize,
                                  .flags = desc->dwFlags,
                                  .bytes = desc->dwBufferBytes,
                                  .reserved = desc->dwReserved,
                                  .format = desc->lpwfxFormat};
    PlatformSoundBuffer* created = nullptr;
    const int32_t hr = platform_sound_create_buffer(device_, &soft, &created);
    // As with any HRESULT, a negative value means failure.
    if (hr < 0) return hr;
    // With nothrow a lack of memory becomes an error code, instead of an exception crossing the
    // COM boundary into the module.
    auto* wrapped = new (std::nothrow) SoftBuffer(created);
    if (wrapped == nullptr) {
      // No wrapper exists to own the platform buffer, so it has to be released here.
      platform_sound_release_buffer(created);
      return DSERR_OUTOFMEMORY;
    }
    *buffer = wrapped;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER,
                                                 LPLPDIRECTSOUNDBUFFER) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD level) override {
    return platform_sound_set_cooperative_level(device_, window, level);
  }
  // Reports success without doing anything.
  HRESULT STDMETHODCALLTYPE Compact() override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }

 private:
  PlatformSoundDevice* device_;
  ULONG references_ = 1;
};

// Stands in for DirectSoundCreate. The requested driver and the outer object are ignored, so each
// successful call wraps a new platform device with one reference for the caller.
HRESULT WINAPI recording_sound_create(LPCGUID, LPDIRECTSOUND* device, LPUNKNOWN) {
  if (device == nullptr) return DSERR_INVALIDPARAM;
  *device = nullptr;
  PlatformSoundDevice* created = nullptr;
  const int32_t hr = platform_sound_create_device(&created);
  if (hr < 0) return hr;
  auto* wrapped = new (std::nothrow) SoftDevice(created);
  if (wrapped == nullptr) {
    // As with buffers, a device without a wrapper has no other owner to release it.
    platform_sound_release_device(created);
    return DSERR_OUTOFMEMORY;
  }
  *device = wrapped;
  return DS_OK;
}

// ---- The module's imports ----------------------------------------------------------

struct Replacement {
  const char* library;
  const char* function;
  // Held as an integer, the type of the import entry it is written into.
  ULONG_PTR address;
};

// Each function must match the signature and calling convention of the import it replaces; the
// casts keep the compiler from noticing a difference.
const Replacement kReplacements[] = {
    {"WINMM.DLL", "PlaySoundA", reinterpret_cast<ULONG_PTR>(&recording_play_sound)},
    {"DSOUND.DLL", "DirectSoundCreate", reinterpret_cast<ULONG_PTR>(&recording_sound_create)},
    {"WINMM.DLL", "mmioOpenA", reinterpret_cast<ULONG_PTR>(&resolving_mmio_open)},
    {"KERNEL32.DLL", "MoveFileExA", reinterpret_cast<ULONG_PTR>(&recording_move_file)},
};

const Replacement* replacement_for(const char* library, const char* function) {
  for (const Replacement& r : kReplacements) {
    // Library names are compared without regard to case, since modules may spell them either way,
    // while exported function names are case-sensitive.
    if (lstrcmpiA(r.library, library) == 0 && std::strcmp(r.function, function) == 0) return &r;
  }
  return nullptr;
}

// Swaps one address in the import table. The page may be read-only once the module is loaded, so
// it is made writable for the single write and then given its former protection again.
bool patch_entry(IMAGE_THUNK_DATA* entry, ULONG_PTR address) {
  DWORD protection = 0;
  if (!VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, PAGE_READWRITE,
                      &protection)) {
    return false;
  }
  entry->u1.Function = address;
  // VirtualProtect fails without somewhere to store the old protection, even when nobody wants it.
  DWORD ignored = 0;
  VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, protection, &ignored);
  return true;
}

}  // namespace

// The context is handed back unchanged as the sink's first argument. A null sink ends the
// reporting.
extern "C" void platform_software_set_file_sink(PlatformFileSink sink, void* context) {
  g_file_sink = sink;
  g_file_context = context;
}

namespace panelhost::windows {

void set_observing(bool observing) { g_observing = observing; }
bool observing() { return g_observing; }

// Expects a module mapped by the loader, since the table offsets are added straight to its base
// address. Returns true also when there is nothing to redirect. On failure, entries patched before
// the failing one stay redirected.
bool observe_imports(HMODULE module, std::string& error) {
  if (!g_observing) return true;
  auto* base = reinterpret_cast<uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  // The DOS signature is tested first, so the NT header is read only when e_lfanew can be taken as
  // its offset.
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || nt->Signature != IMAGE_NT_SIGNATURE) {
    error = "not a PE image";
    return false;
  }
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // An image without an import table has nothing to redirect, which is not an error.
  if (directory.VirtualAddress == 0) return true;
  // The descriptor array has no count; an entry with a zero name ends it.
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       d->Name != 0; ++d) {
    const char* library = reinterpret_cast<const char*>(base + d->Name);
    // The names stay in the lookup table; the address table is what the
    // module's calls go through.
    const DWORD lookup = d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk;
    auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + lookup);
    auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    // The two tables run in parallel, entry n of one naming the function whose address is entry n
    // of the other, so both pointers must advance together, including on `continue`.
    for (; name->u1.AddressOfData != 0; ++name, ++entry) {
      // An import by ordinal carries no name to compare, so it keeps its address.
      if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
      const auto* by_name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
      const Replacement* r = replacement_for(library, reinterpret_cast<const char*>(by_name->Name));
      // Imports without a replacement are left as the loader set them.
      if (r != nullptr && !patch_entry(entry, r->address)) {
        error = std::string("cannot redirect the import of ") + r->function;
        return false;
      }
    }
  }
  return true;
}

void create_main_window() {
  static bool created = false;
  // Only a successful creation sets the flag, so a failed attempt is tried again on the next call,
  // and later calls after a success do nothing.
  if (created) return;
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "FS98MAIN";
  RegisterClassA(&window_class);
  // Without WS_VISIBLE the window exists but does not appear on screen.
  created = CreateWindowExA(0, "FS98MAIN", "panelhost", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                            nullptr, window_class.hInstance, nullptr) != nullptr;
}

}  // namespace panelhost::windows
