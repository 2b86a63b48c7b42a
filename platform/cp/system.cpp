// The emulated system: the system root with its drive links and seeded boot
// drive, the CONFIG.SYS environment import, OS/2 path resolution, the
// current drive and directory, and the one errno table.
#include "platform/cp/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/cp/internal.h"

namespace os2 {
namespace {

constexpr size_t kMaxPath = CCHMAXPATH - 1;         // 259 characters
constexpr size_t kMaxComponent = CCHMAXPATHCOMP - 1;  // 255 characters

// State shared by the whole process, guarded by mutex. The lock is not recursive: functions ending
// in Unlocked expect the caller to hold it, while the public ones take it themselves and must not
// be called with it held. A bootLetter of 0 means not yet chosen. ensured is set once the folders
// and links are in place.
struct SystemState {
  std::mutex mutex;
  bool rootKnown = false;
  std::string root;
  char bootLetter = 0;
  bool ensured = false;
  bool imported = false;
  std::array<std::string, 26> trackedDirs;  // per drive, when not current
};

// Not deleted, so code that runs during static destruction still finds a live mutex and strings.
SystemState& State() {
  static SystemState* state = new SystemState;  // lives until the process ends
  return *state;
}

// ASCII letters only, independent of the locale. Other bytes, such as those of UTF-8 names,
// compare exactly.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Empty when the host cannot name the current directory, for example after it was removed. Callers
// test for that.
std::string CurrentHostDir() {
  std::string buf(PATH_MAX, '\0');
  if (getcwd(buf.data(), buf.size()) == nullptr) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// Picks the root from OS2_ROOT, then an absolute XDG_DATA_HOME, then the home directory.
// EnsureUnlocked and RootDir keep the result, so changing these variables later has no effect
// until a reset.
std::string ComputeRoot() {
  std::string root;
  if (const char* r = getenv("OS2_ROOT"); r != nullptr && *r != '\0') {
    root = r;
  } else if (const char* x = getenv("XDG_DATA_HOME"); x != nullptr && x[0] == '/') {
    root = std::string(x) + "/os2";
  } else {
    const char* home = getenv("HOME");
    if (home == nullptr || *home == '\0') {
      if (const passwd* pw = getpwuid(getuid()); pw != nullptr) home = pw->pw_dir;
    }
    root = std::string(home != nullptr ? home : "/tmp") + "/.local/share/os2";
  }
  // A relative OS2_ROOT is fixed to the directory current at this moment; otherwise a later change
  // of directory would move the whole system.
  if (root[0] != '/') {
    std::string cwd = CurrentHostDir();
    if (!cwd.empty()) root = detail::HostJoin(cwd, root);
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir that accepts an existing directory.
APIRET MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return NO_ERROR;
  int err = errno;
  // A plain file of that name still fails, with ERROR_FILE_EXISTS. IsDirectory follows links, so a
  // link to a directory is accepted.
  if (err == EEXIST && IsDirectory(path)) return NO_ERROR;
  return ApiretFromErrno(err);
}

// Creates missing parents first by calling itself on the part before the last slash: for /a/b/c
// with only /a present it makes /a/b, then /a/b/c. The test slash > 0 ends the recursion below the
// host's root.
APIRET MakeDirs(const std::string& path) {
  if (IsDirectory(path)) return NO_ERROR;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (APIRET rc = MakeDirs(path.substr(0, slash)); rc != NO_ERROR) return rc;
  }
  return MakeDir(path);
}

// Drive C is the entry root/drives/c:, in lower case whatever the case of letter. Needs
// State().root to be computed already.
std::string DriveLinkPath(char letter) {
  return State().root + "/drives/" + Lower(letter) + ":";
}

// The folder is returned with all links resolved. CurrentDriveAndDir depends on that, since it
// compares the result as text with what getcwd gives. A missing link, a dangling one and one that
// leads to a non-directory all count as no such drive.
APIRET DriveFolderUnlocked(char letter, std::string& hostFolder) {
  hostFolder.clear();
  if (!IsLetter(letter)) return ERROR_INVALID_DRIVE;
  std::string link = DriveLinkPath(letter);
  struct stat st;
  if (lstat(link.c_str(), &st) != 0) return ERROR_INVALID_DRIVE;
  std::unique_ptr<char, decltype(&free)> real(realpath(link.c_str(), nullptr), &free);
  if (!real) return ERROR_INVALID_DRIVE;
  if (!IsDirectory(real.get())) return ERROR_INVALID_DRIVE;
  hostFolder = real.get();
  return NO_ERROR;
}

std::string SeededConfigSys(char d) {
  // Lines of a plausible boot configuration, with CR LF line ends.
  const char* lines[] = {
      "IFS=%c:\\OS2\\HPFS.IFS /CACHE:2048 /CRECL:64 /AUTOCHECK:%c",
      "PROTSHELL=%c:\\OS2\\PMSHELL.EXE",
      "LIBPATH=.;%c:\\OS2\\DLL;%c:\\OS2\\MDOS;%c:\\;",
      "SET PATH=%c:\\OS2;%c:\\OS2\\SYSTEM;%c:\\OS2\\INSTALL;%c:\\;",
      "SET DPATH=%c:\\OS2;%c:\\OS2\\SYSTEM;%c:\\OS2\\INSTALL;%c:\\;",
      "SET HELP=%c:\\OS2\\HELP;",
      "SET KEYS=ON",
      "BUFFERS=30",
      "MEMMAN=SWAP,PROTECT",
      "SWAPPATH=%c:\\OS2\\SYSTEM 2048 2048",
  };
  std::string out;
  for (const char* line : lines) {
    for (const char* p = line; *p != '\0'; ++p) {
      // Each %c becomes the drive letter, and the second character is skipped here. This is plain
      // substitution, so a line may hold any number of them.
      if (p[0] == '%' && p[1] == 'c') {
        out += d;
        ++p;
      } else {
        out += *p;
      }
    }
    out += "\r\n";
  }
  return out;
}

// Writes a new file that must not exist yet: a temporary file, then a hard
// link to the final name, so the name never holds a partial file and an
// existing one is never replaced.
APIRET CreateNewFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  // The temporary file must be in the target folder, because neither a hard link nor a rename can
  // cross file systems.
  std::string tmpl = detail::HostJoin(folder, ".~seedXXXXXX");
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return ApiretFromErrno(errno);
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  int err = ok ? 0 : errno;
  if (ok) (void)fchmod(fd, 0644);  // on failure it keeps mkstemp's owner-only mode
  // A write error may show up only at close, so its result counts too, unless an earlier error is
  // already recorded.
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  APIRET rc = NO_ERROR;
  if (ok) {
    std::string target = detail::HostJoin(folder, name);
    // EEXIST means someone else created the name first. That is taken as success, and their file
    // stays as it is.
    if (link(tmpl.c_str(), target.c_str()) != 0 && errno != EEXIST) {
      // A file system without hard links: a rename that refuses to replace.
      if (renameat2(AT_FDCWD, tmpl.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        // The rename has consumed the temporary name, so there is nothing left to unlink.
        return NO_ERROR;
      }
      if (errno != EEXIST) rc = ApiretFromErrno(errno);
    }
  } else {
    rc = ApiretFromErrno(err);
  }
  unlink(tmpl.c_str());
  return rc;
}

// Creates what the boot drive's folder lacks; names found in another case
// count as present.
void SeedBootFolder(const std::string& folder, char letter) {
  std::string stored;
  // Only a definite "not found" leads to creation; when the folder cannot be read, nothing is
  // written. The result of creating is ignored, so a read-only boot drive does not stop the system
  // from starting.
  if (detail::FindInFolder(folder, "CONFIG.SYS", stored) == ERROR_FILE_NOT_FOUND) {
    CreateNewFile(folder, "CONFIG.SYS", SeededConfigSys(letter));
  }
  std::string os2;
  // os2 receives the stored spelling, so with an existing folder named os2 the HELP folder goes
  // there and no second OS2 appears beside it.
  if (detail::FindInFolder(folder, "OS2", os2) == ERROR_FILE_NOT_FOUND) {
    os2 = "OS2";
    MakeDir(detail::HostJoin(folder, os2));
  }
  std::string os2Folder = detail::HostJoin(folder, os2);
  if (IsDirectory(os2Folder) && detail::FindInFolder(os2Folder, "HELP", stored) == ERROR_FILE_NOT_FOUND) {
    MakeDir(detail::HostJoin(os2Folder, "HELP"));
  }
  if (detail::FindInFolder(folder, "DESKTOP", stored) == ERROR_FILE_NOT_FOUND) {
    MakeDir(detail::HostJoin(folder, "DESKTOP"));
  }
}

// "SET NAME=value" lines of the boot drive's CONFIG.SYS go into the
// environment when NAME (upper-cased) is not set.
void ImportConfigSys() {
  std::string folder;
  if (DriveFolderUnlocked(State().bootLetter, folder) != NO_ERROR) return;
  std::string stored;
  if (detail::FindInFolder(folder, "CONFIG.SYS", stored) != NO_ERROR) return;
  int fd = open(detail::HostJoin(folder, stored).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::string text;
  char buf[8192];
  constexpr size_t kLimit = 1 << 20;  // a boot configuration is small
  bool cut = false;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kLimit) {
      cut = true;
      break;
    }
  }
  close(fd);
  // Past the limit only whole lines count: the last one read may be a part.
  if (cut) {
    size_t lastEnd = text.rfind('\n');
    text.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
  }
  // Old DOS and OS/2 editors may end a text with a Ctrl-Z byte; without this it would become part
  // of the last value.
  if (!text.empty() && text.back() == '\x1a') text.pop_back();

  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Needs SET in any case and a blank after it, so SETUP=1 is passed over. The length test comes
    // first and keeps line[i + 3] inside the line.
    if (line.size() < i + 4 || !detail::EqualsIgnoreCase(line.substr(i, 3), "SET") ||
        (line[i + 3] != ' ' && line[i + 3] != '\t')) {
      continue;
    }
    i += 4;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t eq = line.find('=', i);
    if (eq == std::string_view::npos) continue;
    // Only the name is trimmed. The value is everything after the first equals sign, blanks and
    // further equals signs included.
    std::string name(line.substr(i, eq - i));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    bool ok = !name.empty();
    for (char& c : name) {
      // After trimming, a blank left inside the name rejects the line: "SET A B=1" sets nothing,
      // while "set path = x" yields the name PATH and the value " x".
      if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) ok = false;
      c = Upper(c);
    }
    if (!ok) continue;
    std::string value(line.substr(eq + 1));
    if (value.find('\0') != std::string::npos) continue;
    // Variables of the host win over the file, and of two SET lines for one name the first wins,
    // since the second finds it set.
    if (getenv(name.c_str()) == nullptr) setenv(name.c_str(), value.c_str(), 0);
  }
}

