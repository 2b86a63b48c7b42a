// The run's outcome as the exit status, for scripts that start the
// installer unattended (PM_EXIT=outcome). The window system watches the
// run: the program says when it has done what it was started for
// (os2_run_finished), and every box with the error icon is a step that
// failed. When the program ends its use of the window system
// (WinTerminate) after a dialog ran, the process ends with
//   0  finished (an install or an uninstall), even after an earlier failure,
//   1  not finished, and an error box reported a failure,
//   2  not finished, and nothing failed (cancelled, closed, declined).
// Without PM_EXIT the exit status stays the program's own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/diagnostics.h"
#include "platform/os2.h"
#include "platform/pm/internal.h"

namespace pm::internal {
namespace {

struct Outcome {
  bool dialogLoaded = false;
  bool finished = false;
  bool failed = false;
};
Outcome outcome;

enum class ExitRule { Program, Outcome, Unknown };

ExitRule Rule() {
  const char* value = getenv("PM_EXIT");
  if (!value || !*value) return ExitRule::Program;
  return strcmp(value, "outcome") == 0 ? ExitRule::Outcome : ExitRule::Unknown;
}

}  // namespace

void CheckExitRule() {
  if (Rule() != ExitRule::Unknown) return;
  diag::Say(
      "PM_EXIT=%s is not known; PM_EXIT=outcome makes the exit status 0 for a "
      "finished run, 1 for a failed one and 2 for a cancelled one (unset: always 0)\n",
      getenv("PM_EXIT"));
  exit(1);
}

void NoteDialogLoaded() { outcome.dialogLoaded = true; }

void NoteMessageBox(ULONG style) {
  if (MessageBoxIcon(style) == MB_ERROR) outcome.failed = true;
}

void EndWithOutcomeIfAsked() {
  if (Rule() != ExitRule::Outcome || !outcome.dialogLoaded) return;
  if (outcome.finished) return;
  exit(outcome.failed ? 1 : 2);
}

void ResetOutcomeForTesting() { outcome = Outcome{}; }

bool RunFinished() { return outcome.finished; }

}  // namespace pm::internal

extern "C" void os2_run_finished(void) { pm::internal::outcome.finished = true; }
