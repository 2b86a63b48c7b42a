// The install dialog: its window procedure and the steps of its start.
#include "app/install_dialog.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/commands.h"
#include "app/dialog_ids.h"
#include "app/installer_state.h"
#include "install/saved_settings.h"
#include "report/report.h"

namespace {

// Any non-zero BOOL becomes 1, because BM_SETCHECK also takes 2, the indeterminate state of a
// three-state box.
void SetCheck(HWND dialog, ULONG id, BOOL checked) {
  WinSendDlgItemMsg(dialog, id, BM_SETCHECK, MPFROMSHORT(checked ? 1 : 0), MPVOID);
}

// The window rectangle is in the dialog's own coordinates, so only its width and height count. A
// 600 by 400 dialog on a 1024 by 768 screen goes to x = 212, y = 184, measured from the bottom
// left as Presentation Manager does.
void CentreDialog(HWND dialog) {
  LONG screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  RECTL rect = {0, 0, 0, 0};
  WinQueryWindowRect(dialog, &rect);
  // Signed: a dialog larger than the screen gets a negative position.
  LONG x = (screenWidth - (rect.xRight - rect.xLeft)) / 2;
  LONG y = (screenHeight - (rect.yTop - rect.yBottom)) / 2;
  WinSetWindowPos(dialog, HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_ACTIVATE);
}

// The read-me resource is a zero-terminated text. One that is not
// terminated within its size is shown cut to what the text buffer holds.
void ShowReadMe(HWND dialog) {
  PVOID data = nullptr;
  if (DosGetResource(0, RT_PAYLOAD, RES_README, &data) != 0 || data == nullptr) return;
  ULONG size = 0;
  DosQueryResourceSize(0, RT_PAYLOAD, RES_README, &size);
  const char *text = static_cast<const char *>(data);
  // When the size query fails, size is still 0: the search finds no terminator and the branch
  // below shows an empty text. A resource of 5000 bytes without a terminator is cut to 4095
  // characters, leaving the last byte of installer.text for the zero.
  if (memchr(text, '\0', size) != nullptr) {
    WinSetDlgItemText(dialog, ID_README, text);
  } else {
    size_t n = size < kTextSize - 1 ? size : kTextSize - 1;
    memcpy(installer.text, text, n);
    installer.text[n] = '\0';
    WinSetDlgItemText(dialog, ID_README, installer.text);
  }
  DosFreeResource(data);
}

void StartDialog(HWND dialog) {
  installer.helpList = WinWindowFromID(dialog, ID_HELP_LIST);
  CentreDialog(dialog);
  FillHelpPathList(installer.helpList);
  WinEnableControl(dialog, ID_INSTALL, FALSE);
  QuerySourceDirectory();
  InitPathFields(dialog);

  // Preselecting the saved help directory notifies the dialog like a user's
  // selection, which enables Install.
  MRESULT found =
      WinSendMsg(installer.helpList, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST),
                 MPFROMP(installer.helpDir));
  SHORT index = (SHORT)SHORT1FROMMR(found);
  if (index != LIT_NONE && index != LIT_ERROR) {
    WinSendMsg(installer.helpList, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
    ShowStatus(dialog, "Ready");
  }

  WinSetDlgItemText(dialog, ID_SOURCE_TEXT, installer.sourceDir);
  ShowReadMe(dialog);
  OpenInstallLog();
}

}  // namespace

MRESULT InstallDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: StartDialog(dialog); return MRFROMLONG(0);
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == ID_HELP_LIST && SHORT2FROMMP(mp1) == LN_SELECT)
        HelpListSelected(dialog);
      break;
    case WM_COMMAND:
      // Each case returns before the default processing, which would answer a WM_COMMAND by
      // dismissing the dialog itself without clearing installer.running.
      switch (SHORT1FROMMP(mp1)) {
        case ID_INSTALL: InstallCommand(dialog); return MRFROMLONG(0);
        case ID_CANCEL: CancelCommand(dialog); return MRFROMLONG(0);
        case ID_UNINSTALL: UninstallCommand(dialog); return MRFROMLONG(0);
      }
      break;
  }
  // WM_CLOSE and the Escape key reach the default processing, which turns
  // them into DID_CANCEL: a close request ends the run as Cancel does.
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

