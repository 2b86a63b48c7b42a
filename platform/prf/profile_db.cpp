#include "platform/prf/profile_db.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <set>

#include "common/diagnostics.h"
#include "common/host_path.h"
#include "common/temp_files.h"
#include "common/unique_fd.h"
#include "platform/cp/system.h"
#include "platform/process_state.h"

namespace os2::prf {
namespace {

constexpr int kBusyTimeoutMs = 5000;

DatabaseState& Db() { return TheProcess().profile; }

// The Control Program code that tells the user what an SQLite failure
// means for the profile file.
APIRET ApiretFromSqlite(int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_SHARING_VIOLATION;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN: return ERROR_ACCESS_DENIED;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return ERROR_INVALID_DATA;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_IOERR: return ERROR_WRITE_FAULT;
    default: return ERROR_GEN_FAILURE;
  }
}

bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The damage of a file is told once per process: every later call would
// only repeat it.
bool FirstReportOfDamage(const std::string& path) {
  DatabaseState& d = Db();
  std::lock_guard<std::mutex> lock(d.reportedMutex);
  return d.reported.insert(path).second;
}

// The profile keeps a write-ahead log and flushes it at checkpoints only: a
// commit is appended to the log without waiting for the disk, and a
// connection that closes leaves the log for the next one instead of
// checkpointing (which waits for the disk twice). A process that wrote
// checkpoints once when it ends (CheckpointAtExit), so that its changes are
// on disk then. What a power loss can cost: the changes of a run that had
// not ended, or whose checkpoint at the end could not be made (another
// process held the profile); the log's checksums make SQLite drop an
// incomplete commit, so the profile is always one that some run left,
// never a damaged one. These settings are optimisations only: the profile
// is whole in either journal mode, so a failure here changes nothing but
// the speed.
void SetUpConnection(sqlite3* db) {
  sqlite3_extended_result_codes(db, 1);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// The log is asked for by writers only (a reader may not be able to make
// it); a connection asks once it is in force.
void UseWriteAheadLog(Connection& connection) {
  if (connection.logModeAsked) return;
  auto isWal = [](void* inForce, int columns, char** values, char**) {
    if (columns == 1 && values[0] && sqlite3_stricmp(values[0], "wal") == 0)
      *static_cast<bool*>(inForce) = true;
    return 0;
  };
  sqlite3_exec(connection.db, "PRAGMA journal_mode=WAL", isWal, &connection.logModeAsked, nullptr);
}

// SQLite gives its log and index the profile's mode when it makes them, so
// a reader of a profile it may not write leaves them read-only. Once the
// profile may be written again, a writer that found them so would get a
// log it can only read, and its first change would fail. They take the
// profile's mode again before a connection opens it for writing (SQLite
// itself does so only after it has opened them). Never through a link, and
// only files of ours: another user's are left as they are.
void LetLogFollowProfileMode(const std::string& path) {
  struct stat profile;
  if (stat(path.c_str(), &profile) != 0) return;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return;
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string side = path + suffix;
    if (faccessat(AT_FDCWD, side.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT) continue;
    UniqueFd fd(open(side.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid())
      continue;
    fchmod(fd.get(), profile.st_mode & 0777);
  }
}

// Reads the process's file-creation mask without changing it.
mode_t CurrentUmask() {
  mode_t mask = 022;
  if (FILE* status = fopen("/proc/self/status", "re")) {
    char line[128];
    unsigned value = 0;
    while (fgets(line, sizeof line, status))
      if (sscanf(line, "Umask: %o", &value) == 1) mask = static_cast<mode_t>(value);
    fclose(status);
  }
  return mask;
}

// A new profile is made whole under a hidden temporary name, with its
// table and in write-ahead-log mode, flushed once and given its name
// without replacing a profile that another process made meanwhile; then
// its folder is flushed. No reader ever finds a profile half made under
// the name, and making it costs two flushes instead of the five of SQLite
// making it in place (its journal, the folder, the file, then the log and
// the folder again). Any failure leaves things as they were: SQLite then
// makes the file itself, as it would have.
void MakeProfileFile(const std::string& path, const char* schemaSql) {
  const std::string folder = host_path::Parent(path);
  std::string temp;
  {
    UniqueFd fd(temp_files::Create(folder, temp_files::kCopyPrefix, temp));
    if (!fd) return;
    // Closed before SQLite opens it: its locks and the file's lock would
    // meet. The mode is the one SQLite gives a file it makes.
    fchmod(fd.get(), 0644 & ~CurrentUmask());
  }
  struct Remove {
    const std::string& path;
    bool keep = false;
    ~Remove() {
      if (keep) return;
      unlink(path.c_str());
      unlink((path + "-wal").c_str());
      unlink((path + "-shm").c_str());
    }
  } remove{temp};
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, schemaSql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  }
  if (sqlite3_close(db) != SQLITE_OK || rc != SQLITE_OK) return;
  UniqueFd made(open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!made || fsync(made.get()) != 0) return;
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) return;
  remove.keep = true;
  UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) fsync(dir.get());
}

}  // namespace

