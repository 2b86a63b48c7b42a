#include "install/config_sys.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "app/installer_state.h"
#include "report/report.h"

enum {
  kLineCount = kTextSize - 1,  // bytes zeroed before each read; fgets's count
  kPauseMs = 500,
  kLastBackup = 999,
  kCaptionSize = 80,
  kUnread = 0x7f,  // fills the line buffer before a read; any byte but NUL
};

static int FoldAZ(int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

// Equal in the first n characters of expected, ignoring the case of A to Z;
// text ending early is unequal.
static int PrefixEqual(const char *text, const char *expected, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    int a = FoldAZ((unsigned char)text[i]);
    int b = FoldAZ((unsigned char)expected[i]);
    if (a != b) return 0;
    if (a == 0) return 1;
  }
  return 1;
}

// Reports a failure with a working file: a log line, then a box whose
// caption names the step.
static void WorkingFileFailure(const char *step, const char *path, ULONG rc) {
  char caption[kCaptionSize];
  LogWrite("Error - %s (%s) failed rc = %d\n", step, path, (int)rc);
  snprintf(caption, sizeof caption, "@%s", step);
  ReportError(installer.config.dialog, caption, rc);
  installer.config.broken = 1;
}

static void CloseWorkingFiles() {
  if (installer.config.scratchOut) fclose(installer.config.scratchOut);
  if (installer.config.workingIn) fclose(installer.config.workingIn);
  installer.config.scratchOut = NULL;
  installer.config.workingIn = NULL;
}

// Writes to the scratch file. The first write that fails keeps its cause:
// the stream says only that one failed.
static void ScratchWrite(const char *data, size_t size) {
  errno = 0;
  if (fwrite(data, 1, size, installer.config.scratchOut) == size) return;
  if (!installer.config.scratchErrno) installer.config.scratchErrno = errno ? errno : EIO;
}

// Opens the working copy for reading and a new, empty scratch file. 0 after
// a reported failure, with neither stream open.
static int OpenWorkingFiles() {
  installer.config.scratchErrno = 0;
  installer.config.workingIn = os2_fopen(installer.config.workingCopyPath, "r+");
  if (!installer.config.workingIn) {
    WorkingFileFailure("Open working copy of CONFIG.SYS", installer.config.workingCopyPath,
                       ERROR_OPEN_FAILED);
    return 0;
  }
  installer.config.scratchOut = os2_fopen(installer.config.scratchPath, "w+");
  if (!installer.config.scratchOut) {
    CloseWorkingFiles();
    WorkingFileFailure("Open scratch file of CONFIG.SYS", installer.config.scratchPath,
                       ERROR_OPEN_FAILED);
    return 0;
  }
  return 1;
}

// Formats "%s\%s" from installDir and name into a path field; 0 when it
// would exceed 259 characters.
static int InstallDirPath(char *out, const char *name) {
  int n = snprintf(out, kDirSize, "%s\\%s", installer.installDir, name);
  return n >= 0 && n < kDirSize;
}

// Clears the read-only attribute of a file.
static APIRET MakeWritable(const char *path) {
  FILESTATUS3 status;
  memset(&status, 0, sizeof status);
  status.attrFile = FILE_NORMAL;
  return DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
}

// Removes a working file; a read-only one is made writable first. A link is
// removed itself, at the first try, so its file is never touched.
static void RemoveWorkingFile(const char *path) {
  if (os2_remove(path) == 0 || !FileExists(path)) return;
  IgnoreResult(MakeWritable(path));
  IgnoreResult(os2_remove(path));
}

