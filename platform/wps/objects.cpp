// WinCreateObject: Workplace Shell objects kept in the profile database.
// A folder object is a real folder on the emulated disk; program and shadow
// objects are records only. Object ids are unique (ignoring case); an
// object without an id is known by its class, title and folder, so that
// running the same creation twice updates the object instead of making a
// second one.
#include "platform/wps/objects.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include <exception>
#include <new>
#include <optional>
#include <string>

#include "common/ascii.h"
#include "common/codepage.h"
#include "common/diagnostics.h"
#include "common/host_path.h"
#include "platform/cp/system.h"
#include "platform/prf/profile_db.h"

namespace os2::wps {
namespace {

using prf::ProfileDb;
using prf::RunStatement;
using prf::Statement;

// AUTOINCREMENT keeps the id of a deleted row from being given out again, so an old handle cannot
// come to mean a newer object. UNIQUE lets many rows have a NULL object_id, since SQLite counts
// NULLs as different from each other.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS wps_objects ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " class TEXT NOT NULL,"
    " title TEXT NOT NULL,"
    " setup TEXT NOT NULL,"
    " location TEXT NOT NULL,"
    " folder TEXT NOT NULL,"
    " object_id TEXT UNIQUE COLLATE NOCASE,"
    " physical TEXT NOT NULL DEFAULT '')";

// ReadRow takes these columns by position, so the order here and the indexes there must change
// together.
constexpr const char* kColumns = "id, class, title, setup, location, folder, object_id, physical";

constexpr std::string_view kDesktopId = "<WP_DESKTOP>";
constexpr std::string_view kFolderClass = "WPFolder";
constexpr std::string_view kProgramClass = "WPProgram";
constexpr std::string_view kShadowClass = "WPShadow";

// The size test refuses "<>"; the shortest id that passes has one character between the brackets,
// as in "<A>".
bool IsObjectId(std::string_view text) {
  return text.size() > 2 && text.front() == '<' && text.back() == '>';
}

// Every refusal says why on standard error: the caller only sees 0.
HOBJECT Refuse(const char* title, const char* reason, std::string_view detail = {}) {
  std::string line =
      std::string("WinCreateObject \"") + (title ? title : "(no title)") + "\": " + reason;
  if (!detail.empty()) line.append(": ").append(detail);
  // Titles and paths are the system's text: the host's terminal reads UTF-8.
  diag::Say("%s", codepage::ToUtf8(line).c_str());
  return 0;
}

// A drive root already ends in a separator, so "D:\" and "Games" give "D:\Games", as "D:" would.
std::string Join(const std::string& dir, const std::string& name) {
  std::string path = dir;
  if (path.empty() || path.back() != '\\') path += '\\';
  path += name;
  return path;
}

// A handle is the row id plus kHandleBase; Create subtracts the base again to reach the row. A
// NULL object id becomes an empty string, which here means that the object has none.
StoredObject ReadRow(const Statement& row) {
  StoredObject object;
  object.handle = static_cast<HOBJECT>(row.ColumnInt(0)) + kHandleBase;
  object.className = row.ColumnText(1);
  object.title = row.ColumnText(2);
  object.setup = row.ColumnText(3);
  object.location = row.ColumnText(4);
  object.folder = row.ColumnText(5);
  object.objectId = row.ColumnIsNull(6) ? std::string() : row.ColumnText(6);
  object.physicalPath = row.ColumnText(7);
  return object;
}

// A directory on the emulated disk, created when missing. Sets the OS/2
// path in stored case; on failure, says why and returns false.
bool EnsureFolder(const std::string& os2Path, std::string& full, const char* title) {
  ResolvedPath resolved;
  APIRET rc = ResolvePath(os2Path, Lookup::ParentExists, resolved);
  const char* text = nullptr;
  if (rc == NO_ERROR) {
    if (resolved.exists) {
      if (host_path::IsDirectory(resolved.host)) {
        full = resolved.full;
        return true;
      }
      Refuse(title, "a file, not a folder, has the folder's name", os2Path);
      return false;
    }
    // Another process may make the folder after ResolvePath looked, so EEXIST counts as success
    // when a directory is there now. mkdir makes one level and does not create missing parents.
    if (mkdir(resolved.host.c_str(), 0777) == 0 ||
        (errno == EEXIST && host_path::IsDirectory(resolved.host))) {
      full = resolved.full;
      return true;
    }
    rc = ApiretFromErrno(errno, os2_errno::Context::kCreating);
  }
  // Without a message text for the code, the number itself goes into the report.
  text = MessageText(rc);
  std::string detail = os2Path + " (" + (text ? text : "return code " + std::to_string(rc)) + ")";
  Refuse(title, "the folder cannot be made", detail);
  return false;
}

// An empty result means either no such row or a failed query, so callers test failed before they
// take the object as missing. The column's NOCASE collation applies to the comparison: "<games>"
// finds "<GAMES>".
std::optional<StoredObject> FindById(ProfileDb& db, std::string_view objectId, bool& failed) {
  failed = false;
  std::string sql = std::string("SELECT ") + kColumns + " FROM wps_objects WHERE object_id = ?1";
  Statement select(db, sql.c_str());
  if (!select.ok()) {
    failed = !db.Fail(select.prepareResult(), "look up an object");
    return std::nullopt;
  }
  select.BindText(1, objectId);
  int rc = select.Step();
  if (rc == SQLITE_ROW) return ReadRow(select);
  if (rc != SQLITE_DONE) failed = !db.Fail(rc, "look up an object");
  return std::nullopt;
}

// Finds objects without an id; one that has an id is passed over even when its title matches.
// Class and title must match exactly, the folder without regard to ASCII case. Of several matches
// the oldest row is taken.
std::optional<StoredObject> FindByTitle(ProfileDb& db, std::string_view className,
                                        std::string_view title, std::string_view folder,
                                        bool& failed) {
  failed = false;
  std::string sql = std::string("SELECT ") + kColumns +
                    " FROM wps_objects WHERE object_id IS NULL AND class = ?1 AND title = ?2"
                    " AND folder = ?3 COLLATE NOCASE ORDER BY id LIMIT 1";
  Statement select(db, sql.c_str());
  if (!select.ok()) {
    failed = !db.Fail(select.prepareResult(), "look up an object");
    return std::nullopt;
  }
  select.BindText(1, className);
  select.BindText(2, title);
  select.BindText(3, folder);
  int rc = select.Step();
  if (rc == SQLITE_ROW) return ReadRow(select);
  if (rc != SQLITE_DONE) failed = !db.Fail(rc, "look up an object");
  return std::nullopt;
}

// The folder (OS/2 path) that a location names; false after saying why.
bool ResolveLocation(ProfileDb& db, const char* location, std::string& folder, const char* title) {
  std::string_view text = location;
  // The desktop has no row in the table, so its id is answered before the lookup. With boot drive
  // C the folder is C:\DESKTOP, made if missing.
  if (ascii::EqualIgnoreCase(text, kDesktopId)) {
    std::string desktop = std::string(1, BootDriveLetter()) + ":\\DESKTOP";
    return EnsureFolder(desktop, folder, title);
  }
  if (IsObjectId(text)) {
    bool failed = false;
    std::optional<StoredObject> owner = FindById(db, text, failed);
    if (failed) return false;
    if (!owner) {
      Refuse(title, "no object has the location's id", text);
      return false;
    }
    if (owner->className != kFolderClass) {
      Refuse(title, "the location is not a folder", text);
      return false;
    }
    // A folder the user removed from the disk is made again.
    return EnsureFolder(owner->physicalPath, folder, title);
  }
  // A location given as a path must exist already; unlike the folders behind ids, it is not
  // created here.
  ResolvedPath resolved;
  APIRET rc = ResolvePath(text, Lookup::Existing, resolved);
  if (rc != NO_ERROR || !host_path::IsDirectory(resolved.host)) {
    Refuse(title, "the location is neither a known object id nor an existing folder", text);
    return false;
  }
  folder = resolved.full;
  return true;
}

// What a shadow stands for: an existing file or folder, or a known object.
bool ResolveShadowTarget(ProfileDb& db, const std::string* shadowId, std::string& target,
                         const char* title) {
  if (!shadowId || shadowId->empty()) {
    Refuse(title, "a shadow needs SHADOWID= in its setup");
    return false;
  }
  if (IsObjectId(*shadowId)) {
    bool failed = false;
    std::optional<StoredObject> original = FindById(db, *shadowId, failed);
    if (failed) return false;
    if (!original) {
      Refuse(title, "no object has the shadow's id", *shadowId);
      return false;
    }
    // Keeps the id as it is spelled in the original's row, not as the setup string wrote it.
    target = original->objectId;
    return true;
  }
  // An install directory at a drive root gives "D:\\NAME"; the shell takes
  // the doubled separator as one.
  std::string path;
  // Keeps the first separator of each run and drops the rest, so D:\\NAME becomes D:\NAME.
  for (char c : *shadowId) {
    bool separator = c == '\\' || c == '/';
    if (separator && !path.empty() && (path.back() == '\\' || path.back() == '/')) continue;
    path += c;
  }
  ResolvedPath resolved;
  APIRET rc = ResolvePath(path, Lookup::Existing, resolved);
  if (rc != NO_ERROR) {
    Refuse(title, "the file a shadow stands for does not exist", *shadowId);
    return false;
  }
  target = resolved.full;
  return true;
}

// Checks the arguments, resolves the folder and any shadow target, looks for an existing object,
// and then refuses, updates, or inserts a row, after deleting the old one when replacing. Returns
// the object's handle, or 0 on failure.
HOBJECT Create(PCSZ className, PCSZ title, PCSZ setupText, PCSZ location, ULONG flags) {
  if (!className || !title || !location)
    return Refuse(title, "class, title and location are needed");
  // The flags are compared as whole values, so a combination of two is refused as well.
  if (flags != CO_FAILIFEXISTS && flags != CO_REPLACEIFEXISTS && flags != CO_UPDATEIFEXISTS)
    return Refuse(title, "unknown creation flags");
  std::string_view cls = className;
  if (cls != kFolderClass && cls != kProgramClass && cls != kShadowClass)
    return Refuse(title, "unknown object class", cls);

  std::string setup = setupText ? setupText : "";
  // objectId points into settings, which must therefore stay alive and unchanged until the row is
  // written.
  auto settings = ParseSetup(setup);
  const std::string* objectId = FindSetting(settings, "OBJECTID");
  // "OBJECTID=" with nothing after it is refused here, because FindSetting returns a pointer to an
  // empty value, not null. The desktop's id is reserved because ResolveLocation never looks it up
  // in the table.
  if (objectId && (!IsObjectId(*objectId) || ascii::EqualIgnoreCase(*objectId, kDesktopId)))
    return Refuse(title, "an object id has the form <NAME> and must not be the desktop's",
                  *objectId);

  ProfileDb db(ProfileDb::Access::Write, kSchema);
  // The transaction starts before the lookups, so that the search for an existing object and the
  // write that depends on it belong together.
  if (!db.ok() || !db.Begin()) return Refuse(title, "the profile cannot be written");

  std::string folder;
  // This runs for updates too: a location that cannot be resolved fails the call, even though an
  // updated object keeps its old folder.
  if (!ResolveLocation(db, location, folder, title)) return 0;

  std::string shadowTarget;
  if (cls == kShadowClass &&
      !ResolveShadowTarget(db, FindSetting(settings, "SHADOWID"), shadowTarget, title))
    return 0;

  bool failed = false;
  // An id is searched for in the whole table, so the object found may be in another folder or of
  // another class. The search by title needs the resolved folder, which is why the location comes
  // first.
  std::optional<StoredObject> existing =
      objectId ? FindById(db, *objectId, failed) : FindByTitle(db, cls, title, folder, failed);
  if (failed) return 0;

  if (existing && flags == CO_FAILIFEXISTS)
    return Refuse(title, "the object exists already",
                  objectId ? std::string_view(*objectId) : std::string_view(existing->folder));

  if (existing && flags == CO_UPDATEIFEXISTS) {
    // Can differ only for an object found by id, since FindByTitle already matches the class.
    if (existing->className != cls)
      return Refuse(title, "an object of another class has this id", existing->className);
    // The object stays where it is; its folder, if one, is made again when
    // it was removed from the disk.
    std::string physical = existing->physicalPath;
    if (cls == kFolderClass) {
      if (!EnsureFolder(existing->physicalPath, physical, title)) return 0;
    } else if (cls == kShadowClass) {
      physical = shadowTarget;
    }
    // The new setup string replaces the old one whole; settings it leaves out are not kept. A
    // changed title does not rename the folder on the disk, and class, location and folder columns
    // stay as they were.
    Statement update(db,
                     "UPDATE wps_objects SET title = ?1, setup = ?2, physical = ?3 WHERE id = ?4");
    if (update.ok()) {
      update.BindText(1, title);
      update.BindText(2, setup);
      update.BindText(3, physical);
      update.BindInt(4, static_cast<long long>(existing->handle - kHandleBase));
    }
    if (!RunStatement(db, update, "update an object") || !db.Commit())
      return Refuse(title, "the object cannot be saved");
    // The row is the same one, so handles given out earlier still name this object.
    return existing->handle;
  }

  if (existing) {  // CO_REPLACEIFEXISTS: a new object takes the old one's place
    // The old row must go before the insert, or the UNIQUE object id would reject the new one. The
    // new row gets a new id and so a new handle, and its class may differ. A folder on the disk is
    // left where it is.
    Statement remove(db, "DELETE FROM wps_objects WHERE id = ?1");
    if (remove.ok()) remove.BindInt(1, static_cast<long long>(existing->handle - kHandleBase));
    if (!RunStatement(db, remove, "replace an object"))
      return Refuse(title, "the object cannot be saved");
  }

  std::string physical;
  if (cls == kFolderClass) {
    // The title "Games" in D:\APPS gives D:\APPS\Games. EnsureFolder accepts a directory that is
    // already there, and the object then uses it.
    std::string path = Join(folder, FolderNameFromTitle(title));
    if (!EnsureFolder(path, physical, title)) return 0;
  } else if (cls == kShadowClass) {
    physical = shadowTarget;
  }

  Statement insert(db,
                   "INSERT INTO wps_objects (class, title, setup, location, folder, object_id, "
                   "physical) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (insert.ok()) {
    insert.BindText(1, cls);
    insert.BindText(2, title);
    insert.BindText(3, setup);
    // location keeps the caller's own text, such as an object id; folder holds the OS/2 path it
    // resolved to, which FindByTitle compares.
    insert.BindText(4, location);
    insert.BindText(5, folder);
    if (objectId) {
      insert.BindText(6, *objectId);
    } else {
      // NULL, not an empty string: UNIQUE would allow just one empty id, and FindByTitle looks for
      // NULL.
      insert.BindNull(6);
    }
    insert.BindText(7, physical);
  }
  if (!RunStatement(db, insert, "save an object"))
    return Refuse(title, "the object cannot be saved");
  // Read straight after the insert, because a later insert on this connection would change the
  // value. It equals the id column, which as INTEGER PRIMARY KEY is the rowid.
  long long row = sqlite3_last_insert_rowid(db.handle());
  if (!db.Commit()) return Refuse(title, "the object cannot be saved");
  return static_cast<HOBJECT>(row) + kHandleBase;
}

}  // namespace

// Splits at semicolons, then at the first equals sign of each piece. "A=1;;B;C=x=y" gives A with
// "1" and C with "x=y": pieces without an equals sign or without a key are dropped. Spaces are
// kept, and there is no way to quote a semicolon.
std::vector<std::pair<std::string, std::string>> ParseSetup(std::string_view setup) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t at = 0;
  while (at < setup.size()) {
    size_t end = setup.find(';', at);
    if (end == std::string_view::npos) end = setup.size();
    std::string_view piece = setup.substr(at, end - at);
    size_t equals = piece.find('=');
    if (equals != std::string_view::npos && equals > 0) {
      pairs.emplace_back(std::string(piece.substr(0, equals)),
                         std::string(piece.substr(equals + 1)));
    }
    at = end + 1;
  }
  return pairs;
}

