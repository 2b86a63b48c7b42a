#include "install/extract_pack.h"

#include <stdio.h>
#include <string.h>

#include "app/dialog_ids.h"
#include "app/installer_state.h"
#include "report/report.h"

enum {
  kCaptionSize = 260,
  kQuotedSize = kDirSize + 2,  // a path of at most 259 characters in quotes
};

// The pack file's path quoted for a command line into out; 0 when the path
// cannot be formed or quoted.
static int QuotedPackPath(const char *packDir, const char *packFileName, char *out, size_t cb) {
  const char *path = JoinPath(packDir, packFileName);
  if (!path) return 0;
  return os2_quote_path(path, out, cb) >= 0;
}

// Forms the unpack command line in installer.text, every path and the member
// name quoted when it holds a blank, so that a blank never splits an
// argument. 0 when a piece cannot be quoted or the line does not fit.
static int FormUnpackCommand(const char *packDir, const char *packFileName, const char *unpackDir,
                             const char *memberName) {
  char packPath[kQuotedSize];
  char target[kQuotedSize];
  char member[kQuotedSize];
  if (!QuotedPackPath(packDir, packFileName, packPath, sizeof packPath)) return 0;
  if (os2_quote_path(unpackDir, target, sizeof target) < 0) return 0;
  int n;
  if (memberName) {
    if (os2_quote_path(memberName, member, sizeof member) < 0) return 0;
    n = snprintf(installer.text, sizeof installer.text, "unpack %s %s /n:%s", packPath, target,
                 member);
  } else {
    n = snprintf(installer.text, sizeof installer.text, "unpack %s %s", packPath, target);
  }
  return n >= 0 && (size_t)n < sizeof installer.text;
}

// The step's failure, after its log line: an error box captioned with the
// action and the pack's label, and the resource (when taken) given back.
static int PackFailed(HWND dialog, const char *action, const char *logLabel, ULONG rc,
                      PVOID bytes) {
  char caption[kCaptionSize];
  snprintf(caption, sizeof caption, "@%s %s", action, logLabel);
  ReportError(dialog, caption, rc);
  if (bytes) DosFreeResource(bytes);
  return 0;
}

int ExtractPack(HWND dialog, ULONG resourceId, const char *packDir, const char *packFileName,
                const char *unpackDir, const char *memberName, const char *logLabel,
                const char *statusText) {
  ULONG size = 0;
  PVOID bytes = NULL;

  APIRET rc = DosQueryResourceSize(0, RT_PAYLOAD, resourceId, &size);
  if (rc == NO_ERROR) rc = DosGetResource(0, RT_PAYLOAD, resourceId, &bytes);
  if (rc != NO_ERROR) {
    LogWrite("Error - getting %s rc = %d\n", logLabel, (int)rc);
    return PackFailed(dialog, "Get", logLabel, rc, NULL);
  }

  // The outcome of the step completes this line.
  LogWrite("%s", logLabel);

  // A path that does not fit counts as a file that cannot be created; so does
  // a failed open, also for a pack of no bytes. A write that falls short, also
  // one that shows only when the stream is flushed at its close (a full disk),
  // is the same failure: fewer bytes reached the file than the resource holds.
  // The part written is removed, so that no cut pack is left looking like one.
  const char *packPath = JoinPath(packDir, packFileName);
  FILE *pack = packPath ? os2_fopen(packPath, "w+b") : NULL;
  int written = 0;
  if (pack) {
    written = fwrite(bytes, 1, size, pack) == size;
    if (fclose(pack) != 0) written = 0;
    if (!written) {
      packPath = JoinPath(packDir, packFileName);
      if (packPath) IgnoreResult(os2_remove(packPath));  // the failure is reported either way
    }
  }
  if (!written) {
    LogWrite("->Error - incorrect output count\n");
    return PackFailed(dialog, "Create", logLabel, ERROR_WRITE_FAULT, bytes);
  }

  LogWrite("-->>");
  ShowStatus(dialog, statusText);

  int result;
  if (FormUnpackCommand(packDir, packFileName, unpackDir, memberName)) {
    result = os2_system(installer.text);
  } else {
    // Nothing runs: a line that had to be cut or left unquoted would hand
    // UNPACK other arguments than the ones meant.
    result = ERROR_FILENAME_EXCED_RANGE;
  }
  if (result != 0) {
    LogWrite("Error - rc = %d\n", result);
    return PackFailed(dialog, "unpack", logLabel, (ULONG)result, bytes);
  }
  LogWrite("unpack %s done\n", logLabel);

  // The delete's result is not examined: a pack file left behind does no harm.
  char quoted[kQuotedSize];
  if (QuotedPackPath(packDir, packFileName, quoted, sizeof quoted)) {
    snprintf(installer.text, sizeof installer.text, "del %s", quoted);
    IgnoreResult(os2_system(installer.text));
  }

  DosFreeResource(bytes);
  return 1;
}