int PrepareConfigSys(HWND dialog) {
  installer.config.dialog = dialog;
  installer.config.prepared = 0;
  installer.config.broken = 0;

  ULONG bootDrive = 0;
  APIRET rc = DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &bootDrive, sizeof bootDrive);
  if (rc != NO_ERROR) {
    ReportError(dialog, "@Get boot drive", rc);
    return 0;
  }
  char letter = (char)(64 + bootDrive);

  snprintf(installer.config.configSysPath, kDirSize, "%c:\\%s", letter, "CONFIG.SYS");
  HDIR search = HDIR_SYSTEM;
  FILEFINDBUF3 found;
  memset(&found, 0, sizeof found);
  ULONG count = 1;
  rc = DosFindFirst(installer.config.configSysPath, &search, FILE_ARCHIVED, &found, sizeof found,
                    &count, FIL_STANDARD);
  if (rc != NO_ERROR) {
    ReportError(dialog, "@Find CONFIG.SYS", rc);
    return 0;
  }

  ShowStatus(dialog, "Read CONFIG.SYS file");
  DosSleep(kPauseMs);

  // The name as the file system stores it, in its own case.
  found.achName[sizeof found.achName - 1] = '\0';
  snprintf(installer.config.configSysPath, kDirSize, "%c:\\%s", letter, found.achName);

  // An install directory of more than 247 characters leaves no room for the
  // working files' names: refused before any file is made.
  if (!InstallDirPath(installer.config.workingCopyPath, "inst002.tmp") ||
      !InstallDirPath(installer.config.scratchPath, "inst001.tmp") ||
      !InstallDirPath(installer.config.asidePath, "VORBEX.SYS")) {
    ReportError(dialog, "@Make working copy of CONFIG.SYS", ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }

  int n;
  for (n = 1; n <= kLastBackup; ++n) {
    char digits[16];
    int len = snprintf(digits, sizeof digits, "%.8d", n);
    snprintf(installer.config.backupPath, kDirSize, "%c:\\%s%.3s", letter, "CONFIG.",
             digits + len - 3);
    if (!FileExists(installer.config.backupPath)) break;
  }
  if (n > kLastBackup) {
    LogWrite("Unable to calculate config backup - config.001 to config.999 all exist already");
    ReportError(dialog, "@Calculate config backup", ERROR_CANNOT_MAKE);
    return 0;
  }
  LogWrite("Calculated config backup path %s\n", installer.config.backupPath);

  // Working files left by an earlier run are removed whatever their
  // attributes (a read-only CONFIG.SYS gave the copy its own), and so is a
  // link put in their place: the copy and the scratch file are always new
  // files, never written through a link to someone else's file. The new copy
  // must be writable for the passes, whatever CONFIG.SYS's attributes are.
  // A file that stays makes the copy below fail, which is reported there.
  RemoveWorkingFile(installer.config.workingCopyPath);
  RemoveWorkingFile(installer.config.scratchPath);
  rc = DosCopy(installer.config.configSysPath, installer.config.workingCopyPath, 0);
  if (rc == NO_ERROR) rc = MakeWritable(installer.config.workingCopyPath);
  if (rc != NO_ERROR) {
    ReportError(dialog, "@Make working copy of CONFIG.SYS", rc);
    return 0;
  }

  if (!OpenWorkingFiles()) return 0;
  installer.configChanged = 0;
  installer.config.prepared = 1;
  return 1;
}

// Reads the next piece of the working copy into the line buffer: at most
// 4094 bytes, up to and including a line end. Returns the number of bytes
// read, 0 at the end. A NUL byte is part of the line like any other: the
// buffer is filled with a non-zero byte first, so the terminator fgets
// writes is the last NUL in it and the bytes before it are the piece.
static size_t ReadPiece() {
  memset(installer.text, kUnread, kLineCount);
  if (!fgets(installer.text, kLineCount, installer.config.workingIn)) {
    installer.text[0] = '\0';
    return 0;
  }
  size_t len = kLineCount - 1;
  while (len > 0 && installer.text[len] != '\0') --len;
  return len;
}

