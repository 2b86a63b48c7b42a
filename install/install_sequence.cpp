// The body of the Install command: the pack table in its fixed order, gated
// by the dialog's check boxes, then the desktop objects and CONFIG.SYS.
#include "install/install_sequence.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "app/dialog_ids.h"
#include "app/installer_state.h"
#include "install/config_sys.h"
#include "install/desktop_objects.h"
#include "install/extract_pack.h"
#include "report/report.h"

namespace {

// One row of the pack table. The directories are fields of the installer's
// record, read when the row runs.
struct PackRow {
  ULONG resourceId;
  char *dir;                 // packDir, and unpackDir unless unpackDir is set
  const char *subDirSuffix;  // dir := sampleDir + suffix in sampleSubDir first
  bool ensureDir;            // EnsureDirectory on dir before the row
  const char *packFileName;
  char *unpackDir;         // null: the same as dir
  const char *memberName;  // null: the whole pack
  const char *logLabel;
  const char *statusText;
  ULONG gate;  // check box that admits the row; 0: always
};

const PackRow kPackTable[] = {
    {RES_PACK_EXECUTE, installer.installDir, nullptr, false, "execute.pk@", installer.helpDir,
     "vorbex.hlp", "Help in EXEPACK", "Unpacking help file", 0},
    {RES_PACK_EXECUTE, installer.installDir, nullptr, false, "execute.pk@", nullptr, nullptr,
     "EXEPACK", "Unpacking executables", 0},
    {RES_PACK_DOC, installer.installDir, nullptr, false, "doc.pk@", nullptr, nullptr,
     "DOCUMENTPACK", "Unpacking Documentation", ID_DOCS_CHECK},
    {RES_PACK_NELKA1, installer.sampleDir, nullptr, true, "nelka1.pk@", nullptr, nullptr,
     "NELKAPACK", "Unpacking NELKA main files", ID_SAMPLE_CHECK},
    {RES_PACK_NELKA2, installer.sampleSubDir, "\\csource", true, "nelka2.pk@", nullptr, nullptr,
     "NELKAPACK2", "Unpacking NELKA csource files", ID_SAMPLE_CHECK},
    {RES_PACK_NELKA3, installer.sampleSubDir, "\\dialogs", true, "nelka3.pk@", nullptr, nullptr,
     "NELKAPACK3", "Unpacking NELKA dialog files", ID_SAMPLE_CHECK},
};

ULONG QueryCheck(HWND dialog, ULONG id) {
  return LONGFROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0 ? 1 : 0;
}

// The longest path an install forms under each directory, as the directory
// and the rest of the path: the pack files, the members the packs hold (the
// help file in the chosen help directory too), the sample subdirectories
// with theirs. A directory is refused before any step
// when such a path would not fit 259 characters: an install that stopped
// half-way would leave the product in place without its settings.
struct PathTail {
  const char *dir;  // installer.installDir, helpDir or sampleDir
  const char *tail;
  ULONG gate;  // check box that admits the steps forming it; 0: always
};

const PathTail kLongestPaths[] = {
    {installer.installDir, "\\BRENTIVA.EXE", 0},
    {installer.installDir, "\\USERGUIDE.DOC", ID_DOCS_CHECK},
    {installer.helpDir, "\\VORBEX.HLP", 0},
    {installer.sampleDir, "\\README.NELKA", ID_SAMPLE_CHECK},
    {installer.sampleDir, "\\csource\\nelka2.pk@", ID_SAMPLE_CHECK},
};

// The directories checked, with the name the refusal gives them.
struct CheckedDir {
  const char *dir;
  const char *label;
};

const CheckedDir kCheckedDirs[] = {
    {installer.installDir, "install"},
    {installer.helpDir, "help"},
    {installer.sampleDir, "NELKA"},
};

// The length of the longest tail that the admitted steps add to dir.
size_t LongestTail(HWND dialog, const char *dir) {
  size_t longest = 0;
  for (const PathTail &p : kLongestPaths) {
    if (p.dir != dir || (p.gate != 0 && !QueryCheck(dialog, p.gate))) continue;
    if (strlen(p.tail) > longest) longest = strlen(p.tail);
  }
  return longest;
}

// Refuses dir when the longest path formed under it would not fit; 1 when
// it fits.
int DirectoryFits(HWND dialog, const char *dir, const char *label) {
  size_t tail = LongestTail(dialog, dir);
  if (tail == 0 || strlen(dir) + tail <= kDirSize - 1) return 1;
  LogWrite("Error - %s path %s is too long\n", label, dir);
  snprintf(installer.text, sizeof installer.text,
           "The %s path is too long: the files installed into it would not fit 259 "
           "characters. Choose a path of at most %d characters.",
           label, (int)(kDirSize - 1 - tail));
  WinMessageBox(HWND_DESKTOP, dialog, installer.text, dir, 0, MB_OK | MB_ERROR);
  return 0;
}

int RunPackRow(HWND dialog, const PackRow &row) {
  if (row.subDirSuffix) {
    int n =
        snprintf(installer.sampleSubDir, kDirSize, "%s%s", installer.sampleDir, row.subDirSuffix);
    // DirectoriesFit has refused a sample directory too long for this; should
    // one reach here, the row fails (after the box if the check gives one),
    // never succeeds without unpacking.
    if (n < 0 || n >= kDirSize) {
      IgnoreResult(DirectoryFits(dialog, installer.sampleDir, "NELKA"));
      return 0;
    }
  }
  if (row.ensureDir && !EnsureDirectory(dialog, row.dir)) return 0;
  return ExtractPack(dialog, row.resourceId, row.dir, row.packFileName,
                     row.unpackDir ? row.unpackDir : row.dir, row.memberName, row.logLabel,
                     row.statusText);
}

// True when path, stripped of its trailing backslashes, names the root of
// a drive that exists: "" (the current drive's root) or "X:".
bool DriveRootExists(const char *stripped) {
  ULONG current = 0;
  ULONG map = 0;
  if (DosQueryCurrentDisk(&current, &map) != 0) return false;
  if (stripped[0] == '\0') return true;
  if (stripped[1] != ':' || stripped[2] != '\0' || !isalpha((unsigned char)stripped[0]))
    return false;
  int letter = toupper((unsigned char)stripped[0]) - 'A';
  return (map >> letter) & 1u;
}

}  // namespace

