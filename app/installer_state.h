// The installer's one process-wide record and the helpers every step shares.
#pragma once

#include "platform/os2.h"

enum {
  kDirSize = 260,    // a directory text: at most 259 characters and the terminator
  kTextSize = 4096,  // the shared text buffer
};

// What the CONFIG.SYS update keeps between PrepareConfigSys and
// CommitConfigSys; no other step reads it.
struct ConfigUpdateState {
  char configSysPath[kDirSize];
  char backupPath[kDirSize];
  char workingCopyPath[kDirSize];
  char scratchPath[kDirSize];
  char asidePath[kDirSize];
  FILE *workingIn;   // the working copy, read by a pass
  FILE *scratchOut;  // the scratch file, written by a pass
  HWND dialog;       // owner of the boxes that a pass or a cycle shows
  ULONG prepared;    // PrepareConfigSys succeeded, CommitConfigSys has not run
  // A pass could not read or write its files, or its output could not become
  // the working copy. Reported when it happened; no commit follows.
  ULONG broken;
  // The errno of the scratch file's first failed write (0: none), so that a
  // full disk is reported as one.
  int scratchErrno;
  // The tail of a long statement line's earlier pieces, where a comparison
  // that the next piece finishes may have begun.
  char carry[kTextSize];
};

struct InstallerState {
  char installDir[kDirSize];
  char helpDir[kDirSize];
  char sourceDir[kDirSize];
  char sampleDir[kDirSize];
  char sampleSubDir[kDirSize];  // scratch of the install and uninstall sequences

  FILE *InstallLog;  // the progress log, or null
  ULONG running;     // keeps the message loop going
  ULONG configChanged;
  HWND helpList;    // list box 1002
  HMTX systemLock;  // held by an install or uninstall for its whole command

  // Shared, one use at a time: a CONFIG.SYS line, message texts and
  // captions, command lines, object setup strings.
  char text[kTextSize];
  char joinBuffer[kDirSize];  // JoinPath's result

  // CONFIG.SYS update.
  ConfigUpdateState config;

  // Uninstall: the path, pattern or command line being worked on.
  char pathBuffer[kDirSize];
};

extern InstallerState installer;
extern const HINI kProfile;  // HINI_USERPROFILE

// dir + "\" (unless dir ends in one) + name, in installer.joinBuffer; a
// leading "\" or "X:\" of name (within its first four characters) is
// dropped first. Returns null when the result would exceed 259 characters.
char *JoinPath(const char *dir, const char *name);

// True when a search for path (FILE_ARCHIVED: ordinary files, read-only ones
// too, no directories, hidden or system files) finds an entry.
int FileExists(const char *path);

// Marks a call whose result the step does not look at on purpose; a comment
// beside it says why. (Presentation Manager calls and the answers of error
// boxes are never examined and go unmarked.)
template <typename T>
inline void IgnoreResult(T) {}

// Copies src into a field of size cb, cut to cb - 1 characters.
void CopyText(char *dst, size_t cb, const char *src);
