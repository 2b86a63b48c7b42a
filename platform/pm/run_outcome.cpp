// The run's outcome as the exit status, for scripts that start the
// installer unattended (PM_EXIT=outcome). The window system watches the
// run: the program says when it has done what it was started for
// (os2_run_finished), and every box with the error icon is a step that
// failed. When the program ends its use of the window system
// (WinTerminate) after a dialog ran, the process ends with
//   0  finished (an install or an uninstall), even after an earlier failure,
//   1  not finished, and an error box reported a failure,
//   3  not finished, nothing failed, and a line of the script could not be
//      carried out (the transcript's "ignored" lines); the first such line
//      is named on standard error, as it is what a fleet must fix,
//   2  not finished, and nothing failed (cancelled, closed, declined).
// A finished run is 0 whatever went before; a failure outranks a script
// line that could not be followed (after a failed step the script's next
// press often meets a disabled button). Without PM_EXIT the exit status
// stays the program's own. An unknown PM_EXIT is refused at the start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/diagnostics.h"
#include "platform/os2.h"
#include "platform/pm/internal.h"
#include "platform/process_state.h"

namespace pm::internal {
namespace {

Outcome& TheOutcome() { return os2::TheProcess().windowSystem.outcome; }

bool OutcomeAsked() {
  const char* value = getenv("PM_EXIT");
  return value != nullptr && strcmp(value, "outcome") == 0;
}

}  // namespace

void NoteDialogLoaded() { TheOutcome().dialogLoaded = true; }

void NoteMessageBox(ULONG style) {
  if (MessageBoxIcon(style) == MB_ERROR) TheOutcome().failed = true;
}

void NoteIgnoredAction(const std::string& reasonAndLine) {
  Outcome& outcome = TheOutcome();
  if (outcome.firstIgnored.empty()) outcome.firstIgnored = reasonAndLine;
}

void EndWithOutcomeIfAsked() {
  const Outcome& outcome = TheOutcome();
  if (!OutcomeAsked() || !outcome.dialogLoaded) return;
  if (outcome.finished) return;
  if (outcome.failed) exit(1);
  if (!outcome.firstIgnored.empty()) {
    diag::Say("the script could not be followed; the first line not carried out: %s",
              outcome.firstIgnored.c_str());
    exit(3);
  }
  exit(2);
}

void ResetOutcomeForTesting() { TheOutcome() = Outcome{}; }

bool RunFinished() { return TheOutcome().finished; }

}  // namespace pm::internal

extern "C" void os2_run_finished(void) { pm::internal::TheOutcome().finished = true; }
