#include "app/installer_state.h"

#include <string.h>

InstallerState installer;
const HINI kProfile = HINI_USERPROFILE;

void CopyText(char *dst, size_t cb, const char *src) {
  if (cb == 0) return;
  size_t n = strnlen(src, cb - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

char *JoinPath(const char *dir, const char *name) {
  // A name that starts with "\" or "X:\" brings its own separator: drop the
  // part up to the last backslash among its first four characters.
  size_t scan = strnlen(name, 4);
  for (size_t i = scan; i-- > 0;) {
    if (name[i] == '\\') {
      name += i + 1;
      break;
    }
  }
  size_t dirLen = strlen(dir);
  bool needSep = dirLen == 0 || dir[dirLen - 1] != '\\';
  size_t total = dirLen + (needSep ? 1 : 0) + strlen(name);
  if (total > kDirSize - 1) {
    installer.joinBuffer[0] = '\0';
    return nullptr;
  }
  char *out = installer.joinBuffer;
  memcpy(out, dir, dirLen);
  size_t at = dirLen;
  if (needSep) out[at++] = '\\';
  strcpy(out + at, name);
  return out;
}

int FileExists(const char *path) {
  HDIR dir = HDIR_SYSTEM;
  FILEFINDBUF3 found;
  ULONG count = 1;
  static_assert(sizeof(FILEFINDBUF3) == 286, "the search buffer is 286 bytes");
  return DosFindFirst(path, &dir, FILE_ARCHIVED, &found, sizeof found, &count, FIL_STANDARD) == 0;
}
