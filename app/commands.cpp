// The three commands of the install dialog and its reaction to a selection
// in the help list. Each runs to its end on the dialog thread; the ones that
// finish end the run (log closed, running cleared, dialog dismissed), the
// ones that fail leave the buttons in the state the user may go on from.
#include "app/commands.h"

#include <stdio.h>
#include <time.h>

#include "app/dialog_ids.h"
#include "app/installer_state.h"
#include "install/install_sequence.h"
#include "install/saved_settings.h"
#include "report/report.h"
#include "uninstall/uninstall.h"

namespace {

// The current local date and time in asctime's layout, ending in its own
// newline.
const char *StartTimeText() {
  time_t now = time(nullptr);
  struct tm *local = localtime(&now);
  const char *text = local ? asctime(local) : nullptr;
  return text ? text : "(time unknown)\n";
}

// The index of the selected help list entry, or LIT_NONE. The list answers
// with a 16-bit index.
SHORT HelpListSelection() {
  MRESULT r = WinSendMsg(installer.helpList, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID);
  return (SHORT)SHORT1FROMMR(r);
}

// One install or uninstall at a time changes a system: each holds this
// semaphore of the system for its whole command. A second one waits this
// long, then says so and changes nothing.
const char kSystemLock[] = "\\SEM32\\VORBEX\\INSTALL";
constexpr ULONG kSystemWaitMs = 10000;

APIRET RequestSystem() {
  APIRET rc = ERROR_SEM_NOT_FOUND;
  // The last other holder may close it between the two calls: try again.
  for (int attempt = 0; attempt < 3 && rc == ERROR_SEM_NOT_FOUND; ++attempt) {
    rc = DosCreateMutexSem(kSystemLock, &installer.systemLock, DC_SEM_SHARED, FALSE);
    if (rc == ERROR_DUPLICATE_NAME) rc = DosOpenMutexSem(kSystemLock, &installer.systemLock);
  }
  if (rc != NO_ERROR) return rc;
  rc = DosRequestMutexSem(installer.systemLock, kSystemWaitMs);
  // A run that died holding it has ended: the system is free.
  if (rc == ERROR_SEM_OWNER_DIED) rc = NO_ERROR;
  if (rc != NO_ERROR) {
    DosCloseMutexSem(installer.systemLock);
    installer.systemLock = 0;
  }
  return rc;
}

// 1 when this command holds the system; else 0 after a log line and a box.
int HoldSystem(HWND dialog) {
  APIRET rc = RequestSystem();
  if (rc == NO_ERROR) return 1;
  if (rc != ERROR_TIMEOUT) {
    // Not a wait that ran out: the lock itself could not be made or taken.
    LogWrite("Error - the system lock failed rc = %d\n", (int)rc);
    ReportError(dialog, "@Wait for the system", rc);
    return 0;
  }
  LogWrite("Error - another install or uninstall holds the system rc = %d\n", (int)rc);
  snprintf(installer.text, sizeof installer.text,
           "Another install or uninstall is changing this system and did not end within %d "
           "seconds. Nothing was changed; try again when it has ended. rc = %d",
           (int)(kSystemWaitMs / 1000), (int)rc);
  WinMessageBox(HWND_DESKTOP, dialog, installer.text, "@Wait for the system", 0, MB_OK | MB_ERROR);
  return 0;
}

void ReleaseSystem() {
  DosReleaseMutexSem(installer.systemLock);
  DosCloseMutexSem(installer.systemLock);
  installer.systemLock = 0;
}

// The install's steps, with the system held: 1 when it finished.
int InstallHeld(HWND dialog) {
  if (!EnsureDirectory(dialog, installer.installDir)) return 0;
  LogWrite("Outputpath=%s\n", installer.installDir);

  if (!RunInstall(dialog)) {
    WinEnableControl(dialog, ID_CANCEL, TRUE);
    return 0;
  }

  SaveInstallPaths(dialog);
  LogWrite("Installation ended successfully\n");
  os2_run_finished();
  return 1;
}

}  // namespace

void InstallCommand(HWND dialog) {
  WinEnableControl(dialog, ID_UNINSTALL, FALSE);
  WinEnableControl(dialog, ID_CANCEL, FALSE);
  WinEnableControl(dialog, ID_INSTALL, FALSE);

  WinQueryDlgItemText(dialog, ID_SOURCE_TEXT, kDirSize, installer.sourceDir);
  LogWrite("Install start on %s", StartTimeText());
  LogWrite("Installpath=%s\n", installer.sourceDir);
  ShowStatus(dialog, "Create Paths");

  SHORT selected = HelpListSelection();
  if (selected != LIT_NONE) {
    WinSendMsg(installer.helpList, LM_QUERYITEMTEXT, MPFROM2SHORT(selected, kDirSize),
               MPFROMP(installer.helpDir));
    LogWrite("Helppath=%s\n", installer.helpDir);
  }

  WinQueryDlgItemText(dialog, ID_INSTALL_DIR, kDirSize, installer.installDir);
  WinQueryDlgItemText(dialog, ID_SAMPLE_DIR, kDirSize, installer.sampleDir);

  // A directory too long for the paths the install forms in it is refused
  // before anything is made; the user may correct it and try again, or
  // cancel.
  if (!DirectoriesFit(dialog)) {
    WinEnableControl(dialog, ID_CANCEL, TRUE);
    return;
  }

  if (!HoldSystem(dialog)) {
    WinEnableControl(dialog, ID_CANCEL, TRUE);
    return;
  }
  int finished = InstallHeld(dialog);
  ReleaseSystem();
  if (!finished) return;
  CloseInstallLog();

  ShowStatus(dialog, "Closing.. bye-bye");
  DosSleep(500);

  installer.running = 0;
  WinDismissDlg(dialog, 1);
}

void CancelCommand(HWND dialog) {
  installer.running = 0;
  CloseInstallLog();
  WinDismissDlg(dialog, 2);
}

void UninstallCommand(HWND dialog) {
  WinEnableControl(dialog, ID_INSTALL, FALSE);
  WinEnableControl(dialog, ID_CANCEL, FALSE);
  WinEnableControl(dialog, ID_UNINSTALL, FALSE);

  // Declining leaves every button disabled; a help list selection brings
  // Install back.
  if ((USHORT)ConfirmAction(dialog, "Uninstall Zedaved Odarer?") != MBID_OK) return;

  LogWrite("Uninstall start on %s", StartTimeText());
  if (!HoldSystem(dialog)) {
    WinEnableControl(dialog, ID_CANCEL, TRUE);
    return;
  }
  int finished = RunUninstall(dialog);
  if (finished) {
    LogWrite("Uninstall ended successfully\n");
    os2_run_finished();
  }
  ReleaseSystem();
  if (!finished) return;

  installer.running = 0;
  CloseInstallLog();
  WinDismissDlg(dialog, 2);
}

void HelpListSelected(HWND dialog) {
  if (HelpListSelection() != LIT_NONE) {
    WinEnableControl(dialog, ID_INSTALL, TRUE);
    ShowStatus(dialog, "Ready");
  }
}
