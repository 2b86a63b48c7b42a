// The user profile: applications holding keys holding values, kept in the
// profile database. Only HINI_USERPROFILE is served; there is no system
// profile here. Names of applications and keys are compared exactly.
// Strings are stored with their terminator, as the system stores them, so
// that a string reads back the same through either kind of call.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"
#include "platform/os2.h"
#include "platform/prf/profile_db.h"

namespace os2::prf {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS profile ("
    " app TEXT NOT NULL,"
    " key TEXT NOT NULL,"
    " value BLOB NOT NULL,"
    " PRIMARY KEY (app, key))";

bool IsUserProfile(HINI hini) { return hini == HINI_USERPROFILE; }

bool ValidName(PCSZ name) { return name && name[0] != '\0'; }

// What a query found: nothing (absent), or the stored bytes.
std::optional<std::string> ReadValue(std::string_view app, std::string_view key) {
  ProfileDb db(ProfileDb::Access::Read, kSchema);
  if (!db.ok()) return std::nullopt;
  Statement select(db, "SELECT value FROM profile WHERE app = ?1 AND key = ?2");
  if (!select.ok()) {
    // A profile that never held settings has no table to read.
    if (strstr(sqlite3_errmsg(db.handle()), "no such table")) return std::nullopt;
    db.Fail(select.prepareResult(), "read a setting");
    return std::nullopt;
  }
  select.BindText(1, app);
  select.BindText(2, key);
  int rc = select.Step();
  if (rc == SQLITE_ROW) return select.ColumnBlob(0);
  if (rc != SQLITE_DONE) db.Fail(rc, "read a setting");
  return std::nullopt;
}

// Application names (app null) or the keys of one application, in the order
// they were first written.
std::vector<std::string> ReadNames(const std::string* app) {
  std::vector<std::string> names;
  ProfileDb db(ProfileDb::Access::Read, kSchema);
  if (!db.ok()) return names;
  const char* sql = app ? "SELECT key FROM profile WHERE app = ?1 ORDER BY rowid"
                        : "SELECT app FROM profile GROUP BY app ORDER BY MIN(rowid)";
  Statement select(db, sql);
  if (!select.ok()) {
    if (!strstr(sqlite3_errmsg(db.handle()), "no such table"))
      db.Fail(select.prepareResult(), "list settings");
    return names;
  }
  if (app) select.BindText(1, *app);
  int rc;
  while ((rc = select.Step()) == SQLITE_ROW) names.push_back(select.ColumnText(0));
  if (rc != SQLITE_DONE) {
    db.Fail(rc, "list settings");
    names.clear();
  }
  return names;
}

// Runs one change inside a write transaction.
template <typename Change>
bool Write(Change change) {
  ProfileDb db(ProfileDb::Access::Write, kSchema);
  if (!db.ok() || !db.Begin()) return false;
  if (!change(db)) return false;  // the destructor rolls back
  return db.Commit();
}

bool StoreValue(PCSZ app, PCSZ key, const void* data, size_t size) {
  return Write([&](ProfileDb& db) {
    Statement upsert(db,
                     "INSERT INTO profile (app, key, value) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (app, key) DO UPDATE SET value = excluded.value");
    if (upsert.ok()) {
      upsert.BindText(1, app);
      upsert.BindText(2, key);
      upsert.BindBlob(3, data, size);
    }
    return RunStatement(db, upsert, "save a setting");
  });
}

bool RemoveKey(PCSZ app, PCSZ key) {
  return Write([&](ProfileDb& db) {
    Statement remove(db, "DELETE FROM profile WHERE app = ?1 AND key = ?2");
    if (remove.ok()) {
      remove.BindText(1, app);
      remove.BindText(2, key);
    }
    return RunStatement(db, remove, "remove a setting");
  });
}

bool RemoveApplication(PCSZ app) {
  return Write([&](ProfileDb& db) {
    Statement remove(db, "DELETE FROM profile WHERE app = ?1");
    if (remove.ok()) remove.BindText(1, app);
    return RunStatement(db, remove, "remove an application");
  });
}

// Copies text cut to the buffer with a terminator; the number of bytes
// copied, the terminator included.
ULONG CopyText(std::string_view text, char* buffer, ULONG cchBufferMax) {
  size_t n = std::min<size_t>(text.size(), cchBufferMax - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<ULONG>(n + 1);
}

// Names, each with its terminator, and one more terminator at the end. Only
// whole names are given; the result is the bytes written, 0 for none.
ULONG CopyNameList(const std::vector<std::string>& names, char* buffer, ULONG cchBufferMax) {
  size_t at = 0;
  for (const std::string& name : names) {
    if (at + name.size() + 2 > cchBufferMax) break;
    memcpy(buffer + at, name.data(), name.size());
    at += name.size();
    buffer[at++] = '\0';
  }
  buffer[at] = '\0';
  if (at == 0) {
    if (cchBufferMax > 1) buffer[1] = '\0';
    return 0;
  }
  return static_cast<ULONG>(at + 1);
}

BOOL InvalidCall() {
  SetLastProfileError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

std::string_view TextOf(const std::string& value) {
  size_t end = value.find('\0');
  return std::string_view(value).substr(0, end);
}

// Both write calls: data stored under the key, null data removes the key, a
// null key (with null data) the whole application.
BOOL WriteSetting(HINI hini, PCSZ app, PCSZ key, const void* data, size_t size) {
  if (!IsUserProfile(hini) || !ValidName(app)) return InvalidCall();
  try {
    if (!key) return data ? InvalidCall() : RemoveApplication(app);
    if (!ValidName(key)) return InvalidCall();
    if (!data) return RemoveKey(app, key);
    return StoreValue(app, key, data, size);
  } catch (const std::bad_alloc&) {
    diag::Say("profile: out of memory while saving a setting.");
    SetLastProfileError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

}  // namespace
}  // namespace os2::prf

using namespace os2::prf;

extern "C" ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault,
                                       PVOID pBuffer, ULONG cchBufferMax) {
  char* buffer = static_cast<char*>(pBuffer);
  if (!buffer || cchBufferMax == 0) return 0;
  try {
    if (IsUserProfile(hini)) {
      if (!pszApp) return CopyNameList(ReadNames(nullptr), buffer, cchBufferMax);
      if (!pszKey) {
        std::string app = pszApp;
        return CopyNameList(ReadNames(&app), buffer, cchBufferMax);
      }
      std::optional<std::string> value = ReadValue(pszApp, pszKey);
      if (value) return CopyText(TextOf(*value), buffer, cchBufferMax);
    }
  } catch (const std::bad_alloc&) {
    diag::Say("profile: out of memory while reading a setting.");
  }
  // Nothing stored: the default, or the empty text (and 0) without one.
  if (!pszDefault) {
    buffer[0] = '\0';
    return 0;
  }
  return CopyText(pszDefault, buffer, cchBufferMax);
}

extern "C" BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
  return WriteSetting(hini, pszApp, pszKey, pszData, pszData ? strlen(pszData) + 1 : 0);
}

extern "C" BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData,
                                    ULONG cchDataLen) {
  return WriteSetting(hini, pszApp, pszKey, pData, cchDataLen);
}

extern "C" ERRORID WinGetLastError(HAB) { return static_cast<ERRORID>(TakeLastProfileError()); }
