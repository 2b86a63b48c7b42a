// The current drive and directory: DosQueryCurrentDisk, DosQueryCurrentDir,
// DosSetCurrentDir and DosSetDefaultDisk.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/cp/internal.h"
#include "platform/cp/system.h"

namespace os2 {
namespace {

// These calls give each drive its own current directory, although the host process has only one
// working directory. That working directory stands for the current drive, while the directories of
// other drives are kept as text through detail::SetTrackedDir and detail::TrackedDir. Setting a
// directory on another drive just records it; making that drive current moves the host there,
// saves the directory being left and clears the record of the drive entered. Drive numbers 1 to 26
// stand for A to Z, and results go out through the caller's pointers.
bool ValidDriveNumber(ULONG n) { return n >= 1 && n <= 26; }
char LetterOf(ULONG n) { return static_cast<char>('A' + n - 1); }

}  // namespace
}  // namespace os2

using namespace os2;

extern "C" {

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
  if (pdisknum == nullptr || plogical == nullptr) return ERROR_INVALID_PARAMETER;
  ULONG drive = 0, map = 0;
  std::string dir;
  if (APIRET rc = CurrentDriveDirAndMap(drive, dir, map); rc != NO_ERROR) return rc;
  *pdisknum = drive;
  *plogical = map;
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
  if (pcbBuf == nullptr) return ERROR_INVALID_PARAMETER;
  ULONG current = 0;
  std::string dir;
  APIRET rc = CurrentDriveAndDir(current, dir);
  if (disknum == 0) {
    if (rc != NO_ERROR) return rc;
  } else {
    if (!ValidDriveNumber(disknum)) return ERROR_INVALID_DRIVE;
    std::string folder;
    if (APIRET drc = DriveFolder(LetterOf(disknum), folder); drc != NO_ERROR) return drc;
    // The host's working directory answers only for the current drive, so another drive's answer
    // comes from its record.
    if (rc != NO_ERROR || disknum != current) dir = detail::TrackedDir(LetterOf(disknum));
  }
  // "X:\" and the directory make a path, and a path has at most 259
  // characters; a deeper host folder has no OS/2 name.
  if (dir.size() + 3 > CCHMAXPATH - 1) return ERROR_FILENAME_EXCED_RANGE;
  ULONG needed = static_cast<ULONG>(dir.size() + 1);
  if (*pcbBuf < needed) {
    *pcbBuf = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  // Checked after the size, so a null buffer with a count of 0 still learns the size needed. At a
  // root dir is empty and that size is 1, for the ending zero.
  if (pBuf == nullptr) return ERROR_INVALID_PARAMETER;
  std::memcpy(pBuf, dir.c_str(), needed);
  *pcbBuf = needed;
  return NO_ERROR;
}

APIRET DosSetCurrentDir(PCSZ pszDir) {
  if (pszDir == nullptr) return ERROR_INVALID_PARAMETER;
  ResolvedPath path;
  APIRET rc = ResolvePath(pszDir, Lookup::Existing, path);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_PATH_NOT_FOUND;
  if (rc != NO_ERROR) return rc;
  struct stat st;
  if (stat(path.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  char letter = path.full[0];
  ULONG current = 0;
  std::string dir;
  if (CurrentDriveAndDir(current, dir) == NO_ERROR && LetterOf(current) != letter) {
    // Another drive's directory: remembered until that drive is made current.
    detail::SetTrackedDir(letter, path.full.size() > 3 ? path.full.substr(3) : std::string());
    return NO_ERROR;
  }
  if (chdir(path.host.c_str()) != 0) return ApiretFromErrno(errno);
  return NO_ERROR;
}

APIRET DosSetDefaultDisk(ULONG disknum) {
  if (!ValidDriveNumber(disknum)) return ERROR_INVALID_DRIVE;
  char letter = LetterOf(disknum);
  std::string folder;
  if (APIRET rc = DriveFolder(letter, folder); rc != NO_ERROR) return rc;
  ULONG current = 0;
  std::string dir;
  bool known = CurrentDriveAndDir(current, dir) == NO_ERROR;
  if (known && current == disknum) return NO_ERROR;
  std::string target = folder;
  std::string tracked = detail::TrackedDir(letter);
  // The recorded directory may have been removed or replaced since, so it is used only if it still
  // resolves to a directory; otherwise the drive's own folder is entered.
  if (!tracked.empty()) {
    ResolvedPath path;
    std::string full = std::string(1, letter) + ":\\" + tracked;
    struct stat st;
    if (ResolvePath(full, Lookup::Existing, path) == NO_ERROR &&
        stat(path.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      target = path.host;
    }
  }
  // The records change only after this succeeds, so a failed switch leaves both drives as they
  // were.
  if (chdir(target.c_str()) != 0) return ApiretFromErrno(errno);
  if (known) detail::SetTrackedDir(LetterOf(current), dir);
  detail::SetTrackedDir(letter, std::string());
  return NO_ERROR;
}

}  // extern "C"
