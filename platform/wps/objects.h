// Workplace Shell objects as they are kept in the profile database; for
// tests and for the platform's own use. The installer's logic knows only
// WinCreateObject (os2.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os2.h"

namespace os2::wps {

// Object handles are the row id plus this base, so they are never 0 and
// never reused (rows are numbered without reuse).
constexpr HOBJECT kHandleBase = 0x20000;

struct StoredObject {
  HOBJECT handle = 0;
  std::string className;
  std::string title;
  std::string setup;     // the whole setup string, as given by the last create or update
  std::string location;  // the location as given ("<WP_DESKTOP>", an object id or a path)
  std::string folder;    // the OS/2 path of the folder it lies in
  std::string objectId;  // from OBJECTID=, empty when it has none
  // WPFolder: the OS/2 path of its folder; WPShadow: the OS/2 path (or the
  // object id) it stands for; WPProgram: empty.
  std::string physicalPath;
};

// Every stored object in the order of creation; empty when there are none
// or the profile cannot be read.
std::vector<StoredObject> ListObjects();

// The KEY=value pairs of a setup string, in order. Pairs end at ';' (the
// last one may lack it); a piece without '=' is skipped; the value keeps
// everything after the first '='.
std::vector<std::pair<std::string, std::string>> ParseSetup(std::string_view setup);

// The value of the last pair whose key matches (ignoring case), or null.
const std::string* FindSetting(const std::vector<std::pair<std::string, std::string>>& pairs,
                               std::string_view key);

// The file name a folder object gets from its title: line ends and tabs
// become blanks (runs of blanks become one), characters OS/2 refuses in a
// name become '_', leading and trailing blanks and trailing dots go, and the
// name is cut to kMaxFolderName bytes (never inside a UTF-8 sequence). A
// title that leaves nothing gives "Folder".
constexpr size_t kMaxFolderName = 100;
std::string FolderNameFromTitle(std::string_view title);

}  // namespace os2::wps