int DirectoriesFit(HWND dialog) {
  for (const CheckedDir &d : kCheckedDirs) {
    if (!DirectoryFits(dialog, d.dir, d.label)) return 0;
  }
  return 1;
}

int RunInstall(HWND dialog) {
  WinSetDlgItemText(dialog, ID_DOCS_DIR, installer.installDir);

  for (const PackRow &row : kPackTable) {
    if (row.gate != 0 && !QueryCheck(dialog, row.gate)) continue;
    if (!RunPackRow(dialog, row)) return 0;
  }

  if (QueryCheck(dialog, ID_DESKTOP_FOLDER) && !CreateDesktopObjects(dialog)) return 0;

  // CONFIG.SYS never decides the outcome: its failures report themselves.
  if (PrepareConfigSys(dialog)) {
    AddToPathStatement("set path=", installer.installDir);
    CommitConfigSys(dialog, QueryCheck(dialog, ID_UPDATE_CONFIG));
  }
  return 1;
}

int EnsureDirectory(HWND dialog, const char *path) {
  // A directory typed with a trailing backslash is that directory, and a
  // drive root ("D:\", or "\" for the current drive) exists whenever its
  // drive does: the search alone finds neither.
  char probe[kDirSize];
  CopyText(probe, sizeof probe, path);
  size_t length = strlen(probe);
  const size_t typed = length;
  while (length > 0 && probe[length - 1] == '\\') probe[--length] = '\0';
  if (length < typed && DriveRootExists(probe)) return 1;
  HDIR dir = HDIR_SYSTEM;
  FILEFINDBUF3 found;
  ULONG count = 1;
  // Anything of that name counts as present, whatever its kind.
  if (length > 0 && DosFindFirst(probe, &dir, FILE_DIRECTORY | FILE_ARCHIVED, &found, sizeof found,
                                 &count, FIL_STANDARD) == 0)
    return 1;
  APIRET rc = DosCreateDir(path, nullptr);
  if (rc == 0) return 1;
  ReportError(dialog, path, rc);
  return 0;
}
