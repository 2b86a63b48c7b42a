// OS/2 path resolution: drive letters, the current directory, components
// matched ignoring case through the code page's case map, the system's
// length and name limits (in the code page's bytes), wildcards. OS/2 names
// are code-page text; the host folders hold their UTF-8 forms.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/codepage.h"
#include "common/host_path.h"
#include "common/unique_fd.h"
#include "platform/cp/internal.h"
#include "platform/cp/system.h"

namespace os2 {
namespace {

// Maps an OS/2 path to the host file it names, and a search specification to a host folder plus a
// pattern. ResolvePath picks the drive, starts from that drive's current directory when the path
// is relative, settles "." and ".." on the text alone, then goes down the host folders through
// FindInFolder, building the host path and the OS/2 spelling side by side. ResolvePattern splits
// off the last component and sends the rest through ResolvePath, and ResolveForCrt wraps the same
// call for errno users.
constexpr size_t kMaxPath = CCHMAXPATH - 1;           // 259 characters
constexpr size_t kMaxComponent = CCHMAXPATHCOMP - 1;  // 255 characters

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

namespace detail {

APIRET FindInFolder(const std::string& folder, std::string_view name, std::string& stored,
                    bool* isDirectory, std::string* os2Stored) {
  if (isDirectory) *isDirectory = false;
  struct stat st;
  const std::string hostName = codepage::ToUtf8(name);
  std::string exact = host_path::Join(folder, hostName);
  if (lstat(exact.c_str(), &st) == 0) {
    stored = hostName;
    if (os2Stored) os2Stored->assign(name);
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return NO_ERROR;
  }
  if (errno != ENOENT) return ApiretFromErrno(errno);
  UniqueDir dir(opendir(folder.c_str()));
  if (!dir) return ApiretFromErrno(errno, os2_errno::Context::kListing);
  std::string os2Name;
  while (dirent* e = readdir(dir.get())) {
    // A host name that is not a name in the code page is no OS/2 name.
    if (!codepage::FromUtf8(e->d_name, os2Name)) continue;
    if (codepage::EqualIgnoreCase(os2Name, name)) {
      stored = e->d_name;
      if (os2Stored) *os2Stored = std::move(os2Name);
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

// Lets '*' and '?' through because ResolvePattern checks patterns with it; ResolvePath refuses
// them separately.
bool ValidComponent(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Without the cast, bytes from 0x80 up could be negative and be refused. This test also keeps
    // a NUL away from strchr, which would find it as the terminator.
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
      } else if (pi < p.size() && (p[pi] == '?' || codepage::Upper(static_cast<unsigned char>(p[pi])) ==
                                              codepage::Upper(static_cast<unsigned char>(n[ni])))) {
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

namespace {

// The drive and the rest of a path, and the current drive and directory
// when the path needs them (no drive, or a relative one).
struct PathStart {
  char letter = 0;
  std::string_view rest;
  ULONG curDrive = 0;
  std::string curDir;
  APIRET curRc = ERROR_INVALID_DRIVE;
};

APIRET SplitDrive(std::string_view os2Path, PathStart& start) {
  const bool hasDrive = os2Path.size() >= 2 && os2Path[1] == ':' && ascii::IsLetter(os2Path[0]);
  const bool relative =
      os2Path.size() <= (hasDrive ? 2u : 0u) || !IsSeparator(os2Path[hasDrive ? 2 : 0]);
  start.rest = os2Path;
  if (!hasDrive || relative) start.curRc = CurrentDriveAndDir(start.curDrive, start.curDir);
  if (hasDrive) {
    start.letter = ascii::Upper(os2Path[0]);
    start.rest.remove_prefix(2);
  } else {
    if (start.curRc != NO_ERROR) return start.curRc;
    start.letter = static_cast<char>('A' + start.curDrive - 1);
  }
  if (start.rest.size() >= 2 && IsSeparator(start.rest[0]) && IsSeparator(start.rest[1])) {
    return ERROR_PATH_NOT_FOUND;  // network names are not supported
  }
  return NO_ERROR;
}

// Steps into one component of a lexical walk: "." stays, ".." goes up but
// never above the root.
void Step(std::vector<std::string>& comps, std::string_view c) {
  if (c.empty() || c == ".") return;
  if (c == "..") {
    if (!comps.empty()) comps.pop_back();
    return;
  }
  comps.emplace_back(c);
}

// The components of the path, from the drive's root: the drive's current
// directory first for a relative path, then the given ones. The base takes
// the same walk: a host folder whose name holds a backslash gives the parts
// "." or ".." too, and they must not lead off the drive either.
APIRET Components(const PathStart& start, std::vector<std::string>& comps) {
  std::string_view rest = start.rest;
  if (rest.empty() || !IsSeparator(rest[0])) {
    const bool current = start.curRc == NO_ERROR &&
                         static_cast<char>('A' + start.curDrive - 1) == start.letter;
    const std::string baseDir = current ? start.curDir : detail::TrackedDir(start.letter);
    size_t p = 0;
    while (p < baseDir.size()) {
      size_t q = baseDir.find('\\', p);
      if (q == std::string::npos) q = baseDir.size();
      Step(comps, std::string_view(baseDir).substr(p, q - p));
      p = q + 1;
    }
  }
  size_t p = 0;
  while (p < rest.size()) {
    size_t q = p;
    while (q < rest.size() && !IsSeparator(rest[q])) ++q;
    std::string_view c = rest.substr(p, q - p);
    p = q + 1;
    if (c != "." && c != ".." && !c.empty()) {
      if (c.size() > kMaxComponent) return ERROR_FILENAME_EXCED_RANGE;
      if (!ValidComponent(c) || c.find_first_of("*?") != std::string_view::npos) {
        return ERROR_INVALID_NAME;
      }
    }
    Step(comps, c);
  }
  return NO_ERROR;
}

// Finds each component in its host folder, from the drive's folder down.
APIRET FindComponents(std::string host, char letter, const std::vector<std::string>& comps,
                      Lookup lookup, ResolvedPath& out) {
  std::string full = std::string(1, letter) + ":\\";
  out.exists = true;
  for (size_t i = 0; i < comps.size(); ++i) {
    const bool last = i + 1 == comps.size();
    std::string stored, os2Stored;
    bool isDirectory = false;
    APIRET rc = detail::FindInFolder(host, comps[i], stored, &isDirectory, &os2Stored);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) {
      if (!last) return ERROR_PATH_NOT_FOUND;
      if (lookup == Lookup::Existing) return ERROR_FILE_NOT_FOUND;
      stored = codepage::ToUtf8(comps[i]);
      os2Stored = comps[i];
      out.exists = false;
    } else if (rc != NO_ERROR) {
      return rc;
    }
    host = host_path::Join(host, stored);
    if (!last && !isDirectory && !host_path::IsDirectory(host)) return ERROR_PATH_NOT_FOUND;
    if (i > 0) full += '\\';
    full += os2Stored;
    if (last) out.name = std::move(os2Stored);
  }
  if (full.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
  out.host = std::move(host);
  out.full = std::move(full);
  return NO_ERROR;
}

}  // namespace

APIRET ResolvePath(std::string_view os2Path, Lookup lookup, ResolvedPath& out) {
  out = ResolvedPath{};
  if (APIRET rc = EnsureSystem(); rc != NO_ERROR) return rc;
  if (os2Path.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
  if (os2Path.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;
  if (os2Path.empty()) return ERROR_PATH_NOT_FOUND;
  PathStart start;
  if (APIRET rc = SplitDrive(os2Path, start); rc != NO_ERROR) return rc;
  std::string driveFolder;
  if (APIRET rc = DriveFolder(start.letter, driveFolder); rc != NO_ERROR) return rc;
  std::vector<std::string> comps;
  if (APIRET rc = Components(start, comps); rc != NO_ERROR) return rc;
  return FindComponents(std::move(driveFolder), start.letter, comps, lookup, out);
}

APIRET ResolvePattern(std::string_view os2Spec, ResolvedPath& dir, std::string& pattern) {
  dir = ResolvedPath{};
  pattern.clear();
  if (APIRET rc = EnsureSystem(); rc != NO_ERROR) return rc;
  if (os2Spec.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
  size_t cut = os2Spec.find_last_of("\\/");
  std::string_view dirPart, pat;
  if (cut != std::string_view::npos) {
    // The separator stays with the folder, so "\*.*" searches the root and not the current
    // directory.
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
  // ResolvePath refuses an empty path, so a bare pattern such as "*.C" uses "." for the current
  // directory.
  std::string dirText(dirPart.empty() ? std::string_view(".") : dirPart);
  APIRET rc = ResolvePath(dirText, Lookup::Existing, dir);
  // The missing item is the folder to search, not a file, so the code changes to say so.
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_PATH_NOT_FOUND;
  if (rc != NO_ERROR) return rc;
  if (!host_path::IsDirectory(dir.host)) return ERROR_PATH_NOT_FOUND;
  pattern.assign(pat);
  return NO_ERROR;
}

}  // namespace os2
