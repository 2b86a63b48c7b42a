// Control Program file operations: directory searches, directories, copy
// and delete, the current drive and directory, system values and sleeping.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string>
#include <vector>

#include "platform/cp/internal.h"
#include "platform/cp/system.h"

namespace os2 {
namespace {

// ---- Directory searches ----

constexpr size_t kFixedPart = offsetof(FILEFINDBUF3, achName);
// The attributes a search may name. DosFindFirst takes them twice in one value: as they stand for
// entries that may be listed, and shifted left by 8 for attributes an entry must have.
constexpr ULONG kAttrBits = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

// One directory entry as it was when the search began. DosFindNext reports these stored values,
// even if the file has changed or gone since.
struct FoundEntry {
  std::string name;
  struct stat st;
  ULONG attr;
};

// The whole sorted result of a search. next is the first entry not yet handed out, and it moves on
// only once a record is in the caller's buffer.
struct Search {
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

// The mutex guards both the map and nextHandle. Handles made for HDIR_CREATE start at 2 and never
// take the value HDIR_CREATE itself.
struct SearchTable {
  std::mutex mutex;
  std::map<HDIR, Search> open;
  HDIR nextHandle = 2;
};

// The table is built once even if threads race here, and it is never destroyed, so a thread still
// searching during exit does not meet a dead mutex.
SearchTable& Searches() {
  static SearchTable* table = new SearchTable;  // lives until the process ends
  return *table;
}

// Only ASCII letters are folded, and other bytes compare by unsigned value. Names equal but for
// case fall back to a plain comparison, so their order is fixed: "README" comes before "readme".
bool LessIgnoreCase(const std::string& a, const std::string& b) {
  auto upper = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = upper(static_cast<unsigned char>(a[i]));
    int cb = upper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Read-only follows the owner's write bit alone, whatever the group and others may do. FILE_SYSTEM
// is never set, so a search that demands it finds nothing.
ULONG AttributesOf(const std::string& name, const struct stat& st) {
  ULONG attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr |= FILE_DIRECTORY;
  } else {
    attr |= FILE_ARCHIVED;
  }
  if ((st.st_mode & S_IWUSR) == 0) attr |= FILE_READONLY;
  if (!name.empty() && name[0] == '.') attr |= FILE_HIDDEN;  // the host's hidden files
  return attr;  // the host has no system files
}

// The date holds the years since 1980 from bit 9, the month from bit 5 and the day below; the time
// holds hours from bit 11, minutes from bit 5 and seconds halved. 2024-03-15 13:45:30 becomes 44,
// 3, 15, or 22639, and 13, 45, 15, or 28079.
void PackDateTime(time_t t, FDATE& date, FTIME& time) {
  struct tm tm;
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
    date.value = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, the earliest date there is
    time.value = 0;
    return;
  }
  int year = tm.tm_year - 80;
  // Seven bits hold the year, so 2107 is the last one. Later times are pinned to its final moment,
  // 23:59:58 on 31 December, instead of spilling out of the field.
  if (year > 127) {
    date.value = static_cast<USHORT>((127 << 9) | (12 << 5) | 31);
    time.value = static_cast<USHORT>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date.value = static_cast<USHORT>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time.value = static_cast<USHORT>((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
}

// Saturates rather than wraps: a file of 5368709120 bytes is reported as 4294967295, where a plain
// cast would give 1073741824.
ULONG Clamp32(long long v) {
  if (v < 0) return 0;
  if (v > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<ULONG>(v);
}

// Fills the caller's buffer with up to *count entries. The first entry must
// fit (else ERROR_BUFFER_OVERFLOW); each further one only when it fits.
APIRET FillBuffer(Search& s, PVOID buffer, ULONG cbBuf, PULONG count) {
  // The count goes in as the number wanted and comes back as the number delivered, so it has to be
  // saved before it is zeroed.
  ULONG wanted = *count;
  *count = 0;
  if (s.next >= s.entries.size()) return ERROR_NO_MORE_FILES;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t at = 0;
  size_t lastAt = 0;
  bool any = false;
  while (*count < wanted && s.next < s.entries.size()) {
    const FoundEntry& e = s.entries[s.next];
    // Only the used part of a record is counted and copied: the fixed fields, the name and its
    // ending zero. Short names therefore pack closely.
    size_t size = kFixedPart + e.name.size() + 1;
    if (at + size > cbBuf) {
      // The entry that did not fit stays at s.next, so a later call on the same search with a
      // larger buffer can still deliver it.
      if (!any) return ERROR_BUFFER_OVERFLOW;
      break;
    }
    FILEFINDBUF3 rec;
    std::memset(&rec, 0, sizeof rec);
    PackDateTime(e.st.st_mtime, rec.fdateCreation, rec.ftimeCreation);
    PackDateTime(e.st.st_atime, rec.fdateLastAccess, rec.ftimeLastAccess);
    PackDateTime(e.st.st_mtime, rec.fdateLastWrite, rec.ftimeLastWrite);
    bool isDir = S_ISDIR(e.st.st_mode);
    rec.cbFile = isDir ? 0 : Clamp32(e.st.st_size);
    // st_blocks counts units of 512 bytes whatever the file system's own block size is.
    rec.cbFileAlloc = isDir ? 0 : Clamp32(static_cast<long long>(e.st.st_blocks) * 512);
    rec.attrFile = e.attr;
    // CollectEntries drops names longer than CCHMAXPATHCOMP - 1, which is what keeps this length
    // within its byte and the copy below within achName.
    rec.cchName = static_cast<UCHAR>(e.name.size());
    std::memcpy(rec.achName, e.name.c_str(), e.name.size() + 1);
    if (any) {  // link the previous entry to this one
      // The offset runs from the start of the previous record to the start of this one. The last
      // record keeps the 0 from the memset, which tells the caller that the chain ends there.
      ULONG offset = static_cast<ULONG>(at - lastAt);
      std::memcpy(out + lastAt + offsetof(FILEFINDBUF3, oNextEntryOffset), &offset, sizeof offset);
    }
    std::memcpy(out + at, &rec, size);
    lastAt = at;
    any = true;
    // A record ending at 37 puts the next one at 40. The rounding may pass the end of the buffer;
    // the size test at the top of the loop then stops before anything is written.
    at = (at + size + 3) & ~static_cast<size_t>(3);  // entries start on 4-byte boundaries
    ++s.next;
    ++*count;
  }
  return NO_ERROR;
}

// Reads the directory in one pass into the search, which must come in empty. Later calls work from
// this list, so files created or deleted between them neither appear twice nor shift the position.
APIRET CollectEntries(PCSZ fileSpec, ULONG flAttribute, Search& search) {
  ResolvedPath dir;
  std::string pattern;
  if (APIRET rc = ResolvePattern(fileSpec, dir, pattern); rc != NO_ERROR) return rc;
  // A required attribute also counts as permitted. With FILE_DIRECTORY << 8 alone, both must and
  // may hold FILE_DIRECTORY, so directories pass the exclusion test below and plain files fail the
  // last one.
  ULONG must = (flAttribute >> 8) & kAttrBits;
  ULONG may = (flAttribute & kAttrBits) | must;
  detail::DirPtr d(opendir(dir.host.c_str()));
  if (!d) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ApiretFromErrno(errno);
  while (dirent* e = readdir(d.get())) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || !ValidComponent(name) || name.size() > CCHMAXPATHCOMP - 1) continue;
    if (!WildcardMatch(pattern, name)) continue;
    FoundEntry found;
    // stat follows links, so a link to a directory is listed as a directory, with the size and
    // times of what it leads to.
    if (stat(detail::HostJoin(dir.host, name).c_str(), &found.st) != 0) continue;  // a dangling link
    found.attr = AttributesOf(name, found.st);
    // Only directories and hidden files have to be asked for. Read-only and archived entries are
    // listed without their bits in may.
    if ((found.attr & FILE_DIRECTORY) && !(may & FILE_DIRECTORY)) continue;
    if ((found.attr & FILE_HIDDEN) && !(may & FILE_HIDDEN)) continue;
    if ((found.attr & must) != must) continue;
    found.name = std::move(name);
    search.entries.push_back(std::move(found));
  }
  // readdir promises no order, so sorting is what makes the listing repeatable.
  std::sort(search.entries.begin(), search.entries.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return LessIgnoreCase(a.name, b.name); });
  if (search.entries.empty()) {
    // A plain name that is not there is a missing file; a pattern that
    // matches nothing leaves no more files.
    return pattern.find_first_of("*?") == std::string::npos ? ERROR_FILE_NOT_FOUND : ERROR_NO_MORE_FILES;
  }
  return NO_ERROR;
}

// ---- Copy ----

class Fd {
 public:
  // The object owns the descriptor, and a negative value means it has none. Copying is deleted
  // because two owners would close the same number twice.
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // Hands the descriptor to the caller, who must close it; the destructor then has nothing left to
  // do.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Removes a temporary file unless the copy committed it.
struct TempGuard {
  std::string path;
  // Set only after the rename. Until then each early return in DosCopy removes the temporary file
  // through the destructor.
  bool keep = false;
  ~TempGuard() {
    if (!path.empty() && !keep) unlink(path.c_str());
  }
};

// A write may take only part of the data, so the loop goes on from where it stopped. A result of 0
// is an error here, since retrying it could loop for ever.
APIRET WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ApiretFromErrno(errno);
    if (n == 0) return ERROR_WRITE_FAULT;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return NO_ERROR;
}

// Copies from the present position of one descriptor to the present position of the other, up to
// end of file. Two calls with the same target therefore join their contents, which DosCopy uses
// for appending.
APIRET CopyContent(int from, int to) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = read(from, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EIO ? ERROR_READ_FAULT : ApiretFromErrno(errno);
    if (n == 0) return NO_ERROR;
    if (APIRET rc = WriteAll(to, buf.data(), static_cast<size_t>(n)); rc != NO_ERROR) return rc;
  }
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives ".".
std::string ParentOf(const std::string& host) {
  size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

// ---- Sleeping ----

std::atomic<SleepHook> gSleepHook{nullptr};

// Read anew at each sleep, so a change in the environment takes effect at once. "0.5" halves the
// wait and "0" removes it; text after the number, a negative or an infinite value counts as 1.
double SleepScale() {
  const char* s = getenv("OS2_SLEEP_SCALE");
  if (s == nullptr || *s == '\0') return 1.0;
  char* end = nullptr;
  double v = strtod(s, &end);
  if (end == s || *end != '\0' || !std::isfinite(v) || v < 0) return 1.0;
  return v;
}

bool ValidDriveNumber(ULONG n) { return n >= 1 && n <= 26; }
char LetterOf(ULONG n) { return static_cast<char>('A' + n - 1); }

}  // namespace

namespace detail {

// Ends all searches at once. Handles given out before are unknown afterwards, and their numbers
// may be issued again.
void ResetSearches() {
  SearchTable& t = Searches();
  std::lock_guard lock(t.mutex);
  t.open.clear();
  t.nextHandle = 2;
}

}  // namespace detail

void SetSleepHook(SleepHook hook) { gSleepHook.store(hook); }

}  // namespace os2

using namespace os2;

extern "C" {

// The listing is collected and the first records are filled without the lock, so a slow directory
// does not hold up other searches. The search enters the table only when both steps succeed; after
// a failure no search is open under the handle, and with HDIR_CREATE *phdir is unchanged.
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel) {
  if (pszFileSpec == nullptr || phdir == nullptr || pfindbuf == nullptr || pcFileNames == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (*pcFileNames == 0 || (flAttribute & ~(kAttrBits | (kAttrBits << 8))) != 0) {
    return ERROR_INVALID_PARAMETER;
  }
  if (APIRET rc = EnsureSystem(); rc != NO_ERROR) return rc;

  SearchTable& t = Searches();
  HDIR handle = *phdir;
  {
    std::lock_guard lock(t.mutex);
    // HDIR_SYSTEM is accepted even with no search open under it; other handles must already be in
    // the table.
    if (handle != HDIR_SYSTEM && handle != HDIR_CREATE && t.open.count(handle) == 0) {
      return ERROR_INVALID_HANDLE;
    }
    // A handle given again (the system's one included) ends its old search.
    if (handle != HDIR_CREATE) t.open.erase(handle);
  }
  Search search;
  // The count reads 0 if collecting fails, and is put back afterwards because FillBuffer takes it
  // as the number wanted.
  ULONG wanted = *pcFileNames;
  *pcFileNames = 0;
  if (APIRET rc = CollectEntries(pszFileSpec, flAttribute, search); rc != NO_ERROR) return rc;
  *pcFileNames = wanted;
  if (APIRET rc = FillBuffer(search, pfindbuf, cbBuf, pcFileNames); rc != NO_ERROR) return rc;

  std::lock_guard lock(t.mutex);
  if (handle == HDIR_CREATE) {
    // Passes over the reserved values and numbers still in use: with nextHandle at 2 while 2 and 3
    // are open, the new handle is 4. On reaching HDIR_CREATE the count starts again at 2.
    while (t.nextHandle < 2 || t.nextHandle == HDIR_CREATE || t.open.count(t.nextHandle) != 0) {
      t.nextHandle = (t.nextHandle < 2 || t.nextHandle == HDIR_CREATE) ? 2 : t.nextHandle + 1;
    }
    handle = t.nextHandle++;
    *phdir = handle;
  }
  t.open[handle] = std::move(search);
  return NO_ERROR;
}

// The lock is held while the buffer is filled, so two threads on one handle get different entries.
// A finished search answers ERROR_NO_MORE_FILES and keeps its handle until DosFindClose or reuse.
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
  if (pfindbuf == nullptr || pcFilenames == nullptr) return ERROR_INVALID_PARAMETER;
  if (*pcFilenames == 0) return ERROR_INVALID_PARAMETER;
  SearchTable& t = Searches();
  std::lock_guard lock(t.mutex);
  auto it = t.open.find(hDir);
  if (it == t.open.end()) return ERROR_INVALID_HANDLE;
  return FillBuffer(it->second, pfindbuf, cbfindbuf, pcFilenames);
}

APIRET DosFindClose(HDIR hDir) {
  SearchTable& t = Searches();
  std::lock_guard lock(t.mutex);
  return t.open.erase(hDir) == 1 ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosCreateDir(PCSZ pszDirName, PVOID peaop2) {
  if (pszDirName == nullptr || peaop2 != nullptr) return ERROR_INVALID_PARAMETER;
  ResolvedPath path;
  if (APIRET rc = ResolvePath(pszDirName, Lookup::ParentExists, path); rc != NO_ERROR) return rc;
  if (path.exists) return ERROR_ACCESS_DENIED;  // as the system answers for an existing entry
  if (mkdir(path.host.c_str(), 0777) != 0) {
    // The entry can appear between the check above and mkdir; the caller gets the same answer
    // either way.
    return errno == EEXIST ? ERROR_ACCESS_DENIED : ApiretFromErrno(errno);
  }
  return NO_ERROR;
}

// Checks both ends, builds the complete result in a temporary file and renames it last. A failure
// before the rename leaves the target's old content in place.
APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOptions) {
  if (pszSource == nullptr || pszTarget == nullptr) return ERROR_INVALID_PARAMETER;
  if ((ulOptions & ~(DCPY_EXISTING | DCPY_APPEND | DCPY_FAILEAS)) != 0) return ERROR_INVALID_PARAMETER;
  ResolvedPath src, dst;
  if (APIRET rc = ResolvePath(pszSource, Lookup::Existing, src); rc != NO_ERROR) return rc;
  if (APIRET rc = ResolvePath(pszTarget, Lookup::ParentExists, dst); rc != NO_ERROR) return rc;

  // Opened without waiting, so that a pipe is refused rather than waited on.
  Fd in(open(src.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in) return ApiretFromErrno(errno);
  struct stat srcSt;
  if (fstat(in.get(), &srcSt) != 0) return ApiretFromErrno(errno);
  // Only a file is copied: a device or a pipe has no end to copy up to.
  if (!S_ISREG(srcSt.st_mode)) return ERROR_ACCESS_DENIED;

  bool append = (ulOptions & DCPY_APPEND) != 0;
  struct stat dstSt;
  bool dstExists = stat(dst.host.c_str(), &dstSt) == 0;
  if (dstExists) {
    if (!S_ISREG(dstSt.st_mode)) return ERROR_ACCESS_DENIED;  // a folder, device or pipe stays
    // Device and inode together identify a file, so two names or hard links for the same one are
    // caught where comparing paths would miss them.
    if (dstSt.st_dev == srcSt.st_dev && dstSt.st_ino == srcSt.st_ino) return ERROR_SHARING_VIOLATION;
    if (!append && !(ulOptions & DCPY_EXISTING)) return ERROR_ACCESS_DENIED;
    if ((dstSt.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;  // a read-only target stays
  }

  // The new content goes to a hidden temporary file beside the target, which
  // then takes the target's name in one rename: readers see the old file or
  // the new one, never a part.
  TempGuard temp;
  // It has to be in the target's folder, because rename cannot cross file systems. mkstemp writes
  // the final name over the X characters in temp.path, which the guard and the rename then use.
  temp.path = detail::HostJoin(ParentOf(dst.host), ".~copyXXXXXX");
  Fd out(mkstemp(temp.path.data()));
  if (!out) {
    // No file was made, so the guard must have no name to remove.
    temp.path.clear();
    return ApiretFromErrno(errno);
  }
  // Appending also builds a new file: the old content first, then the source after it.
  if (append && dstExists) {
    Fd old(open(dst.host.c_str(), O_RDONLY | O_CLOEXEC));
    if (!old) return ApiretFromErrno(errno);
    if (APIRET rc = CopyContent(old.get(), out.get()); rc != NO_ERROR) return rc;
  }
  if (APIRET rc = CopyContent(in.get(), out.get()); rc != NO_ERROR) return rc;
  // Set after the last write, which would otherwise move the modification time again. An appended
  // file keeps the time of the append.
  if (!append) {
    struct timespec times[2] = {srcSt.st_atim, srcSt.st_mtim};
    if (futimens(out.get(), times) != 0) return ApiretFromErrno(errno);
  }
  // mkstemp makes the file private to its owner, so the final permissions are set here: the
  // target's own when appending to it, else the source's. A source of 04755 gives 0755.
  mode_t mode = (append && dstExists ? dstSt.st_mode : srcSt.st_mode) & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if (fchmod(out.get(), mode) != 0) return ApiretFromErrno(errno);
  // The data must reach the disk before the name does, or a crash could leave the target's name on
  // incomplete content.
  if (fsync(out.get()) != 0) return ApiretFromErrno(errno);
  // Released first so that the result of close can be checked, as some file systems report a
  // failed write only there.
  int fd = out.Release();
  if (close(fd) != 0) return ApiretFromErrno(errno);
  if (rename(temp.path.c_str(), dst.host.c_str()) != 0) return ApiretFromErrno(errno);
  temp.keep = true;
  return NO_ERROR;
}

APIRET DosDelete(PCSZ pszFile) {
  if (pszFile == nullptr) return ERROR_INVALID_PARAMETER;
  ResolvedPath path;
  if (APIRET rc = ResolvePath(pszFile, Lookup::Existing, path); rc != NO_ERROR) return rc;
  struct stat st;
  // lstat looks at a link itself, so a link to a directory passes the directory test and only the
  // link is removed.
  if (lstat(path.host.c_str(), &st) != 0) return ApiretFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  // A read-only file is refused, as the system does, until its attribute is cleared.
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
  if (unlink(path.host.c_str()) != 0) return ApiretFromErrno(errno);
  return NO_ERROR;
}

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
  if (pdisknum == nullptr || plogical == nullptr) return ERROR_INVALID_PARAMETER;
  ULONG drive = 0;
  std::string dir;
  if (APIRET rc = CurrentDriveAndDir(drive, dir); rc != NO_ERROR) return rc;
  ULONG map = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string folder;
    // Bit 0 is A, so a system with only A and C gives a map of 5.
    if (DriveFolder(letter, folder) == NO_ERROR) map |= 1u << (letter - 'A');
  }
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
    if (rc != NO_ERROR || disknum != current) dir = detail::TrackedDir(LetterOf(disknum));
  }
  ULONG needed = static_cast<ULONG>(dir.size() + 1);
  if (*pcbBuf < needed) {
    *pcbBuf = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  // This test follows the size check so that a caller can ask for the size with a null buffer and
  // a count of 0.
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
  // Only the current drive's directory is the host's working directory. If the current drive
  // cannot be told, the call goes on to chdir.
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
  if (!tracked.empty()) {
    ResolvedPath path;
    std::string full = std::string(1, letter) + ":\\" + tracked;
    struct stat st;
    if (ResolvePath(full, Lookup::Existing, path) == NO_ERROR && stat(path.host.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
      target = path.host;
    }
  }
  if (chdir(target.c_str()) != 0) return ApiretFromErrno(errno);
  // Saved only after chdir has worked, so that coming back to the old drive finds its directory
  // again.
  if (known) detail::SetTrackedDir(LetterOf(current), dir);
  detail::SetTrackedDir(letter, std::string());
  return NO_ERROR;
}

// Returns the values iStart to iLast as consecutive ULONGs: 11 to 12 gives 20 and 45 in 8 bytes.
// They are gathered first, so a range with an unknown index, such as 11 to 14 with its 13, fails
// without touching the buffer.
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf) {
  enum : ULONG {
    kMaxPathLength = 1,
    kBootDrive = QSV_BOOT_DRIVE,
    kPageSize = 10,
    kVersionMajor = 11,
    kVersionMinor = 12,
    kMsCount = 14,
    kTimeLow = 15,
    kTimeHigh = 16,
  };
  if (pBuf == nullptr || iStart == 0 || iStart > iLast) return ERROR_INVALID_PARAMETER;
  if (iLast > kTimeHigh) return ERROR_INVALID_PARAMETER;
  if (static_cast<unsigned long long>(iLast - iStart + 1) * sizeof(ULONG) > cbBuf) return ERROR_BUFFER_OVERFLOW;
  std::vector<ULONG> values;
  for (ULONG i = iStart; i <= iLast; ++i) {
    switch (i) {
      case kMaxPathLength: values.push_back(CCHMAXPATH); break;
      case kBootDrive: values.push_back(static_cast<ULONG>(BootDriveLetter() - 'A' + 1)); break;
      case kPageSize: values.push_back(4096); break;
      case kVersionMajor: values.push_back(20); break;
      case kVersionMinor: values.push_back(45); break;
      case kMsCount: {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Cut to 32 bits, the count starts again from 0 after about 49.7 days, so callers should
        // compare differences.
        values.push_back(static_cast<ULONG>(ts.tv_sec * 1000ULL + static_cast<unsigned long long>(ts.tv_nsec) / 1000000));
        break;
      }
      case kTimeLow: values.push_back(static_cast<ULONG>(time(nullptr))); break;
      case kTimeHigh: values.push_back(static_cast<ULONG>(static_cast<unsigned long long>(time(nullptr)) >> 32)); break;
      default: return ERROR_INVALID_PARAMETER;  // an index this system does not keep
    }
  }
  std::memcpy(pBuf, values.data(), values.size() * sizeof(ULONG));
  return NO_ERROR;
}

APIRET DosSleep(ULONG msec) {
  // The hook gets the unscaled time, before any waiting, and is called for 0 as well.
  if (SleepHook hook = gSleepHook.load(); hook != nullptr) hook(msec);
  double scaled = static_cast<double>(msec) * SleepScale();
  if (msec == 0) {
    sched_yield();
    return NO_ERROR;
  }
  if (scaled <= 0) return NO_ERROR;
  constexpr double kMaxMs = 7.0 * 24 * 3600 * 1000;  // a week
  // A large scale could give a time beyond what time_t holds, so the wait is capped before the
  // conversion.
  scaled = std::min(scaled, kMaxMs);
  struct timespec req;
  // 1500 ms becomes 1 second and 500000000 nanoseconds. When a signal interrupts the wait, the
  // loop goes on with the rest only, so the total stays the same.
  req.tv_sec = static_cast<time_t>(scaled / 1000);
  req.tv_nsec = static_cast<long>(std::fmod(scaled, 1000.0) * 1e6);
  struct timespec rem;
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
  return NO_ERROR;
}

}  // extern "C"