// The last setting with the key wins. The result points into pairs and is null when the key is
// absent; a key with an empty value gives a pointer to an empty string.
const std::string* FindSetting(const std::vector<std::pair<std::string, std::string>>& pairs,
                               std::string_view key) {
  const std::string* found = nullptr;
  for (const auto& [name, value] : pairs) {
    if (ascii::EqualIgnoreCase(name, key)) found = &value;
  }
  return found;
}

// Turns a title into a name the disk can hold. "My", CR, LF, "Games: 1." becomes "My Games_ 1":
// the line break ends as one space, the colon as an underscore, and the final dot is trimmed.
std::string FolderNameFromTitle(std::string_view title) {
  std::string name;
  for (char c : title) {
    unsigned char u = static_cast<unsigned char>(c);
    char out = c;
    if (c == '\n' || c == '\r' || c == '\t') {
      out = ' ';
    } else if (u < 0x20 || u == 0x7f) {
      out = '_';
    } else if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      out = '_';
    }
    // Drops leading spaces and all but the first of a run, counting line breaks and tabs, which
    // have become spaces by now.
    if (out == ' ' && (name.empty() || name.back() == ' ')) continue;
    name += out;
  }
  if (name.size() > kMaxFolderName) {
    // The limit counts bytes, not characters. If name[cut] is the second byte of a two-byte
    // character, the cut moves back one and the whole character is left out.
    size_t cut = kMaxFolderName;
    // Back off to the start of a UTF-8 sequence so none is cut in half.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    // Trimming comes after the cut, because shortening can leave a space or dot at the end.
    name.resize(cut);
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  if (name.empty()) return "Folder";
  return name;
}

