// The removal: the help file, the program's files and the sample files, each
// group after a confirmation, then the saved settings. Directories, desktop
// objects and the CONFIG.SYS change stay.
#include "uninstall/uninstall.h"

#include <stdio.h>

#include "app/dialog_ids.h"
#include "app/installer_state.h"
#include "install/saved_settings.h"
#include "report/report.h"

namespace {

// Paths, patterns and command lines live in the 260-byte path buffer. One
// that would not fit is never cut (a cut path names another file): the
// whole text is shown in a box and the caller treats it as failed.
void RefuseLongText(HWND owner) {
  WinMessageBox(HWND_DESKTOP, owner,
                "This path or command is longer than 259 characters and was not used.",
                installer.text, 0, MB_OK | MB_ERROR);
}

int Fits(int n) { return n >= 0 && n < kDirSize; }

// dir + "\" + name in the path buffer; exactly one backslash is inserted.
int ComposePath(HWND owner, const char *dir, const char *name) {
  if (Fits(snprintf(installer.pathBuffer, kDirSize, "%s\\%s", dir, name))) return 1;
  installer.pathBuffer[0] = '\0';
  snprintf(installer.text, kTextSize, "%s\\%s", dir, name);
  RefuseLongText(owner);
  return 0;
}

// sampleDir + suffix in sampleSubDir.
int ComposeSampleSubDir(HWND owner, const char *suffix) {
  if (Fits(snprintf(installer.sampleSubDir, kDirSize, "%s%s", installer.sampleDir, suffix)))
    return 1;
  installer.sampleSubDir[0] = '\0';
  snprintf(installer.text, kTextSize, "%s%s", installer.sampleDir, suffix);
  RefuseLongText(owner);
  return 0;
}

int Confirmed(HWND owner, const char *caption) {
  return (USHORT)ConfirmAction(owner, caption) == MBID_OK;
}

}  // namespace

int RunUninstall(HWND owner) {
  WinSetDlgItemText(owner, ID_DOCS_DIR, installer.installDir);

  if (!DeleteFileWithLog(owner, installer.helpDir, "VORBEX.HLP", 1)) return 0;

  if (ConfirmDirectoryDelete(owner, installer.installDir, "*.*", "main program")) {
    if (!DeleteFileWithLog(owner, installer.installDir, "vorbex.exe", 0)) return 0;
    if (!DeleteFileWithLog(owner, installer.installDir, "vorbex.hlp", 0)) return 0;
    if (!DeleteFileWithLog(owner, installer.installDir, "vorbex.inf", 0)) return 0;
    // A group that could not be cleared has shown its box; the removal goes
    // on with the next one.
    IgnoreResult(DeleteAllInDirectory(owner, installer.installDir, "*.*"));
  }

  // The label completes "Confirm delete of %s files in %s" and "Delete %s
  // files": "nelka" reads "nelka files" in both.
  if (ConfirmDirectoryDelete(owner, installer.sampleDir, "*.*", "nelka")) {
    IgnoreResult(DeleteAllInDirectory(owner, installer.sampleDir, "*.*"));
    if (ComposeSampleSubDir(owner, "\\csource"))
      IgnoreResult(DeleteAllInDirectory(owner, installer.sampleSubDir, "*.*"));
    if (ComposeSampleSubDir(owner, "\\dialogs"))
      IgnoreResult(DeleteAllInDirectory(owner, installer.sampleSubDir, "*.*"));
  }

  DeleteSavedSettings(owner);
  return 1;
}

int DeleteFileWithLog(HWND owner, const char *dir, const char *name, int confirm) {
  if (!ComposePath(owner, dir, name)) return 0;

  if (confirm) {
    snprintf(installer.text, kTextSize, "Confirm delete %s", installer.pathBuffer);
    if (!Confirmed(owner, installer.text)) return 1;
  }

  // No line end: successive deletions and the profile line share one line.
  snprintf(installer.text, kTextSize, "Deleting %s", installer.pathBuffer);
  LogWrite("%s", installer.text);
  ShowStatus(owner, installer.text);
  DosSleep(500);

  if (!FileExists(installer.pathBuffer)) return 1;  // nothing to delete
  APIRET rc = DosDelete(installer.pathBuffer);
  if (rc == 0) return 1;
  ReportError(owner, installer.pathBuffer, rc);
  return 0;
}

int ConfirmDirectoryDelete(HWND owner, const char *dir, const char *pattern, const char *label) {
  if (!ComposePath(owner, dir, pattern)) return 0;
  if (!FileExists(installer.pathBuffer)) return 0;

  snprintf(installer.text, kTextSize, "Confirm delete of %s files in %s", label, dir);
  if (!Confirmed(owner, installer.text)) return 0;

  snprintf(installer.text, kTextSize, "Delete %s files", label);
  ShowStatus(owner, installer.text);
  DosSleep(500);
  return 1;
}

int DeleteAllInDirectory(HWND owner, const char *dir, const char *pattern) {
  // The target is quoted when it holds a blank, so that the interpreter
  // sees one word: a directory with a blank is cleared, not split.
  char target[kDirSize];
  int n = snprintf(installer.text, kTextSize, "%s\\%s", dir, pattern);
  if (!Fits(n) || os2_quote_path(installer.text, target, sizeof target) < 0 ||
      !Fits(snprintf(installer.pathBuffer, kDirSize, "del %s", target))) {
    installer.pathBuffer[0] = '\0';
    snprintf(installer.text, kTextSize, "del %s\\%s", dir, pattern);
    RefuseLongText(owner);
    return 0;
  }

  int rc = os2_system(installer.pathBuffer);
  if (rc == 0) return 1;
  ReportError(owner, installer.pathBuffer, (ULONG)rc);
  return 0;
}