// The statement line, whose first piece is in the line buffer. A line longer
// than one read arrives in pieces; they are taken together as the one line
// they are: each piece is copied through as it comes, the directory is
// looked for across the whole line and, when absent, added at the line's
// real end.
static void HandleStatementLine(const char *statementName, const char *directory, size_t firstLen) {
  size_t dirLen = strlen(directory);
  char *carry = installer.config.carry;
  size_t carryLen = 0;
  int present = 0;
  int lastChar = 0;  // the last character of the line before its line end
  int hasLineEnd = 0;

  for (size_t len = firstLen;; len = ReadPiece()) {
    char *piece = installer.text;
    hasLineEnd = len > 0 && piece[len - 1] == '\n';
    int last = hasLineEnd || feof(installer.config.workingIn) || ferror(installer.config.workingIn);
    size_t textLen = hasLineEnd ? len - 1 : len;
    size_t total = carryLen + len;

    if (!present) {
      // Positions count from the start of carry; the piece follows it.
      for (size_t p = 0; p < carryLen + textLen && !present; ++p) {
        char c = p < carryLen ? carry[p] : piece[p - carryLen];
        if (c != ';') continue;
        if (!last && p + 1 + dirLen > total) break;  // finished by the next piece
        size_t k = 0;
        while (k < dirLen) {
          size_t at = p + 1 + k;
          if (at >= total) break;  // the end of the text: unequal
          char t = at < carryLen ? carry[at] : piece[at - carryLen];
          if (FoldAZ((unsigned char)t) != FoldAZ((unsigned char)directory[k])) break;
          ++k;
        }
        if (k == dirLen) present = 1;
      }
    }

    if (textLen > 0) lastChar = (unsigned char)piece[textLen - 1];
    if (!present && !last) {
      // Keep the tail in which an unfinished comparison may stand.
      size_t keep = dirLen < total ? dirLen : total;
      if (keep > sizeof installer.config.carry - 1) keep = sizeof installer.config.carry - 1;
      size_t from = total - keep;
      if (from < carryLen) {
        // The tail begins in carry: shift that part down, then the piece.
        size_t fromCarry = carryLen - from;
        memmove(carry, carry + from, fromCarry);
        memcpy(carry + fromCarry, piece, keep - fromCarry);
      } else {
        memcpy(carry, piece + (from - carryLen), keep);
      }
      carryLen = keep;
    }

    ScratchWrite(piece, textLen);
    if (last) break;
  }

  if (present) {
    if (hasLineEnd) ScratchWrite("\n", 1);
    return;
  }
  if (lastChar != ';') ScratchWrite(";", 1);
  ScratchWrite(directory, strlen(directory));
  ScratchWrite(";\n", 2);
  LogWrite("Add - %s - to - %s - in copied config.sys\n", directory, statementName);
  installer.configChanged = 1;
}

int AddToPathStatement(const char *statementName, const char *directory) {
  // Never a pass over streams that did not open.
  if (!installer.config.prepared || installer.config.broken || !installer.config.workingIn ||
      !installer.config.scratchOut)
    return 0;

  size_t nameLen = strlen(statementName);
  int handled = 0;
  int atLineStart = 1;  // the piece read next begins a line
  for (;;) {
    size_t len = ReadPiece();
    int beginsLine = atLineStart;
    if (len > 0) atLineStart = installer.text[len - 1] == '\n';
    // Only the start of a line can be the statement; a later piece of a long
    // line never is.
    if (!handled && beginsLine && len > 0 && PrefixEqual(installer.text, statementName, nameLen)) {
      HandleStatementLine(statementName, directory, len);
      handled = 1;
      atLineStart = 1;
    } else if (len > 0) {
      ScratchWrite(installer.text, len);
    }
    if (ferror(installer.config.workingIn)) {
      CloseWorkingFiles();
      WorkingFileFailure("Read working copy of CONFIG.SYS", installer.config.workingCopyPath,
                         ERROR_READ_FAULT);
      return 0;
    }
    if (feof(installer.config.workingIn)) break;
  }

  CycleWorkingFiles();
  return installer.config.broken ? 0 : 1;
}

