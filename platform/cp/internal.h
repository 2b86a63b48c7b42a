// Pieces of the Control Program shared between its own source files.
#pragma once

#include <string>
#include <string_view>

#include "common/host_io.h"
#include "platform/cp/system.h"
#include "platform/os2.h"

namespace os2::detail {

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
