// The emulated system seen from inside the platform: the system root, drive
// letters, OS/2 path resolution and the errno table. Used by crt/, cmd/,
// prf/, wps/ and pm/; never by the installer's logic (it has os2.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/os2_errno.h"
#include "platform/os2.h"

namespace os2 {

// Makes sure the system root exists (creating only what is missing: the
// root, the drives/ links, the seeded boot drive) and, once per process,
// imports CONFIG.SYS's SET lines into the environment for names not set.
// Idempotent and cheap after the first call. Every public entry point of the
// platform calls it. Returns NO_ERROR or the code of what failed.
APIRET EnsureSystem();

// OS2_BOOT_DRIVE's form: a letter, a colon after it or not. Unset or empty
// leaves letter as it is (the default); false for any other text.
bool ParseBootDrive(const char* text, char& letter);
// OS2_SLEEP_SCALE's form: a finite number of 0 or more. Unset or empty leaves
// scale as it is; false for any other text.
bool ParseSleepScale(const char* text, double& scale);

// Host path of the system root ($OS2_ROOT or its default).
const std::string& RootDir();

// The boot drive letter, upper case ('C' unless OS2_BOOT_DRIVE says else).
char BootDriveLetter();

// Host folder a drive letter maps to (drives/x: resolved), or empty with rc
// ERROR_INVALID_DRIVE when the letter has no link or it points nowhere.
APIRET DriveFolder(char letter, std::string& hostFolder);

enum class Lookup {
  Existing,     // every component must exist
  ParentExists  // all but the last must exist; the last may be new
};

struct ResolvedPath {
  std::string host;     // host path (UTF-8); the last component in the case found, or as given when new
  std::string full;     // full OS/2 path (code page), "X:\A\B", components in stored case
  bool exists = false;  // the last component exists
  std::string name;     // the last component as given (ParentExists) or stored
};

// Resolves an OS/2 path (drive letter optional, '\' or '/' separators,
// relative to the current drive and directory, or root-relative with a
// leading '\'). Components are matched ignoring case through the code
// page's case map; a component's host name is its UTF-8 form. Refuses paths
// over 259 characters, bytes of the code page (ERROR_FILENAME_EXCED_RANGE), and names with
// characters OS/2 refuses, wildcards included (ERROR_INVALID_NAME); ".." at
// a drive's root stays at the root, as on OS/2. A drive letter without a
// link, or whose link points nowhere, gives ERROR_INVALID_DRIVE. Returns
// ERROR_PATH_NOT_FOUND for a missing directory on the way,
// ERROR_FILE_NOT_FOUND when the last component is missing and lookup is
// Existing.
APIRET ResolvePath(std::string_view os2Path, Lookup lookup, ResolvedPath& out);

// Splits "dir\pattern" into the resolved directory and the pattern (the last
// component, wildcards allowed). The directory must exist.
APIRET ResolvePattern(std::string_view os2Spec, ResolvedPath& dir, std::string& pattern);

// OS/2 wildcard match of one name, ignoring case (the code page's case map): '*' any run, '?' one
// character; "*.*" also matches a name without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// True for a valid OS/2 file name component (no control characters, none of
// < > : " / \ | and not empty).
bool ValidComponent(std::string_view name);

// Current drive (1 = A) and directory (no drive, no leading backslash),
// derived from the host's working directory.
APIRET CurrentDriveAndDir(ULONG& drive, std::string& dir);

// The same, and the map of the drives there are (bit 0 for A:), from the
// one pass over the drives that finds the current one.
APIRET CurrentDriveDirAndMap(ULONG& drive, std::string& dir, ULONG& driveMap);

// The return code for a host errno, from the one table (common/os2_errno.h).
inline APIRET ApiretFromErrno(int err, os2_errno::Context context = os2_errno::Context::kExisting) {
  return os2_errno::Code(err, context);
}

// A text of our own for each return code the platform can produce; null
// when the code has none. DosGetMessage hands it out as "SYSnnnn: text"
// (nnnn the code in four digits), as the system does.
const char* MessageText(ULONG code);

// Called by DosSleep with the nominal length before it sleeps; pm/ sets it so
// that the headless transcript can record pauses.
using SleepHook = void (*)(ULONG nominalMs);
void SetSleepHook(SleepHook hook);

// Called by DosSleep for a short wait (under 100 ms, such as the message
// loop's 1 ms between looks for input) in place of sleeping: the back end
// waits up to ms for user input itself and returns true, so an idle loop
// costs one wait a turn and no poll on top. False: DosSleep sleeps.
using WaitHook = bool (*)(ULONG ms);
void SetWaitHook(WaitHook hook);

// For tests: forget every cached value (root, boot drive, current
// directory cache, search handles) so the next call reads the environment
// again. The CONFIG.SYS import runs again too.
void ResetSystemForTesting();

}  // namespace os2