void CycleWorkingFiles() {
  if (installer.config.broken || !installer.config.workingIn || !installer.config.scratchOut) {
    CloseWorkingFiles();
    return;
  }
  // Output that did not reach the disk in full never becomes the working
  // copy. The cause is said as it was (a full disk is 112); only a failure
  // that gave none is the write fault.
  int cause = installer.config.scratchErrno;
  int writeFailed = cause != 0 || ferror(installer.config.scratchOut) != 0;
  errno = 0;
  if (fclose(installer.config.scratchOut) != 0) {
    writeFailed = 1;
    if (!cause) cause = errno;
  }
  installer.config.scratchOut = NULL;
  IgnoreResult(fclose(installer.config.workingIn));  // only read
  installer.config.workingIn = NULL;
  if (writeFailed) {
    WorkingFileFailure("Write working copy of CONFIG.SYS", installer.config.scratchPath,
                       cause ? os2_errno_code(cause) : ERROR_WRITE_FAULT);
    return;
  }
  if (os2_remove(installer.config.workingCopyPath) != 0) {
    WorkingFileFailure("Remove working copy of CONFIG.SYS", installer.config.workingCopyPath,
                       ERROR_CANNOT_MAKE);
    return;
  }
  if (os2_rename(installer.config.scratchPath, installer.config.workingCopyPath) != 0) {
    WorkingFileFailure("Replace working copy of CONFIG.SYS", installer.config.workingCopyPath,
                       ERROR_CANNOT_MAKE);
    return;
  }
  OpenWorkingFiles();
}

int CommitConfigSys(HWND dialog, ULONG writeBack) {
  // Without a successful PrepareConfigSys there is nothing to commit; its
  // failure was reported.
  if (!installer.config.prepared) return 0;
  installer.config.prepared = 0;
  CloseWorkingFiles();
  // An empty scratch file left behind is emptied by the next update's "w+".
  IgnoreResult(os2_remove(installer.config.scratchPath));
  // A pass that failed has reported itself; what it left must not be
  // written anywhere.
  if (installer.config.broken) return 0;

  APIRET rc;
  if (installer.configChanged == 1 && writeBack) {
    LogWrite("Backup %s to %s\n", installer.config.configSysPath, installer.config.backupPath);
    // Created, never replaced: a file that took the name since it was
    // chosen (another program's backup) is kept, and this step fails.
    rc = DosCopy(installer.config.configSysPath, installer.config.backupPath, 0);
    if (rc != NO_ERROR) {
      LogWrite("Error - Backup %s failed rc = %d\n", installer.config.configSysPath, (int)rc);
      ReportError(dialog, "@Backup CONFIG.SYS", rc);
      return 0;
    }
    LogWrite("Update %s\n", installer.config.configSysPath);
    rc = DosCopy(installer.config.workingCopyPath, installer.config.configSysPath, DCPY_EXISTING);
    if (rc != NO_ERROR)
      LogWrite("Error - Update %s failed rc = %d\n", installer.config.configSysPath, (int)rc);
    else
      ShowStatus(dialog, "Update CONFIG.SYS done");
  } else if (installer.configChanged == 1) {
    LogWrite("Write %s\n", installer.config.asidePath);
    rc = DosCopy(installer.config.workingCopyPath, installer.config.asidePath, DCPY_EXISTING);
    if (rc != NO_ERROR)
      LogWrite("Error - Write %s failed rc = %d\n", installer.config.asidePath, (int)rc);
    else
      ShowStatus(dialog, "Required configuration saved");
  } else {
    LogWrite("%s is correct - no alterations required\n", installer.config.configSysPath);
    ShowStatus(dialog, "Configuration needs no updating at present");
    rc = NO_ERROR;
  }
  if (rc != NO_ERROR) {
    ReportError(dialog, "@Updating configuration file", rc);
    return 0;
  }

  // The update is done; a working copy left behind is replaced by the next one.
  IgnoreResult(os2_remove(installer.config.workingCopyPath));
  DosSleep(kPauseMs);
  return 1;
}
