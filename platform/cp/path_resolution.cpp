// OS/2 path resolution: drive letters, the current directory, components
// matched ignoring case, the system's length and name limits, wildcards.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/host_path.h"
#include "common/unique_fd.h"
#include "platform/cp/internal.h"
#include "platform/cp/system.h"

namespace os2 {
namespace {

constexpr size_t kMaxPath = CCHMAXPATH - 1;           // 259 characters
constexpr size_t kMaxComponent = CCHMAXPATHCOMP - 1;  // 255 characters

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

namespace detail {

APIRET FindInFolder(const std::string& folder, std::string_view name, std::string& stored,
                    bool* isDirectory) {
  if (isDirectory) *isDirectory = false;
  struct stat st;
  std::string exact = host_path::Join(folder, name);
  if (lstat(exact.c_str(), &st) == 0) {
    stored.assign(name);
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return NO_ERROR;
  }
  if (errno != ENOENT) return ApiretFromErrno(errno);
  UniqueDir dir(opendir(folder.c_str()));
  if (!dir) return ApiretFromErrno(errno, os2_errno::Context::kListing);
  while (dirent* e = readdir(dir.get())) {
    if (ascii::EqualIgnoreCase(e->d_name, name)) {
      stored = e->d_name;
      return NO_ERROR;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

bool ResolveForCrt(const char* path, Lookup lookup, ResolvedPath& out) {
  APIRET rc = ResolvePath(path, lookup, out);
  if (rc != NO_ERROR) {
    errno = ErrnoFromApiret(rc);
    return false;
  }
  return true;
}

}  // namespace detail

bool ValidComponent(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::strchr("<>:\"/\\|", c) != nullptr) return false;
  }
  return true;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  auto glob = [](std::string_view p, std::string_view n) {
    size_t pi = 0, ni = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
      if (pi < p.size() && p[pi] == '*') {
        starP = pi++;
        starN = ni;
      } else if (pi < p.size() && (p[pi] == '?' || ascii::Upper(p[pi]) == ascii::Upper(n[ni]))) {
        ++pi;
        ++ni;
      } else if (starP != std::string_view::npos) {
        pi = starP + 1;
        ni = ++starN;
      } else {
        return false;
      }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
  };
  if (glob(pattern, name)) return true;
  // "NAME.*" also stands for NAME with no extension ("*.*" for every name).
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return glob(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

APIRET ResolvePath(std::string_view os2Path, Lookup lookup, ResolvedPath& out) {
  out = ResolvedPath{};
  if (APIRET rc = EnsureSystem(); rc != NO_ERROR) return rc;
  if (os2Path.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
  if (os2Path.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;
  if (os2Path.empty()) return ERROR_PATH_NOT_FOUND;

  char letter = 0;
  std::string_view rest = os2Path;
  // The current drive and directory, only needed for a path without a
  // drive or a relative one.
  ULONG curDrive = 0;
  std::string curDir;
  APIRET curRc = ERROR_INVALID_DRIVE;
  bool hasDrive = os2Path.size() >= 2 && os2Path[1] == ':' && ascii::IsLetter(os2Path[0]);
  bool relative = os2Path.size() <= (hasDrive ? 2u : 0u) || !IsSeparator(os2Path[hasDrive ? 2 : 0]);
  if (!hasDrive || relative) curRc = CurrentDriveAndDir(curDrive, curDir);
  if (hasDrive) {
    letter = ascii::Upper(rest[0]);
    rest.remove_prefix(2);
  } else {
    if (curRc != NO_ERROR) return curRc;
    letter = static_cast<char>('A' + curDrive - 1);
  }
  if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    return ERROR_PATH_NOT_FOUND;  // network names are not supported
  }

  std::string driveFolder;
  if (APIRET rc = DriveFolder(letter, driveFolder); rc != NO_ERROR) return rc;

  // The base: the drive's current directory for a relative path.
  std::vector<std::string> base;
  if (rest.empty() || !IsSeparator(rest[0])) {
    std::string baseDir;
    if (curRc == NO_ERROR && static_cast<char>('A' + curDrive - 1) == letter) {
      baseDir = curDir;
    } else {
      baseDir = detail::TrackedDir(letter);
    }
    size_t p = 0;
    while (p < baseDir.size()) {
      size_t q = baseDir.find('\\', p);
      if (q == std::string::npos) q = baseDir.size();
      if (q > p) base.emplace_back(baseDir.substr(p, q - p));
      p = q + 1;
    }
  }

  // Lexical walk over the given components: "." stays, ".." goes up but
  // never above the root. The base takes the same walk: a host folder whose
  // name holds a backslash gives the parts "." or ".." too, and they must
  // not lead off the drive either.
  std::vector<std::string> comps;
  for (std::string& c : base) {
    if (c == ".") continue;
    if (c == "..") {
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    comps.push_back(std::move(c));
  }
  size_t p = 0;
  while (p < rest.size()) {
    size_t q = p;
    while (q < rest.size() && !IsSeparator(rest[q])) ++q;
    std::string_view c = rest.substr(p, q - p);
    p = q + 1;
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    if (c.size() > kMaxComponent) return ERROR_FILENAME_EXCED_RANGE;
    if (!ValidComponent(c) || c.find_first_of("*?") != std::string_view::npos) {
      return ERROR_INVALID_NAME;
    }
    comps.emplace_back(c);
  }

  std::string host = driveFolder;
  std::string full = std::string(1, letter) + ":\\";
  out.exists = true;
  for (size_t i = 0; i < comps.size(); ++i) {
    bool last = i + 1 == comps.size();
    std::string stored;
    bool isDirectory = false;
    APIRET rc = detail::FindInFolder(host, comps[i], stored, &isDirectory);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) {
      if (!last) return ERROR_PATH_NOT_FOUND;
      if (lookup == Lookup::Existing) return ERROR_FILE_NOT_FOUND;
      stored = comps[i];
      out.exists = false;
    } else if (rc != NO_ERROR) {
      return rc;
    }
    host = host_path::Join(host, stored);
    if (!last && !isDirectory && !host_path::IsDirectory(host)) return ERROR_PATH_NOT_FOUND;
    if (i > 0) full += '\\';
    full += stored;
    if (last) out.name = stored;
  }
  if (full.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
  out.host = std::move(host);
  out.full = std::move(full);
  return NO_ERROR;
}

APIRET ResolvePattern(std::string_view os2Spec, ResolvedPath& dir, std::string& pattern) {
  dir = ResolvedPath{};
  pattern.clear();
  if (APIRET rc = EnsureSystem(); rc != NO_ERROR) return rc;
  if (os2Spec.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
  size_t cut = os2Spec.find_last_of("\\/");
  std::string_view dirPart, pat;
  if (cut != std::string_view::npos) {
    dirPart = os2Spec.substr(0, cut + 1);
    pat = os2Spec.substr(cut + 1);
  } else if (os2Spec.size() >= 2 && os2Spec[1] == ':' && ascii::IsLetter(os2Spec[0])) {
    dirPart = os2Spec.substr(0, 2);
    pat = os2Spec.substr(2);
  } else {
    pat = os2Spec;
  }
  if (pat.empty()) return ERROR_FILE_NOT_FOUND;
  if (pat.size() > kMaxComponent) return ERROR_FILENAME_EXCED_RANGE;
  if (!ValidComponent(pat) || pat.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;
  std::string dirText(dirPart.empty() ? std::string_view(".") : dirPart);
  APIRET rc = ResolvePath(dirText, Lookup::Existing, dir);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_PATH_NOT_FOUND;
  if (rc != NO_ERROR) return rc;
  if (!host_path::IsDirectory(dir.host)) return ERROR_PATH_NOT_FOUND;
  pattern.assign(pat);
  return NO_ERROR;
}

}  // namespace os2