std::string ProfilePath() { return host_path::Join(RootDir(), "profile.sqlite"); }

ProfileDb::ProfileDb(Access access, const char* schemaSql) : access_(access) {
  APIRET rc = EnsureSystem();
  path_ = ProfilePath();
  if (rc != NO_ERROR) {
    SetLastProfileError(rc);
    const char* text = MessageText(rc);
    diag::Say("profile: the system root %s cannot be prepared (return code %u)%s%s",
              RootDir().c_str(), static_cast<unsigned>(rc), text ? ": " : ".", text ? text : "");
    return;
  }
  struct stat info;
  const bool exists = stat(path_.c_str(), &info) == 0;
  connection_ = TakeKeptConnection(path_, exists ? &info : nullptr);
  // A connection opened for reading only cannot serve a writer.
  if (connection_ && access == Access::Write && !connection_->writable) connection_.reset();
  if (!connection_) {
    if (access == Access::Read && !exists) return;  // nothing saved yet
    if (!exists) MakeProfileFile(path_, schemaSql);
    if (!Open()) return;
  }
  db_ = connection_->db;
  sqlite3_busy_timeout(db_, Db().lockWaitedOut ? 0 : kBusyTimeoutMs);
  if (access == Access::Write) UseWriteAheadLog(*connection_);

  char* error = nullptr;
  int schemaRc = sqlite3_exec(db_, schemaSql, nullptr, nullptr, &error);
  sqlite3_free(error);
  if (schemaRc != SQLITE_OK) {
    // A reader that cannot create a missing table reads nothing from it;
    // damage or a writer that cannot make its table gives up.
    int primary = schemaRc & 0xff;
    bool readerMayGoOn = access == Access::Read && !IsDamage(schemaRc) &&
                         (primary == SQLITE_READONLY || primary == SQLITE_BUSY);
    if (!readerMayGoOn) {
      Fail(schemaRc, "prepare its table");
      connection_.reset();
      db_ = nullptr;
    }
  }
}

