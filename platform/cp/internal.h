// Pieces of the Control Program shared between its own source files.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/host_io.h"
#include "platform/cp/system.h"
#include "formats/resource_table.h"
#include "platform/os2.h"

namespace os2::detail {

// The Control Program's state in the process record (platform/process_state.h).

// A drive link resolved once: the folder's canonical path and the identity of
// the directory it named.
struct DriveEntry {
  bool known = false;
  std::string folder;
  dev_t dev = 0;
  ino_t ino = 0;
};

// The system (system_root.cpp).
struct SystemState {
  std::mutex mutex;
  bool rootKnown = false;
  std::string root;
  char bootLetter = 0;
  bool ensured = false;
  bool imported = false;
  std::array<std::string, 26> trackedDirs;  // per drive, when not current
  std::array<DriveEntry, 26> drives;        // resolved drive links
};

// Open directory searches (searches.cpp).
struct FoundEntry {
  std::string name;
  struct stat st;
  ULONG attr;
};

struct Search {
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

struct SearchTable {
  std::mutex mutex;
  std::map<HDIR, Search> open;
  HDIR nextHandle = 2;
};

// Open mutex semaphore handles (semaphores.cpp). A handle's descriptor holds
// the file's locks; owned counts the requests not yet released: a request
// by the owner counts up, as on OS/2, and only the last release lets the
// semaphore go.
struct SemaphoreHandle {
  int fd = -1;
  ULONG owned = 0;
};

struct SemaphoreTable {
  std::mutex mutex;
  std::map<HMTX, SemaphoreHandle> all;
  HMTX next = 1;
};

// Closes every open semaphore handle (dropping its locks).
void ResetSemaphores();

// The hooks DosSleep calls (sleep.cpp).
struct SleepHooks {
  std::atomic<SleepHook> sleep{nullptr};
  std::atomic<WaitHook> wait{nullptr};
};

// The resources of the running executable (resources.cpp).

// A read-only mapping of a whole file; never unmapped while the process
// runs, because handed-out pointers point into it.
struct Mapping {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

enum class Verdict { Unknown, Good, Bad };

struct Bound {
  formats::ResourceEntry entry;
  Verdict verdict = Verdict::Unknown;
};

struct ResourceState {
  std::mutex mutex;
  bool loaded = false;
  Mapping mapping;
  const uint8_t* tableBase = nullptr;  // the section's first byte, in mapping
  std::map<std::pair<ULONG, ULONG>, Bound> table;
  std::map<std::pair<ULONG, ULONG>, std::vector<uint8_t>> testing;
  // Pointers handed out by DosGetResource and not yet freed, with their count.
  std::map<const void*, unsigned> outstanding;
};

// The directory of a drive that is not the current one ("" for its root):
// the host's working directory only holds the current drive's.
std::string TrackedDir(char letter);
void SetTrackedDir(char letter, std::string dir);

// Drops every open search (DosFindFirst handles).
void ResetSearches();

// Resolves an OS/2 path for a C library call; on failure sets errno.
bool ResolveForCrt(const char* path, Lookup lookup, ResolvedPath& out);

// Sets the environment's unset names from the SET lines of the CONFIG.SYS
// in the boot drive's host folder.
void ImportConfigSys(const std::string& bootFolder);

// Finds the OS/2 name (code-page text) in the host folder ignoring case
// through the code page's case map; an exact match (of its UTF-8 form)
// wins. A host entry whose name is not UTF-8 of characters the code page
// has is never found. stored receives the host name as the folder holds it,
// os2Stored (when given) the same name in the code page. Returns NO_ERROR,
// ERROR_FILE_NOT_FOUND, or the code of a folder that cannot be read.
// isDirectory, when given, is set when the name is known to be a directory
// itself (not a link to one) from the look that found it, so that the caller
// need not look again.
APIRET FindInFolder(const std::string& folder, std::string_view name, std::string& stored,
                    bool* isDirectory = nullptr, std::string* os2Stored = nullptr);

// Writes all of data (common/host_io.h), the failure as its return code.
inline APIRET WriteAll(int fd, const char* data, size_t size) {
  return ApiretFromErrno(host_io::WriteAll(fd, data, size));
}

// The running program's file, held open from the first use of the system
// until the process ends; -1 when it could not be opened.
int ExecutableFd();

// The errno that the C library reports for a return code.
int ErrnoFromApiret(APIRET rc);

}  // namespace os2::detail
