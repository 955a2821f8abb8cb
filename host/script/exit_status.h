// The exit status of `panelhost`: what a script run ends with, what the
// command line returns for a panel, script or option it cannot use, and what
// `serve` returns. One list, so the runner, the command line and the server
// cannot drift apart; the README's exit status table is this one.
#pragma once

namespace panelhost {

enum ExitStatus : int {
  kExitPassed = 0,             // every expectation held
  kExitExpectFailed = 1,       // an `expect` failed (its `fail` record is in the trace)
  kExitMalformed = 2,          // a malformed script or panel, a file that cannot be
                               // read, a bad option; for `serve`, a server that
                               // could not start or stopped on an error
  kExitPictureNotWritten = 3,  // a picture could not be written
  // `flight on` found no flight (JSBSim missing or not starting): the script
  // stops, as a test that needs the flight is skipped.
  kExitNoFlight = 77,
  // Not a status a run ends with: a script run in slices stopped at its
  // deadline and goes on at the next call.
  kExitRunning = -1,
};

}  // namespace panelhost
