// The three commands of the install dialog and its reaction to a selection
// in the help list. Each runs to its end on the dialog thread; the ones that
// finish end the run (log closed, running cleared, dialog dismissed), the
// ones that fail leave the buttons in the state the user may go on from.
#include "app/commands.h"

#include <time.h>

#include "app/dialog_ids.h"
#include "app/installer_state.h"
#include "install/install_sequence.h"
#include "install/saved_settings.h"
#include "report/report.h"
#include "uninstall/uninstall.h"

namespace {

void EnableButton(HWND dialog, ULONG id, BOOL enable) {
  WinEnableWindow(WinWindowFromID(dialog, id), enable);
}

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

}  // namespace

void InstallCommand(HWND dialog) {
  EnableButton(dialog, ID_UNINSTALL, FALSE);
  EnableButton(dialog, ID_CANCEL, FALSE);
  EnableButton(dialog, ID_INSTALL, FALSE);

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
    EnableButton(dialog, ID_CANCEL, TRUE);
    return;
  }

  if (!EnsureDirectory(dialog, installer.installDir)) return;
  LogWrite("Outputpath=%s\n", installer.installDir);

  if (!RunInstall(dialog)) {
    EnableButton(dialog, ID_CANCEL, TRUE);
    return;
  }

  SaveInstallPaths(dialog);
  LogWrite("Installation ended successfully\n");
  os2_run_finished();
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
  EnableButton(dialog, ID_INSTALL, FALSE);
  EnableButton(dialog, ID_CANCEL, FALSE);
  EnableButton(dialog, ID_UNINSTALL, FALSE);

  // Declining leaves every button disabled; a help list selection brings
  // Install back.
  if ((USHORT)ConfirmAction(dialog, "Uninstall Zedaved Odarer?") != MBID_OK) return;

  LogWrite("Uninstall start on %s", StartTimeText());
  if (!RunUninstall(dialog)) return;
  LogWrite("Uninstall ended successfully\n");
  os2_run_finished();

  installer.running = 0;
  CloseInstallLog();
  WinDismissDlg(dialog, 2);
}

void HelpListSelected(HWND dialog) {
  if (HelpListSelection() != LIT_NONE) {
    EnableButton(dialog, ID_INSTALL, TRUE);
    ShowStatus(dialog, "Ready");
  }
}