// Splits at each ";" and skips empty pieces: "C:\A;;D:\B" gives two entries. An unset HELP counts
// as empty, which leaves the list cleared.
void FillHelpPathList(HWND list) {
  const char *value = getenv("HELP");
  if (value == nullptr) value = "";
  WinSendMsg(list, LM_DELETEALL, MPVOID, MPVOID);

  char piece[kDirSize];
  const char *start = value;
  for (;;) {
    const char *end = strchr(start, ';');
    size_t length = end ? (size_t)(end - start) : strlen(start);
    // A piece longer than a directory field is skipped: cut, it would name
    // another directory.
    if (length > 0 && length <= kDirSize - 1) {
      memcpy(piece, start, length);
      piece[length] = '\0';
      WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(piece));
    }
    if (end == nullptr) break;
    start = end + 1;
  }
}

void QuerySourceDirectory() {
  ULONG drive = 0;
  ULONG driveMap = 0;
  char dir[kDirSize] = "";
  APIRET rc = DosQueryCurrentDisk(&drive, &driveMap);
  if (rc == 0) {
    ULONG length = kDirSize;
    rc = DosQueryCurrentDir(drive, reinterpret_cast<PBYTE>(dir), &length);
  }
  if (rc != 0) {
    ReportError(0, "@GetCurrentDir", rc);
    dir[0] = '\0';
  }
  dir[kDirSize - 1] = '\0';
  // Drives count from 1, so drive 3 gives 67, "C". The directory query returns neither drive nor
  // leading backslash: "INSTALL\DISK1" becomes "C:\INSTALL\DISK1" here, and the empty text of a
  // root becomes "C:".
  char letter = (char)(64 + drive);
  if (dir[0] == '\0')
    snprintf(installer.sourceDir, kDirSize, "%c:", letter);
  else
    snprintf(installer.sourceDir, kDirSize, "%c:\\%s", letter, dir);
}

void InitPathFields(HWND dialog) {
  LoadSavedPaths();

  snprintf(installer.text, kTextSize, "%s%s", installer.installDir, "\\VORBEX.EXE");
  WinEnableControl(dialog, ID_UNINSTALL, FileExists(installer.text) ? TRUE : FALSE);

  WinSetWindowText(dialog, "Vorbex Install");

  SetCheck(dialog, ID_ROW1_CHECK, TRUE);
  WinEnableControl(dialog, ID_ROW1_CHECK, FALSE);
  WinSetDlgItemText(dialog, ID_INSTALL_DIR, installer.installDir);
  WinSetDlgItemText(dialog, ID_ROW1_LABEL, "Install to");

  SetCheck(dialog, ID_DOCS_CHECK, TRUE);
  WinSetDlgItemText(dialog, ID_DOCS_DIR, "as above...");
  WinEnableControl(dialog, ID_DOCS_DIR, FALSE);
  WinSetDlgItemText(dialog, ID_DOCS_LABEL, "Docs to");

  SetCheck(dialog, ID_SAMPLE_CHECK, TRUE);
  WinSetDlgItemText(dialog, ID_SAMPLE_DIR, installer.sampleDir);
  WinEnableControl(dialog, ID_SAMPLE_DIR, TRUE);
  WinSetDlgItemText(dialog, ID_SAMPLE_LABEL, "NELKA to");

  SetCheck(dialog, ID_ROW4_CHECK, FALSE);
  WinEnableControl(dialog, ID_ROW4_CHECK, FALSE);
  WinEnableControl(dialog, ID_ROW4_DIR, FALSE);

  SetCheck(dialog, ID_DESKTOP_FOLDER, TRUE);
  SetCheck(dialog, ID_UPDATE_CONFIG, TRUE);
  WinEnableControl(dialog, ID_UPDATE_CONFIG, TRUE);
}
