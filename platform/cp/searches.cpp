// Directory searches: DosFindFirst, DosFindNext and DosFindClose over a
// table of open search handles. Names found are code-page text, sorted
// through the code page's case map.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/host_path.h"
#include "common/unique_fd.h"
#include "platform/cp/internal.h"
#include "platform/cp/system.h"
#include "platform/process_state.h"

namespace os2 {
namespace {

// A first call takes a sorted snapshot of one directory, and the calls after it hand out the rest
// without reading the directory again. DosFindFirst has CollectEntries fill a Search, then
// FillBuffer pack the first entries into the caller's buffer and advance the search's next index;
// the search enters the table once both have succeeded. DosFindNext resumes from that index, and
// DosFindClose drops the search. The table lives in the process state, and its mutex guards both
// the open searches and the handle counter.
constexpr size_t kFixedPart = offsetof(FILEFINDBUF3, achName);
constexpr ULONG kAttrBits =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

using detail::FoundEntry;
using detail::Search;
using detail::SearchTable;

SearchTable& Searches() { return TheProcess().searches; }

// Names that differ only in case still take a fixed order.
bool LessIgnoreCase(const std::string& a, const std::string& b) {
  int order = codepage::CompareIgnoreCase(a, b);
  // "README" and "readme" can both exist on the host and compare equal here, so their bytes
  // decide: "README" sorts first.
  return order != 0 ? order < 0 : a < b;
}

ULONG AttributesOf(const std::string& name, const struct stat& st) {
  ULONG attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr |= FILE_DIRECTORY;
  } else {
    attr |= FILE_ARCHIVED;
  }
  if ((st.st_mode & S_IWUSR) == 0) attr |= FILE_READONLY;
  if (!name.empty() && name[0] == '.') attr |= FILE_HIDDEN;  // the host's hidden files
  return attr;                                               // the host has no system files
}

// Packs local time: years since 1980, month and day in 7, 4 and 5 bits; hours, minutes and
// two-second units in 5, 6 and 5. 15 March 2024 gives (44 << 9) | (3 << 5) | 15 = 22639.
void PackDateTime(time_t t, FDATE& date, FTIME& time) {
  struct tm tm;
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
    date.value = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, the earliest date there is
    time.value = 0;
    return;
  }
  int year = tm.tm_year - 80;
  // Seven bits hold no year offset above 127, so later times are pinned to 2107-12-31 23:59:58 (29
  // units of two seconds) instead of wrapping to an early date.
  if (year > 127) {
    date.value = static_cast<USHORT>((127 << 9) | (12 << 5) | 31);
    time.value = static_cast<USHORT>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date.value = static_cast<USHORT>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time.value =
      static_cast<USHORT>((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
}

ULONG Clamp32(long long v) {
  if (v < 0) return 0;
  if (v > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<ULONG>(v);
}

// Fills the caller's buffer with up to *count entries. The first entry must
// fit (else ERROR_BUFFER_OVERFLOW); each further one only when it fits.
APIRET FillBuffer(Search& s, PVOID buffer, ULONG cbBuf, PULONG count) {
  ULONG wanted = *count;
  *count = 0;
  if (s.next >= s.entries.size()) return ERROR_NO_MORE_FILES;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t at = 0;
  size_t lastAt = 0;
  bool any = false;
  while (*count < wanted && s.next < s.entries.size()) {
    const FoundEntry& e = s.entries[s.next];
    // An entry takes only the fixed fields, its name and the terminating NUL, not the whole of
    // achName.
    size_t size = kFixedPart + e.name.size() + 1;
    // Neither exit advances next, so an entry that did not fit is the first one tried when
    // DosFindNext is called on this search again.
    if (at + size > cbBuf) {
      if (!any) return ERROR_BUFFER_OVERFLOW;
      break;
    }
    FILEFINDBUF3 rec;
    // Zeroing also sets oNextEntryOffset to 0, which marks the last entry; it stays so unless a
    // following entry is linked below.
    std::memset(&rec, 0, sizeof rec);
    PackDateTime(e.st.st_mtime, rec.fdateCreation, rec.ftimeCreation);
    PackDateTime(e.st.st_atime, rec.fdateLastAccess, rec.ftimeLastAccess);
    PackDateTime(e.st.st_mtime, rec.fdateLastWrite, rec.ftimeLastWrite);
    bool isDir = S_ISDIR(e.st.st_mode);
    rec.cbFile = isDir ? 0 : Clamp32(e.st.st_size);
    rec.cbFileAlloc = isDir ? 0 : Clamp32(static_cast<long long>(e.st.st_blocks) * 512);
    rec.attrFile = e.attr;
    rec.cchName = static_cast<UCHAR>(e.name.size());
    std::memcpy(rec.achName, e.name.c_str(), e.name.size() + 1);
    if (any) {  // link the previous entry to this one
      ULONG offset = static_cast<ULONG>(at - lastAt);
      std::memcpy(out + lastAt + offsetof(FILEFINDBUF3, oNextEntryOffset), &offset, sizeof offset);
    }
    std::memcpy(out + at, &rec, size);
    lastAt = at;
    any = true;
    // An entry ending at 37 puts the next at 40. Rounding may carry at beyond cbBuf, which the
    // size test at the top of the loop then catches.
    at = (at + size + 3) & ~static_cast<size_t>(3);  // entries start on 4-byte boundaries
    ++s.next;
    ++*count;
  }
  return NO_ERROR;
}

APIRET CollectEntries(PCSZ fileSpec, ULONG flAttribute, Search& search) {
  ResolvedPath dir;
  std::string pattern;
  if (APIRET rc = ResolvePattern(fileSpec, dir, pattern); rc != NO_ERROR) return rc;
  // The second byte of flAttribute names attributes an entry must have, the low byte those it may
  // have. 0x1000 gives must = 0x10 (FILE_DIRECTORY), so only directories are listed; 0 lists files
  // that are neither directories nor hidden. Whatever is required is also allowed, or the may
  // tests would drop it.
  ULONG must = (flAttribute >> 8) & kAttrBits;
  ULONG may = (flAttribute & kAttrBits) | must;
  UniqueDir d(opendir(dir.host.c_str()));
  if (!d) return ApiretFromErrno(errno, os2_errno::Context::kListing);
  std::string name;
  while (dirent* e = readdir(d.get())) {
    // The name in the code page: a host name that has none is not listed.
    if (!codepage::FromUtf8(e->d_name, name)) continue;
    // The length limit keeps the name and its NUL within achName and the length within cchName's
    // single byte when FillBuffer copies them.
    if (name == "." || name == ".." || !ValidComponent(name) || name.size() > CCHMAXPATHCOMP - 1)
      continue;
    if (!WildcardMatch(pattern, name)) continue;
    FoundEntry found;
    if (stat(host_path::Join(dir.host, e->d_name).c_str(), &found.st) != 0) continue;  // a dangling link
    found.attr = AttributesOf(name, found.st);
    // Only directories and hidden entries have to be asked for; a read-only or archived file is
    // listed whether or not its bit is set in may.
    if ((found.attr & FILE_DIRECTORY) && !(may & FILE_DIRECTORY)) continue;
    if ((found.attr & FILE_HIDDEN) && !(may & FILE_HIDDEN)) continue;
    if ((found.attr & must) != must) continue;
    found.name = std::move(name);
    search.entries.push_back(std::move(found));
  }
  // readdir promises no order, so the list is sorted once here; next then stays a valid position
  // for the life of the search.
  std::sort(
      search.entries.begin(), search.entries.end(),
      [](const FoundEntry& a, const FoundEntry& b) { return LessIgnoreCase(a.name, b.name); });
  if (search.entries.empty()) {
    // A plain name that is not there is a missing file; a pattern that
    // matches nothing leaves no more files.
    return pattern.find_first_of("*?") == std::string::npos ? ERROR_FILE_NOT_FOUND
                                                            : ERROR_NO_MORE_FILES;
  }
  return NO_ERROR;
}

}  // namespace

namespace detail {

void ResetSearches() {
  SearchTable& t = Searches();
  std::lock_guard lock(t.mutex);
  t.open.clear();
  t.nextHandle = 2;
}

}  // namespace detail

}  // namespace os2

using namespace os2;

extern "C" {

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
    // HDIR_SYSTEM is accepted even when it has no open search; any other handle passed in must
    // already be open.
    if (handle != HDIR_SYSTEM && handle != HDIR_CREATE && t.open.count(handle) == 0) {
      return ERROR_INVALID_HANDLE;
    }
    // A handle given again (the system's one included) ends its old search.
    if (handle != HDIR_CREATE) t.open.erase(handle);
  }
  Search search;
  ULONG wanted = *pcFileNames;
  *pcFileNames = 0;
  // The count is 0 during the collection, so a failure here reports no entries; the caller's
  // request is put back for FillBuffer.
  if (APIRET rc = CollectEntries(pszFileSpec, flAttribute, search); rc != NO_ERROR) return rc;
  *pcFileNames = wanted;
  if (APIRET rc = FillBuffer(search, pfindbuf, cbBuf, pcFileNames); rc != NO_ERROR) return rc;

  std::lock_guard lock(t.mutex);
  if (handle == HDIR_CREATE) {
    // Handles start at 2, clear of the system's handle and HDIR_CREATE. When the counter reaches
    // either end of its range it returns to 2, and numbers still open are skipped.
    while (t.nextHandle < 2 || t.nextHandle == HDIR_CREATE || t.open.count(t.nextHandle) != 0) {
      t.nextHandle = (t.nextHandle < 2 || t.nextHandle == HDIR_CREATE) ? 2 : t.nextHandle + 1;
    }
    handle = t.nextHandle++;
    *phdir = handle;
  }
  t.open[handle] = std::move(search);
  return NO_ERROR;
}

// The lock is held while the buffer is filled, so a concurrent DosFindClose cannot erase the
// search in use.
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

}  // extern "C"
