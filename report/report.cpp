#include "report/report.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "app/dialog_ids.h"
#include "app/installer_state.h"
#include "report/message_fit.h"

enum {
  kMessageSize = 160,  // the message text and, appended, its suffix
  kSuffixSize = 20,    // " rc = %d"
  kCutSearch = 24,     // how far back from the limit a blank is looked for
};

void OpenInstallLog() {
  const char *path = JoinPath(installer.sourceDir, "install.log");
  installer.InstallLog = path ? os2_fopen(path, "w") : NULL;
}

void LogWrite(const char *format, ...) {
  if (!installer.InstallLog) return;
  va_list args;
  va_start(args, format);
  vfprintf(installer.InstallLog, format, args);
  va_end(args);
  // Each text goes to the file at once: the log is read while an error box
  // is up, and after a run that a signal ended.
  fflush(installer.InstallLog);
}

void CloseInstallLog() {
  if (!installer.InstallLog) return;
  fclose(installer.InstallLog);
  installer.InstallLog = NULL;
}

void ShowStatus(HWND dialog, const char *text) { WinSetDlgItemText(dialog, ID_STATUS_LINE, text); }

size_t FitMessageAndSuffix(char *message, size_t cbMessage, const char *suffix) {
  if (cbMessage == 0) return 0;
  size_t suffixLen = strlen(suffix);
  if (suffixLen > cbMessage - 1) suffixLen = cbMessage - 1;
  // The message may fill its buffer without a terminator.
  size_t len = strnlen(message, cbMessage);
  size_t limit = cbMessage - 1 - suffixLen;
  if (len > limit) {
    // Cut at a blank near the limit when there is one, so that no word is
    // shown half; otherwise at the limit itself.
    size_t cut = limit;
    for (size_t i = limit; i > 0 && limit - i < kCutSearch; --i) {
      if (message[i] == ' ') {
        cut = i;
        break;
      }
    }
    len = cut;
    // Blanks and line ends before the cut would stand between the shortened
    // message and its suffix.
    while (len > 0 &&
           (message[len - 1] == ' ' || message[len - 1] == '\r' || message[len - 1] == '\n'))
      --len;
  }
  memcpy(message + len, suffix, suffixLen);
  message[len + suffixLen] = '\0';
  return len + suffixLen;
}

ULONG ReportError(HWND owner, const char *caption, ULONG rc) {
  char message[kMessageSize];
  char suffix[kSuffixSize];
  memset(message, 0, sizeof message);
  snprintf(suffix, sizeof suffix, " rc = %d", (int)rc);
  if (owner == 0) owner = HWND_DESKTOP;
  ULONG length = 0;
  DosGetMessage(NULL, 0, message, sizeof message, rc, "OSO001.MSG", &length);
  FitMessageAndSuffix(message, sizeof message, suffix);
  return WinMessageBox(HWND_DESKTOP, owner, message, caption, 0, MB_OK | MB_ERROR);
}

ULONG ConfirmAction(HWND owner, const char *caption) {
  if (owner == 0) owner = HWND_DESKTOP;
  return WinMessageBox(HWND_DESKTOP, owner, "Are You Sure ?", caption, 0, MB_OKCANCEL | MB_WARNING);
}
