// The progress log, the status line and the boxes.
#pragma once

#include "platform/os2.h"

// Opens installer.InstallLog as JoinPath(sourceDir, "install.log"), mode
// "w"; null when that fails, also when another run has that log open (the
// stream's open refuses to empty a file another stream holds), so that the
// second of two runs started in one folder writes no log rather than into
// the first one's.
void OpenInstallLog();
// Formatted output to the log, in the file when the call returns; nothing
// when the log is absent. Texts from outside
// (labels, paths) always go in as arguments, never as the format.
void LogWrite(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Closes the log (the three ending flows only).
void CloseInstallLog();

void ShowStatus(HWND dialog, const char *text);
// One modal error box: the message text for rc and " rc = %d".
ULONG ReportError(HWND owner, const char *caption, ULONG rc);
// "Are You Sure ?" under caption; the box result (MBID_OK for yes).
ULONG ConfirmAction(HWND owner, const char *caption);
