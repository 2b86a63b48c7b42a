// The removal, each group of files after a confirmation: the help file, the
// program's files in installDir, the sample files in sampleDir and its two
// subdirectories, then the saved settings. Directories, desktop objects and
// the CONFIG.SYS change stay. Paths and command lines are formed in
// installer.pathBuffer; one that would not fit 259 characters is never cut
// but refused with a box and counted as failed.
#pragma once
#include "platform/os2.h"

// 1 when the sequence ran to its end (a declined question skips its group,
// a failed "del" of a group is reported and the sequence goes on); 0 when
// a named file could not be deleted or its path would not fit, after its
// error box.
int RunUninstall(HWND owner);
// dir\name deleted with a log line and status text; with confirm, only
// after the user agreed (declining is no failure). A file that is not there
// counts as deleted. 0 after an error box.
int DeleteFileWithLog(HWND owner, const char *dir, const char *name, int confirm);
// 1 when dir\pattern matches a file and the user confirmed deleting the
// label's files (then the status line says so); 0 otherwise.
int ConfirmDirectoryDelete(HWND owner, const char *dir, const char *pattern, const char *label);
// "del dir\pattern" through the command interpreter, the target quoted when
// it holds a blank; subdirectories stay. 0 after an error box.
int DeleteAllInDirectory(HWND owner, const char *dir, const char *pattern);
