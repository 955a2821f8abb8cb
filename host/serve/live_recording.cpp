// The live panel's recording: the session written as a scenario script,
// line by line as it happens.
#include "host/serve/live_helpers.h"
#include "host/serve/live_panel.h"

namespace panelhost::serve {

// ---- Recording --------------------------------------------------------------------

void LivePanel::record(const std::string& line) {
  // Nothing is appended after a failed write, so the file ends there instead of going on with a
  // gap.
  if (recording_fd_ < 0 || recording_failed_) return;
  const std::string text = line + '\n';
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(recording_fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, so it is reported as a full disk.
      const int why = n < 0 ? errno : ENOSPC;
      recording_failed_ = true;
      std::cerr << "panelhost serve: cannot write the recording " << recording_file_ << ": "
                << std::strerror(why) << "; it ends before this point\n";
      return;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

void LivePanel::close_recording() {
  if (recording_fd_ < 0) return;
  // EINVAL and EROFS mean the descriptor is of a kind that cannot be synced, such as a pipe, and
  // count as success.
  const bool synced = fsync(recording_fd_) == 0 || errno == EINVAL || errno == EROFS;
  // Kept here because close may overwrite errno.
  const int sync_error = errno;
  const bool closed = close(recording_fd_) == 0;
  recording_fd_ = -1;
  if ((!synced || !closed) && !recording_failed_) {
    recording_failed_ = true;
    std::cerr << "panelhost serve: cannot write the recording " << recording_file_ << ": "
              << std::strerror(synced ? errno : sync_error) << '\n';
  }
}

// Writes the ticks counted so far as one line and restarts the count: 1 gives "tick", 5 gives
// "tick 5", 0 gives no line.
void LivePanel::record_pending_ticks() {
  if (pending_ticks_ == 0) return;
  record(pending_ticks_ == 1 ? "tick" : "tick " + std::to_string(pending_ticks_));
  pending_ticks_ = 0;
}

std::string LivePanel::reference(const PlacedGauge& gauge) const {
  return quoted(gauge.module->name() + "!" + gauge.name);
}

// The hold line is written on release because it carries the number of ticks held, and before the
// reset, which discards the values it reads.
void LivePanel::release() {
  if (!held_) return;
  if (held_->area.repeats) {
    record("hold " + reference(*held_->area.gauge) + " " + std::to_string(held_->x) + " " +
           std::to_string(held_->y) + " " + std::to_string(held_->ticks));
    flush_trace();
  }
  held_.reset();
  state_changed_ = true;
}

}  // namespace panelhost::serve