bool ProfileDb::Open() {
  int flags =
      access_ == Access::Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE;
  LetLogFollowProfileMode(path_);  // readers open it for writing too
  sqlite3* db = nullptr;
  int openRc = sqlite3_open_v2(path_.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (openRc != SQLITE_OK && access_ == Access::Read) {
    // A profile we may not write can still be read.
    sqlite3_close(db);
    db = nullptr;
    flags = SQLITE_OPEN_READONLY;
    openRc = sqlite3_open_v2(path_.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
  }
  if (openRc != SQLITE_OK) {
    db_ = db;  // Fail() reads the message from it
    Fail(openRc, "open");
    sqlite3_close(db);
    db_ = nullptr;
    return false;
  }
  connection_ = std::make_unique<Connection>(db, path_);
  // The file the connection is on, so that one put under the name later is
  // told from it.
  if (struct stat info; stat(path_.c_str(), &info) == 0) connection_->file = FileIdentity::Of(info);
  // SQLite opens a file it may not write for reading only.
  connection_->writable = (flags & SQLITE_OPEN_READWRITE) && sqlite3_db_readonly(db, "main") == 0;
  SetUpConnection(db);
  return true;
}

ProfileDb::~ProfileDb() {
  if (!connection_) return;
  if (connection_->owner != getpid()) return;  // never touched across a fork
  Rollback();
  // Kept only when this operation left it as it found it: nothing failed,
  // no transaction and no statement open.
  if (!failed_ && sqlite3_get_autocommit(db_) && sqlite3_next_stmt(db_, nullptr) == nullptr)
    KeepConnection(std::move(connection_));
}

bool ProfileDb::Exec(const char* sql, std::string_view what) {
  if (!db_) return false;
  char* error = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  sqlite3_free(error);
  if (rc != SQLITE_OK) return Fail(rc, what);
  return true;
}

bool ProfileDb::Begin() {
  if (!Exec(access_ == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN", "begin a transaction"))
    return false;
  inTransaction_ = true;
  return true;
}

bool ProfileDb::Commit() {
  if (!inTransaction_) return false;
  if (!Exec("COMMIT", "save the change")) {
    Rollback();
    return false;
  }
  inTransaction_ = false;
  Db().lockWaitedOut = false;
  if (access_ == Access::Write) CheckpointAtExit(path_);
  return true;
}

void ProfileDb::Rollback() {
  if (!db_ || !inTransaction_) return;
  inTransaction_ = false;
  if (sqlite3_get_autocommit(db_)) return;  // SQLite already rolled it back
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool ProfileDb::Fail(int rc, std::string_view what) {
  failed_ = true;
  SetLastProfileError(ApiretFromSqlite(rc));
  if ((rc & 0xff) == SQLITE_BUSY) Db().lockWaitedOut = true;
  if (IsDamage(rc)) {
    if (FirstReportOfDamage(path_)) {
      diag::Say(
          "profile: %s is damaged (%s). It is left as it is: settings are neither read "
          "from it nor saved to it. Move it aside to start a new profile.",
          path_.c_str(), sqlite3_errstr(rc));
    }
    return false;
  }
  const char* detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  if ((rc & 0xff) == SQLITE_BUSY) detail = "another program kept it locked for too long";
  diag::Say("profile: cannot %.*s in %s: %s", static_cast<int>(what.size()), what.data(),
            path_.c_str(), detail);
  return false;
}

void SetLastProfileError(unsigned long rc) { Db().lastError = rc; }

unsigned long TakeLastProfileError() { return Db().lastError.exchange(0); }

void ResetDatabaseStateForTesting() {
  DatabaseState& d = Db();
  d.lockWaitedOut = false;
  d.lastError = 0;
  std::lock_guard<std::mutex> lock(d.reportedMutex);
  d.reported.clear();
}

Statement::Statement(ProfileDb& db, const char* sql) {
  if (!db.ok()) return;
  prepareRc_ = sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr);
  if (prepareRc_ != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

bool RunStatement(ProfileDb& db, Statement& statement, std::string_view what) {
  if (!statement.ok()) return db.Fail(statement.prepareResult(), what);
  int rc = statement.Step();
  if (rc != SQLITE_DONE) return db.Fail(rc, what);
  return true;
}

void Statement::BindText(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::BindBlob(int index, const void* data, size_t size) {
  // A zero-length blob is still a value, not SQL NULL.
  if (size == 0) {
    sqlite3_bind_zeroblob(stmt_, index, 0);
    return;
  }
  sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
}

void Statement::BindInt(int index, long long value) { sqlite3_bind_int64(stmt_, index, value); }

void Statement::BindNull(int index) { sqlite3_bind_null(stmt_, index); }

int Statement::Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

void Statement::Reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Statement::ColumnText(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

std::string Statement::ColumnBlob(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  if (!data) return {};
  return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

long long Statement::ColumnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::ColumnIsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

}  // namespace os2::prf