// Prepares the system once: root and boot letter, folders and links, seeding, then the import. The
// order matters, since seeding needs the drive links and the import reads the CONFIG.SYS that
// seeding may just have written. After a failure ensured stays false, so the next call tries
// again, and steps already done are found in place. The caller holds the lock.
APIRET EnsureUnlocked() {
  SystemState& s = State();
  if (!s.rootKnown) {
    s.root = ComputeRoot();
    s.rootKnown = true;
  }
  if (s.bootLetter == 0) {
    s.bootLetter = 'C';
    // Accepts a single letter with or without a colon, such as "d" or "D:". Anything else leaves
    // C.
    if (const char* b = getenv("OS2_BOOT_DRIVE"); b != nullptr && IsLetter(b[0]) &&
                                                  (b[1] == '\0' || (b[1] == ':' && b[2] == '\0'))) {
      s.bootLetter = Upper(b[0]);
    }
  }
  if (s.ensured) return NO_ERROR;

  if (APIRET rc = MakeDirs(s.root); rc != NO_ERROR) return rc;
  std::string drives = s.root + "/drives";
  if (APIRET rc = MakeDir(drives); rc != NO_ERROR) return rc;

  struct stat st;
  std::string cLink = drives + "/c:";
  if (lstat(cLink.c_str(), &st) != 0) {
    // The target is relative to the drives folder, so the root can be moved as a whole. EEXIST is
    // accepted because another process may have made the link since the lstat.
    if (symlink("../drive_c", cLink.c_str()) != 0 && errno != EEXIST) return ApiretFromErrno(errno);
  }
  // The default link's folder is ours to create; a link the user has pointed
  // elsewhere is used as it is.
  char target[PATH_MAX];
  // readlink writes no terminating NUL, so the length it returns must bound the comparison. It
  // gives -1 when c: is a real folder, and then drive_c is not created.
  ssize_t len = readlink(cLink.c_str(), target, sizeof target - 1);
  std::string driveC = s.root + "/drive_c";
  if (len > 0 && std::string_view(target, static_cast<size_t>(len)) == "../drive_c") {
    if (APIRET rc = MakeDir(driveC); rc != NO_ERROR) return rc;
  }
  std::string zLink = drives + "/z:";
  if (lstat(zLink.c_str(), &st) != 0) {
    if (symlink("/", zLink.c_str()) != 0 && errno != EEXIST) return ApiretFromErrno(errno);
  }

  // Seeding goes wherever the boot drive's link points (drive_c for C: by
  // default); a boot drive without a link is not seeded, nor is the host's
  // own root (z: by default).
  std::string bootFolder;
  if (DriveFolderUnlocked(s.bootLetter, bootFolder) == NO_ERROR && bootFolder != "/") {
    SeedBootFolder(bootFolder, s.bootLetter);
  }
  s.ensured = true;
  if (!s.imported) {
    s.imported = true;
    ImportConfigSys();
  }
  return NO_ERROR;
}

}  // namespace

