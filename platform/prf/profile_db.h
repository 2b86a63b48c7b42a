// The profile database, profile.sqlite in the system root, shared by the
// user profile (prf/) and the Workplace Shell objects (wps/), each with a
// table of its own. One ProfileDb is one operation: it borrows the
// connection the process keeps (connection.h) or opens one, works inside a
// transaction and gives the connection back to be kept when nothing went
// wrong. Several processes may use the
// file at once: a writer waits up to five seconds for another's lock. A
// lock that outlasted that wait is not waited for again by this process
// until an operation has got through: a profile another program keeps
// locked costs one wait, not one per call.
//
// A damaged file is never repaired, replaced or deleted: opening it fails,
// the damage is told once per process on standard error, and the caller
// falls back (reads give their default, writes fail). Other failures are
// told each time they happen.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/prf/connection.h"

namespace os2::prf {

// What profile_db.cpp keeps for the process, in the process record
// (platform/process_state.h).
struct DatabaseState {
  // A lock outlasted the wait, and no operation has got through since.
  std::atomic<bool> lockWaitedOut{false};
  std::atomic<unsigned long> lastError{0};
  // The files whose damage was told (once per process and file).
  std::mutex reportedMutex;
  std::set<std::string> reported;
};

// Forgets what DatabaseState holds, for tests that start afresh.
void ResetDatabaseStateForTesting();

class ProfileDb {
 public:
  enum class Access { Read, Write };

  // Opens the database and makes sure the caller's table exists (schemaSql,
  // CREATE TABLE IF NOT EXISTS ...). For Read, a missing file is not
  // created: ok() is then false and nothing is said (there is nothing to
  // read). Check ok() before use.
  ProfileDb(Access access, const char* schemaSql);
  ~ProfileDb();
  ProfileDb(const ProfileDb&) = delete;
  ProfileDb& operator=(const ProfileDb&) = delete;

  bool ok() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }
  // The host path of the database file.
  const std::string& path() const { return path_; }

  // BEGIN IMMEDIATE (Write) or BEGIN (Read); false after telling why.
  bool Begin();
  // COMMIT; false after telling why (the transaction is then rolled back).
  bool Commit();
  // Rolls back an open transaction; also done by the destructor.
  void Rollback();

  // Tells what failed on standard error (damage once per process and file),
  // keeps it as the process's last profile error and returns false, for
  // `return db.Fail(rc, "...")`. A connection that failed is not kept.
  bool Fail(int rc, std::string_view what);

 private:
  bool Open();
  bool Exec(const char* sql, std::string_view what);

  ConnectionPtr connection_;
  sqlite3* db_ = nullptr;
  std::string path_;
  Access access_;
  bool inTransaction_ = false;
  bool failed_ = false;
};

// Closes the connection the process keeps, for tests that start afresh
// (another system root, a file they are about to change).
void CloseKeptConnection();

// The last profile error of this process (a Control Program return code)
// for WinGetLastError; set by every failure, read and cleared there.
void SetLastProfileError(unsigned long rc);
unsigned long TakeLastProfileError();

// A prepared statement, finalized when it goes out of scope.
class Statement {
 public:
  Statement(ProfileDb& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The result of sqlite3_prepare_v2 (SQLITE_OK when usable).
  int prepareResult() const { return prepareRc_; }
  bool ok() const { return stmt_ != nullptr; }

  // Parameters count from 1. Text and blobs are copied by SQLite.
  void BindText(int index, std::string_view text);
  void BindBlob(int index, const void* data, size_t size);
  void BindInt(int index, long long value);
  void BindNull(int index);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  void Reset();

  std::string ColumnText(int column) const;
  std::string ColumnBlob(int column) const;
  long long ColumnInt(int column) const;
  bool ColumnIsNull(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepareRc_ = SQLITE_MISUSE;
};

// Runs a statement that returns no rows (INSERT, UPDATE, DELETE) to its
// end; false after telling what failed through db.Fail.
bool RunStatement(ProfileDb& db, Statement& statement, std::string_view what);

// The host path of profile.sqlite in the current system root.
std::string ProfilePath();

}  // namespace os2::prf
