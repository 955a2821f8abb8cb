// The Windows host's view of what a gauge file does outside the panel
// service table. A gauge file calls the system directly for click sounds
// (PlaySoundA), the sound device (DirectSoundCreate) and stored files
// (MoveFileExA). Right after loading a module the host points the module's
// own import entries for these at recording versions, as a simulator-side
// test harness would: click sounds are resolved and recorded without being
// played, the sound device is the host's software device whose buffers
// advance with the host clock, every replaced stored file is reported
// with its text, and wave files are found under the host's main folder.
// The module itself is the file that ships, unmodified.
#pragma once

#include <windows.h>

#include <string>

namespace panelhost::windows {

// Whether modules loaded from now on are observed (the default) or left to
// the real system services, as in a simulator.
void set_observing(bool observing);
bool observing();

// Points the module's imports at the recording versions; false with a
// message when its import directory cannot be read or changed.
bool observe_imports(HMODULE module, std::string& error);

// Creates the simulator's main window (class "FS98MAIN"), hidden, which the
// sound engine attaches its device to.
void create_main_window();

}  // namespace panelhost::windows
