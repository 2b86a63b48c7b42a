// The emulated system's root: the drive links, the seeded boot drive, the
// boot drive letter, and the current drive and directory derived from the
// host's working directory.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "common/ascii.h"
#include "common/codepage.h"
#include "common/host_path.h"
#include "common/host_umask.h"
#include "common/open_files.h"
#include "common/unique_fd.h"
#include "platform/cp/internal.h"
#include "platform/cp/system.h"
#include "platform/process_state.h"

namespace os2 {
namespace {

using detail::DriveEntry;
using detail::SystemState;

SystemState& State() { return TheProcess().system; }

std::string CurrentHostDir() {
  std::string buf(PATH_MAX, '\0');
  if (getcwd(buf.data(), buf.size()) == nullptr) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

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
  if (root[0] != '/') {
    std::string cwd = CurrentHostDir();
    if (!cwd.empty()) root = host_path::Join(cwd, root);
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// mkdir that accepts an existing directory.
APIRET MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return NO_ERROR;
  int err = errno;
  if (err == EEXIST && host_path::IsDirectory(path)) return NO_ERROR;
  return ApiretFromErrno(err, os2_errno::Context::kCreating);
}

APIRET MakeDirs(const std::string& path) {
  if (host_path::IsDirectory(path)) return NO_ERROR;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (APIRET rc = MakeDirs(path.substr(0, slash)); rc != NO_ERROR) return rc;
  }
  return MakeDir(path);
}

std::string DriveLinkPath(char letter) {
  return State().root + "/drives/" + ascii::Lower(letter) + ":";
}

// A drive's folder is its link resolved to a canonical path (realpath reads
// every component of the root's path, a readlink each). The result is kept
// and used again while the link still leads to the very directory that the
// kept path names (two stats): a link pointed elsewhere, a folder renamed
// away or replaced, or a link removed is seen at the next call and resolved
// again.
APIRET DriveFolderUnlocked(char letter, std::string& hostFolder) {
  hostFolder.clear();
  if (!ascii::IsLetter(letter)) return ERROR_INVALID_DRIVE;
  DriveEntry& entry = State().drives[static_cast<size_t>(ascii::Upper(letter) - 'A')];
  std::string link = DriveLinkPath(letter);
  struct stat viaLink;
  if (stat(link.c_str(), &viaLink) != 0 || !S_ISDIR(viaLink.st_mode)) {
    entry.known = false;
    return ERROR_INVALID_DRIVE;
  }
  if (entry.known && viaLink.st_dev == entry.dev && viaLink.st_ino == entry.ino) {
    struct stat st;
    if (stat(entry.folder.c_str(), &st) == 0 && st.st_dev == entry.dev && st.st_ino == entry.ino) {
      hostFolder = entry.folder;
      return NO_ERROR;
    }
  }
  entry.known = false;
  std::unique_ptr<char, decltype(&free)> real(realpath(link.c_str(), nullptr), &free);
  if (!real) return ERROR_INVALID_DRIVE;
  struct stat st;
  if (stat(real.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_INVALID_DRIVE;
  hostFolder = real.get();
  if (st.st_dev == viaLink.st_dev && st.st_ino == viaLink.st_ino) {
    entry = DriveEntry{true, hostFolder, st.st_dev, st.st_ino};
  }
  return NO_ERROR;
}

// The letters that have an entry in the drives folder, read in one pass:
// a drive letter's link is looked for by reading the folder once instead of
// trying all 26 names, most of which are missing. A letter listed here is
// still checked through DriveFolderUnlocked; a folder that cannot be read
// (or a read that fails half-way) makes every letter a candidate.
constexpr uint32_t kEveryLetter = (1u << 26) - 1;

uint32_t DriveLinkLetters() {
  // Read straight into a small buffer: the folder holds a few links, and
  // opendir's 32 KB buffer and its extra fstat are more than it needs.
  UniqueFd dir(::open((State().root + "/drives").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return kEveryLetter;
  alignas(dirent64) char buf[2048];
  uint32_t letters = 0;
  for (;;) {
    const ssize_t got = getdents64(dir.get(), buf, sizeof buf);
    if (got == 0) return letters;
    if (got < 0) return kEveryLetter;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + at);
      const char* n = e->d_name;
      if (n[0] >= 'a' && n[0] <= 'z' && n[1] == ':' && n[2] == '\0') letters |= 1u << (n[0] - 'a');
      at += e->d_reclen;
    }
  }
}

// Resolves every drive in one pass; a letter without an entry is no drive,
// and what was kept for it is forgotten. Returns the map of the drives
// (bit 0 for A:) and fills folders.
uint32_t ResolveDrivesUnlocked(std::array<std::string, 26>& folders) {
  const uint32_t candidates = DriveLinkLetters();
  uint32_t map = 0;
  for (size_t i = 0; i < folders.size(); ++i) {
    folders[i].clear();
    if ((candidates & (1u << i)) == 0) {
      State().drives[i].known = false;
      continue;
    }
    if (DriveFolderUnlocked(static_cast<char>('A' + i), folders[i]) == NO_ERROR) map |= 1u << i;
  }
  return map;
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
  std::string tmpl = host_path::Join(folder, ".~seedXXXXXX");
  UniqueFd fd(mkstemp(tmpl.data()));
  if (!fd) return ApiretFromErrno(errno);
  APIRET rc = detail::WriteAll(fd.get(), bytes.data(), bytes.size());
  if (rc == NO_ERROR)
    (void)fchmod(fd.get(), 0644);  // on failure it keeps mkstemp's owner-only mode
  if (close(fd.Release()) != 0 && rc == NO_ERROR) rc = ApiretFromErrno(errno);
  if (rc == NO_ERROR) {
    std::string target = host_path::Join(folder, name);
    if (link(tmpl.c_str(), target.c_str()) != 0 && errno != EEXIST) {
      // A file system without hard links: a rename that refuses to replace.
      if (renameat2(AT_FDCWD, tmpl.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return NO_ERROR;
      }
      if (errno != EEXIST) rc = ApiretFromErrno(errno);
    }
  }
  unlink(tmpl.c_str());
  return rc;
}

// Removes a folder tree of our own making (a seeding attempt that lost).
void RemoveTree(const std::string& path) {
  if (UniqueDir d(opendir(path.c_str())); d) {
    while (const dirent* e = readdir(d.get())) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string child = host_path::Join(path, name);
      struct stat st;
      if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RemoveTree(child);
      else
        unlink(child.c_str());
    }
  }
  rmdir(path.c_str());
}

// Makes the boot drive's folder, seeded with CONFIG.SYS, OS2\HELP and
// DESKTOP. The content is made in a hidden folder beside it and renamed into
// place whole, so a drive_c that exists is complete, a crash leaves none,
// and of two first starts one seeds and the other uses its result.
// The hidden folder is named after its writer's process (".~seed-drive_c.
// PID-XXXXXX"); one left by a writer that is gone (killed while seeding) is
// removed by the next start that seeds.
APIRET MakeSeededFolder(const std::string& folder, char letter) {
  const size_t slash = folder.find_last_of('/');
  const std::string parent = folder.substr(0, slash + 1);
  const std::string prefix = ".~seed-" + folder.substr(slash + 1) + ".";
  if (UniqueDir d(opendir(parent.c_str())); d) {
    while (const dirent* e = readdir(d.get())) {
      std::string_view name = e->d_name;
      if (name.substr(0, prefix.size()) != prefix) continue;
      char* end = nullptr;
      const long pid = strtol(e->d_name + prefix.size(), &end, 10);
      if (pid <= 0 || *end != '-') continue;
      // A writer that runs (or one of another user, EPERM) keeps its folder.
      if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
      // Only a folder is ours: a link of that name is not followed.
      const std::string left = parent + e->d_name;
      struct stat st;
      if (lstat(left.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RemoveTree(left);
    }
  }
  std::string tmpl = parent + prefix + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return ApiretFromErrno(errno);
  APIRET rc =
      chmod(tmpl.c_str(), 0777 & ~host_umask::Current()) == 0 ? NO_ERROR : ApiretFromErrno(errno);
  if (rc == NO_ERROR) rc = CreateNewFile(tmpl, "CONFIG.SYS", SeededConfigSys(letter));
  if (rc == NO_ERROR) rc = MakeDir(host_path::Join(tmpl, "OS2"));
  if (rc == NO_ERROR) rc = MakeDir(host_path::Join(tmpl, "OS2/HELP"));
  if (rc == NO_ERROR) rc = MakeDir(host_path::Join(tmpl, "DESKTOP"));
  if (rc == NO_ERROR &&
      renameat2(AT_FDCWD, tmpl.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0) {
    return NO_ERROR;
  }
  if (rc == NO_ERROR)
    rc = errno == EEXIST && host_path::IsDirectory(folder) ? NO_ERROR : ApiretFromErrno(errno);
  RemoveTree(tmpl);
  return rc;
}

// The root, found at the first call.
const std::string& RootUnlocked() {
  SystemState& s = State();
  if (!s.rootKnown) {
    s.root = ComputeRoot();
    s.rootKnown = true;
  }
  return s.root;
}

APIRET EnsureUnlocked() {
  SystemState& s = State();
  RootUnlocked();
  if (s.bootLetter == 0) {
    s.bootLetter = 'C';
    ParseBootDrive(getenv("OS2_BOOT_DRIVE"), s.bootLetter);  // a bad one was refused at the start
  }
  if (s.ensured) return NO_ERROR;

  if (APIRET rc = MakeDirs(s.root); rc != NO_ERROR) return rc;
  std::string drives = s.root + "/drives";
  if (!host_path::IsDirectory(drives)) {
    if (APIRET rc = MakeDir(drives); rc != NO_ERROR) return rc;
  }

  struct stat st;
  std::string cLink = drives + "/c:";
  if (lstat(cLink.c_str(), &st) != 0) {
    if (symlink("../drive_c", cLink.c_str()) != 0 && errno != EEXIST) return ApiretFromErrno(errno);
  }
  // The default link's folder is ours to create; a link the user has pointed
  // elsewhere is used as it is.
  char target[PATH_MAX];
  ssize_t len = readlink(cLink.c_str(), target, sizeof target - 1);
  std::string driveC = s.root + "/drive_c";
  // The system seeds only the folder it makes itself, once: drive_c, made
  // for the default link, seeded when C: is the boot drive. A folder the
  // user links a drive to is never written to, and what the user deletes
  // from drive_c later stays deleted.
  if (len > 0 && std::string_view(target, static_cast<size_t>(len)) == "../drive_c" &&
      !host_path::IsDirectory(driveC)) {
    APIRET rc = s.bootLetter == 'C' ? MakeSeededFolder(driveC, 'C') : MakeDir(driveC);
    if (rc != NO_ERROR) return rc;
  }
  std::string zLink = drives + "/z:";
  if (lstat(zLink.c_str(), &st) != 0) {
    if (symlink("/", zLink.c_str()) != 0 && errno != EEXIST) return ApiretFromErrno(errno);
  }

  std::string bootFolder;
  bool bootFound = DriveFolderUnlocked(s.bootLetter, bootFolder) == NO_ERROR;
  s.ensured = true;
  if (!s.imported) {
    s.imported = true;
    if (bootFound) detail::ImportConfigSys(bootFolder);
  }
  return NO_ERROR;
}

}  // namespace

namespace detail {

std::string TrackedDir(char letter) {
  std::lock_guard lock(State().mutex);
  if (!ascii::IsLetter(letter)) return {};
  return State().trackedDirs[static_cast<size_t>(ascii::Upper(letter) - 'A')];
}

void SetTrackedDir(char letter, std::string dir) {
  std::lock_guard lock(State().mutex);
  if (ascii::IsLetter(letter))
    State().trackedDirs[static_cast<size_t>(ascii::Upper(letter) - 'A')] = std::move(dir);
}

}  // namespace detail

// The running program's file is open for as long as it runs: held from
// the first use of the system until the process ends.
int HoldExecutableOpen() {
  static const int held = [] {
    int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) open_files::MarkOpen(fd, O_RDONLY);
    return fd;
  }();
  return held;
}

namespace detail {

int ExecutableFd() { return HoldExecutableOpen(); }

}  // namespace detail

bool ParseBootDrive(const char* text, char& letter) {
  if (text == nullptr || *text == '\0') return true;
  if (!ascii::IsLetter(text[0]) || !(text[1] == '\0' || (text[1] == ':' && text[2] == '\0')))
    return false;
  letter = ascii::Upper(text[0]);
  return true;
}

APIRET EnsureSystem() {
  HoldExecutableOpen();
  std::lock_guard lock(State().mutex);
  return EnsureUnlocked();
}

const std::string& RootDir() {
  std::lock_guard lock(State().mutex);
  return RootUnlocked();
}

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

APIRET CurrentDriveAndDir(ULONG& drive, std::string& dir) {
  ULONG map = 0;
  return CurrentDriveDirAndMap(drive, dir, map);
}

APIRET CurrentDriveDirAndMap(ULONG& drive, std::string& dir, ULONG& driveMap) {
  drive = 0;
  dir.clear();
  driveMap = 0;
  std::lock_guard lock(State().mutex);
  if (APIRET rc = EnsureUnlocked(); rc != NO_ERROR) return rc;
  std::string cwd = CurrentHostDir();
  if (cwd.empty()) return ERROR_PATH_NOT_FOUND;  // removed while current
  std::array<std::string, 26> folders;
  const uint32_t map = ResolveDrivesUnlocked(folders);
  size_t bestLen = 0;
  char best = 0;
  std::string bestFolder;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if ((map & (1u << (letter - 'A'))) == 0) continue;
    const std::string& folder = folders[static_cast<size_t>(letter - 'A')];
    bool inside = folder == "/" || cwd == folder ||
                  (cwd.size() > folder.size() && cwd.compare(0, folder.size(), folder) == 0 &&
                   cwd[folder.size()] == '/');
    if (inside && (best == 0 || folder.size() > bestLen)) {
      best = letter;
      bestLen = folder.size();
      bestFolder = folder;
    }
  }
  if (best == 0) return ERROR_INVALID_DRIVE;
  drive = static_cast<ULONG>(best - 'A' + 1);
  driveMap = map;
  std::string rest = cwd.substr(bestFolder == "/" ? 1 : bestFolder.size());
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  // The directory in the code page; a host folder whose name has no OS/2
  // form cannot be the system's current directory.
  if (!codepage::FromUtf8(rest, dir)) {
    dir.clear();
    return ERROR_PATH_NOT_FOUND;
  }
  return NO_ERROR;
}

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
    for (DriveEntry& d : s.drives) d = DriveEntry{};
  }
  detail::ResetSearches();
}

}  // namespace os2
