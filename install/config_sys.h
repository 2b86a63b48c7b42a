// Adding a directory to a statement of CONFIG.SYS on the boot drive, which
// is never edited in place. A protocol of three steps, with its state in
// installer.config and installer.configChanged:
//
//   PrepareConfigSys -> AddToPathStatement (any number of passes) -> CommitConfigSys
//
// Prepare copies CONFIG.SYS to a working copy in the install directory and
// names the backup; each pass reads the working copy and writes a scratch
// file that becomes the new working copy; Commit writes the result back
// (after a numbered backup) or saves it aside as VORBEX.SYS, or does
// nothing when no pass changed a line. Every step that fails has logged
// and shown its error and returns 0; after that the caller stops and does
// not commit. Commit without a successful Prepare does nothing and returns 0.
#pragma once
#include "platform/os2.h"

// 1 when the working files are ready. dialog owns the error boxes of this
// step and of the passes that follow, and holds the status line.
int PrepareConfigSys(HWND dialog);
// One pass: directory is appended to the first line that begins with
// statementName (ignoring case), unless it already stands there after a
// ";". The test is a prefix one, with A-Z folded: an entry that begins with
// directory and goes on (C:\VORBEXOLD for C:\VORBEX) counts as present and
// the line is left as it is, while an entry right after the "=" (with no
// ";" before it) is not looked at. 1 when the pass ran, 0 when it could
// not (not prepared, or a working file failed; reported).
int AddToPathStatement(const char *statementName, const char *directory);
// Ends a pass: its output becomes the working copy and a new, empty scratch
// file is opened. A failure is reported and stops the update.
void CycleWorkingFiles();
// Closes the working files and takes one of the three outcomes; writeBack
// is the state of the "Update CONFIG.SYS" check box. 1 on success.
int CommitConfigSys(HWND dialog, ULONG writeBack);