// Returns the objects in order of creation. An empty list can also mean that the profile could not
// be read.
std::vector<StoredObject> ListObjects() {
  std::vector<StoredObject> objects;
  ProfileDb db(ProfileDb::Access::Read, kSchema);
  if (!db.ok()) return objects;
  std::string sql = std::string("SELECT ") + kColumns + " FROM wps_objects ORDER BY id";
  Statement select(db, sql.c_str());
  if (!select.ok()) return objects;
  int rc;
  while ((rc = select.Step()) == SQLITE_ROW) objects.push_back(ReadRow(select));
  // Rows read before an error are thrown away, so a caller does not take part of the list for the
  // whole.
  if (rc != SQLITE_DONE) {
    db.Fail(rc, "list the objects");
    objects.clear();
  }
  return objects;
}

}  // namespace os2::wps

extern "C" HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString,
                                   PCSZ pszLocation, ULONG ulFlags) {
  try {
    // Exceptions must not pass into C callers, so they become a message and 0. bad_alloc derives
    // from std::exception and has to be caught first.
    return os2::wps::Create(pszClassName, pszTitle, pszSetupString, pszLocation, ulFlags);
  } catch (const std::bad_alloc&) {
    diag::Say("WinCreateObject: out of memory.");
    return 0;
  } catch (const std::exception& e) {
    diag::Say("WinCreateObject: %s", e.what());
    return 0;
  }
}