namespace detail {

// Adds a slash only where one is missing: "/" and "etc" give "/etc", not "//etc".
std::string HostJoin(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/') out += '/';
  out.append(name);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Finds name in folder without regard to ASCII case and returns the spelling on disk. An exact
// match is tried first, which is quick and decides between names that differ only in case; failing
// that, the first match in directory order is taken. lstat does not follow links, so a dangling
// link counts as present.
APIRET FindInFolder(const std::string& folder, std::string_view name, std::string& stored) {
  struct stat st;
  std::string exact = HostJoin(folder, name);
  if (lstat(exact.c_str(), &st) == 0) {
    stored.assign(name);
    return NO_ERROR;
  }
  if (errno != ENOENT) return ApiretFromErrno(errno);
  detail::DirPtr dir(opendir(folder.c_str()));
  // The lstat above gives ENOENT for a missing folder as well as for a missing name; opening the
  // folder tells the two apart.
  if (!dir) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(errno);
  while (dirent* e = readdir(dir.get())) {
    if (EqualsIgnoreCase(e->d_name, name)) {
      stored = e->d_name;
      return NO_ERROR;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

// The remembered directory of a drive that is not current, as a copy made under the lock. Empty
// stands for the drive's root, as does a drive with nothing recorded.
std::string TrackedDir(char letter) {
  std::lock_guard lock(State().mutex);
  if (!IsLetter(letter)) return {};
  return State().trackedDirs[static_cast<size_t>(Upper(letter) - 'A')];
}

void SetTrackedDir(char letter, std::string dir) {
  std::lock_guard lock(State().mutex);
  if (IsLetter(letter)) State().trackedDirs[static_cast<size_t>(Upper(letter) - 'A')] = std::move(dir);
}

// Not an exact inverse of ApiretFromErrno, since several codes share one errno and unlisted ones
// become EIO: EAGAIN turns into ERROR_BUSY there and comes back from here as EIO.
int ErrnoFromApiret(APIRET rc) {
  switch (rc) {
    case NO_ERROR: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    default: return EIO;
  }
}

}  // namespace detail

APIRET EnsureSystem() {
  std::lock_guard lock(State().mutex);
  return EnsureUnlocked();
}

// Computes the root if needed but creates nothing on disk; a caller that needs the folders must
// call EnsureSystem first.
const std::string& RootDir() {
  std::lock_guard lock(State().mutex);
  if (!State().rootKnown) {
    State().root = ComputeRoot();
    State().rootKnown = true;
  }
  return State().root;
}

// The result of EnsureSystem can be ignored because the letter is chosen before any step that can
// fail.
char BootDriveLetter() {
  EnsureSystem();
  return State().bootLetter;
}

APIRET DriveFolder(char letter, std::string& hostFolder) {
  std::lock_guard lock(State().mutex);
  if (APIRET rc = EnsureUnlocked(); rc != NO_ERROR) {
    hostFolder.clear();
    return rc;
  }
  return DriveFolderUnlocked(letter, hostFolder);
}

// Tells whether one path component may be an OS/2 name. The wildcards * and ? pass, because
// ResolvePattern checks patterns with this too; ResolvePath refuses them itself.
bool ValidComponent(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and be refused
    // as control characters.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::strchr("<>:\"/\\|", c) != nullptr) return false;
  }
  return true;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Greedy match that remembers only the last star. On a mismatch it lets that star take one more
  // character and tries again. With "*.c" and "a.b.c" the first dot matches, then c fails against
  // b, so the star grows until it covers "a.b" and the rest fits.
  auto glob = [](std::string_view p, std::string_view n) {
    size_t pi = 0, ni = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
      // The star is tested before the literal comparison, so a star in the file's name cannot use
      // up the pattern's star as an ordinary character.
      if (pi < p.size() && p[pi] == '*') {
        starP = pi++;
        starN = ni;
      } else if (pi < p.size() && (p[pi] == '?' || Upper(p[pi]) == Upper(n[ni]))) {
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
    // "READ*.*" fails on README above for want of a dot, then matches here as "READ*".
    return glob(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

// Maps the host's current directory to a drive (1 for A) and a directory with backslashes and no
// leading one, empty at the drive's root. Nothing is stored, so a chdir by other code in the
// process is seen at once.
APIRET CurrentDriveAndDir(ULONG& drive, std::string& dir) {
  drive = 0;
  dir.clear();
  std::lock_guard lock(State().mutex);
  if (APIRET rc = EnsureUnlocked(); rc != NO_ERROR) return rc;
  std::string cwd = CurrentHostDir();
  if (cwd.empty()) return ERROR_CURRENT_DIRECTORY;
  size_t bestLen = 0;
  char best = 0;
  std::string bestFolder;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string folder;
    if (DriveFolderUnlocked(letter, folder) != NO_ERROR) continue;
    // The character after the prefix must be a slash, or /data/os2x would count as inside
    // /data/os2.
    bool inside = folder == "/" || cwd == folder ||
                  (cwd.size() > folder.size() && cwd.compare(0, folder.size(), folder) == 0 &&
                   cwd[folder.size()] == '/');
    // Drives can nest: with the default links, a directory in drive_c lies inside both C: and Z:.
    // The longest folder wins, so C: is reported. For equal folders the earlier letter stays.
    if (inside && (best == 0 || folder.size() > bestLen)) {
      best = letter;
      bestLen = folder.size();
      bestFolder = folder;
    }
  }
  if (best == 0) return ERROR_INVALID_DRIVE;
  drive = static_cast<ULONG>(best - 'A' + 1);
  std::string rest = cwd.substr(bestFolder == "/" ? 1 : bestFolder.size());
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  dir = std::move(rest);
  return NO_ERROR;
}

// Turns an OS/2 path into a host path in stages: split off the drive, choose the base directory,
// reduce dots as text, then look up each component in any case. The functions it calls take the
// system lock themselves, so it must not be held here. host and full are filled only on success.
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
  // Starts as an error so that, when the current drive was not asked for, the test for it below
  // fails and cannot use the unset curDrive.
  APIRET curRc = ERROR_INVALID_DRIVE;
  bool hasDrive = os2Path.size() >= 2 && os2Path[1] == ':' && IsLetter(os2Path[0]);
  // "C:" and "C:foo" are relative to the current directory of drive C, while "C:\foo" is not. The
  // length test keeps the index within the string for a bare "C:".
  bool relative = os2Path.size() <= (hasDrive ? 2u : 0u) || !IsSeparator(os2Path[hasDrive ? 2 : 0]);
  if (!hasDrive || relative) curRc = CurrentDriveAndDir(curDrive, curDir);
  if (hasDrive) {
    letter = Upper(rest[0]);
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
    // Without a drive the letter came from the current one, so this holds. For a named drive that
    // is not current, or when the current directory cannot be determined, the tracked directory
    // serves instead.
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
    // Empty parts come from the leading separator and from doubled or trailing ones; skipping them
    // makes "\A\\B\" the same as "\A\B".
    if (c.empty() || c == ".") continue;
    // Dots are resolved as text before the disk is consulted, so "X\..\Y" works even if X does not
    // exist, and a linked folder's ".." leads back to where the link is.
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
  // Stays true for a path with no components: the drive's root, with full such as "C:\" and an
  // empty name.
  out.exists = true;
  for (size_t i = 0; i < comps.size(); ++i) {
    bool last = i + 1 == comps.size();
    std::string stored;
    APIRET rc = detail::FindInFolder(host, comps[i], stored);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) {
      // The two errors differ on purpose: a gap in the middle is a missing path, a missing last
      // part is a missing file. With a lookup other than Existing, the last part keeps the
      // caller's spelling and exists becomes false, so the caller can create it at host.
      if (!last) return ERROR_PATH_NOT_FOUND;
      if (lookup == Lookup::Existing) return ERROR_FILE_NOT_FOUND;
      stored = comps[i];
      out.exists = false;
    } else if (rc != NO_ERROR) {
      return rc;
    }
    host = detail::HostJoin(host, stored);
    if (!last && !IsDirectory(host)) return ERROR_PATH_NOT_FOUND;
    if (i > 0) full += '\\';
    // Built from the names on disk, so "c:\config.sys" comes back as "C:\CONFIG.SYS" when the file
    // is stored that way.
    full += stored;
    if (last) out.name = stored;
  }
  // Checked again because a short relative path can grow past 259 characters once the base
  // directory is added.
  if (full.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
  out.host = std::move(host);
  out.full = std::move(full);
  return NO_ERROR;
}

// Splits a search specification at its last separator, or after a bare drive, and resolves only
// the folder part. "C:\A\*.txt" gives the folder C:\A and the pattern *.txt; "C:*.txt" uses the
// current directory of C.
APIRET ResolvePattern(std::string_view os2Spec, ResolvedPath& dir, std::string& pattern) {
  dir = ResolvedPath{};
  pattern.clear();
  if (APIRET rc = EnsureSystem(); rc != NO_ERROR) return rc;
  if (os2Spec.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
  size_t cut = os2Spec.find_last_of("\\/");
  std::string_view dirPart, pat;
  if (cut != std::string_view::npos) {
    // Keeps the separator: "C:\" is the drive's root, whereas "C:" alone would mean its current
    // directory.
    dirPart = os2Spec.substr(0, cut + 1);
    pat = os2Spec.substr(cut + 1);
  } else if (os2Spec.size() >= 2 && os2Spec[1] == ':' && IsLetter(os2Spec[0])) {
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
  // The missing last part is a folder from the caller's point of view, so the code becomes the one
  // for a missing path.
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_PATH_NOT_FOUND;
  if (rc != NO_ERROR) return rc;
  // ResolvePath also succeeds when the last part is a plain file, which cannot be searched.
  if (!IsDirectory(dir.host)) return ERROR_PATH_NOT_FOUND;
  pattern.assign(pat);
  return NO_ERROR;
}

// ENOENT becomes ERROR_FILE_NOT_FOUND here, as an errno does not say which part was missing;
// callers that know it was a folder return ERROR_PATH_NOT_FOUND themselves. Values not in the
// table give ERROR_GEN_FAILURE.
APIRET ApiretFromErrno(int err) {
  struct Entry {
    int err;
    APIRET rc;
  };
  static constexpr Entry kTable[] = {
      {0, NO_ERROR},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {ELOOP, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},
      {EROFS, ERROR_WRITE_PROTECT},
      {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL},
      {EFBIG, ERROR_DISK_FULL},
      {EIO, ERROR_WRITE_FAULT},
      {EBUSY, ERROR_SHARING_VIOLATION},
      {ETXTBSY, ERROR_SHARING_VIOLATION},
      {EEXIST, ERROR_FILE_EXISTS},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EBADF, ERROR_INVALID_HANDLE},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {EFAULT, ERROR_INVALID_PARAMETER},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {EXDEV, ERROR_NOT_SAME_DEVICE},
      {ENXIO, ERROR_NOT_READY},
      {ENODEV, ERROR_NOT_READY},
      {EAGAIN, ERROR_BUSY},
      {EILSEQ, ERROR_INVALID_NAME},
      {ENOTSUP, ERROR_NOT_SUPPORTED},
      {ESPIPE, ERROR_SEEK},
      {EPIPE, ERROR_BROKEN_PIPE},
      {EMLINK, ERROR_CANNOT_MAKE},
  };
  for (const Entry& e : kTable) {
    if (e.err == err) return e.rc;
  }
  return ERROR_GEN_FAILURE;
}

// Forgets what was cached, so the next call reads the environment and prepares a root afresh.
// Files on disk and variables already imported into the environment stay, and an imported variable
// then counts as set.
void ResetSystemForTesting() {
  {
    SystemState& s = State();
    std::lock_guard lock(s.mutex);
    s.rootKnown = false;
    s.root.clear();
    s.bootLetter = 0;
    s.ensured = false;
    s.imported = false;
    for (std::string& d : s.trackedDirs) d.clear();
  }
  // Called after the block above has released the system lock, so the two locks are not held
  // together.
  detail::ResetSearches();
}

}  // namespace os2
