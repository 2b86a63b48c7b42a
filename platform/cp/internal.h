// Pieces of the Control Program shared between its own source files.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include <string>
#include <string_view>

#include "platform/cp/system.h"
#include "platform/os2.h"

namespace os2::detail {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The directory of a drive that is not the current one ("" for its root):
// the host's working directory only holds the current drive's.
std::string TrackedDir(char letter);
void SetTrackedDir(char letter, std::string dir);

// Drops every open search (DosFindFirst handles).
void ResetSearches();

// True when the host path names a directory (a link to one included).
bool IsDirectory(const std::string& path);

// Resolves an OS/2 path for a C library call; on failure sets errno.
bool ResolveForCrt(const char* path, Lookup lookup, ResolvedPath& out);

// Sets the environment's unset names from the SET lines of the CONFIG.SYS
// in the boot drive's host folder.
void ImportConfigSys(const std::string& bootFolder);

// Joins a host folder and a name with one '/'.
std::string HostJoin(const std::string& folder, std::string_view name);

// ASCII case-insensitive equality (A-Z only, as the file system compares).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Finds name in the host folder ignoring the case of A-Z; an exact match
// wins. stored receives the name as the folder holds it. Returns NO_ERROR,
// ERROR_FILE_NOT_FOUND, or the code of a folder that cannot be read.
APIRET FindInFolder(const std::string& folder, std::string_view name, std::string& stored);

// The errno that the C library reports for a return code.
int ErrnoFromApiret(APIRET rc);

}  // namespace os2::detail
