#include "platform/prf/connection.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/prf/profile_db.h"
#include "platform/process_state.h"

namespace os2::prf {
namespace {

constexpr int kCheckpointWaitMs = 5000;

using Kept = KeptConnectionState;

// A handle that reached this process from the one that forked it
// (KeptConnectionState::inherited).
void LeaveInherited(sqlite3* db) {
  Kept& k = os2::TheProcess().profileConnection;
  std::lock_guard<std::mutex> lock(k.inheritedMutex);
  k.inherited.push_back(db);
}

void CheckpointKeptFiles();

void BeforeFork();
void AfterForkInParent();
void AfterForkInChild();

// The fork and exit handlers are set on first use, as the state comes
// into use.
Kept& State() {
  static const bool hooked = [] {
    pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
    std::atexit(CheckpointKeptFiles);
    return true;
  }();
  (void)hooked;
  return os2::TheProcess().profileConnection;
}

// The lock is held across the fork, so that the child never inherits it
// held by a thread it does not have; the idle connection is closed while
// this process still owns its locks.
void BeforeFork() {
  Kept& k = State();
  k.mutex.lock();
  k.connection.reset();
}

void AfterForkInParent() { State().mutex.unlock(); }

// The child has written nothing yet: the files the parent wrote are the
// parent's to checkpoint when it ends.
void AfterForkInChild() {
  Kept& k = State();
  k.written.clear();
  k.mutex.unlock();
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a kept connection may serve a call on path in this process (now:
// path's stat, null when path names nothing).
bool Fits(const Connection& c, const std::string& path, const struct stat* now) {
  return c.owner == getpid() && c.path == path && now && FileIdentity::Of(*now) == c.file;
}

ConnectionPtr TakeAny() {
  Kept& k = State();
  std::lock_guard<std::mutex> lock(k.mutex);
  return std::move(k.connection);
}

void CheckpointKeptFiles() {
  Kept& k = State();
  std::set<std::string> written;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    written.swap(k.written);
  }
  ConnectionPtr kept = TakeAny();
  for (const std::string& path : written) {
    struct stat info;
    const bool exists = stat(path.c_str(), &info) == 0;
    sqlite3* db = kept && Fits(*kept, path, exists ? &info : nullptr) ? kept->db : nullptr;
    sqlite3* own = nullptr;
    if (!db && sqlite3_open_v2(path.c_str(), &own, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
      db = own;
    if (db) {
      sqlite3_busy_timeout(db, kCheckpointWaitMs);
      sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
      // The last connection to close removes the emptied log, as the
      // profile's last user at the end of a run does.
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    sqlite3_close(own);
  }
  // The kept connection, if any, closes here.
}

}  // namespace

FileIdentity FileIdentity::Of(const struct stat& info) {
  FileIdentity id;
  id.device = info.st_dev;
  id.inode = info.st_ino;
  id.size = info.st_size;
  id.modified = info.st_mtim;
  id.changed = info.st_ctim;
  return id;
}

bool FileIdentity::operator==(const FileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

Connection::Connection(sqlite3* handle, std::string filePath)
    : db(handle), path(std::move(filePath)), owner(getpid()) {}

Connection::~Connection() {
  if (owner == getpid()) {
    sqlite3_close_v2(db);
  } else {
    LeaveInherited(db);
  }
}

ConnectionPtr TakeKeptConnection(const std::string& path, const struct stat* now) {
  ConnectionPtr c = TakeAny();
  if (c && Fits(*c, path, now)) return c;
  return nullptr;  // one that no longer fits ends here
}

void KeepConnection(ConnectionPtr connection) {
  if (!connection || connection->owner != getpid()) return;
  struct stat info;
  if (stat(connection->path.c_str(), &info) != 0) return;  // its file has gone
  // Another file under the name since the connection knew it (replaced
  // while the call ran): the connection is on the one that went.
  if (info.st_dev != connection->file.device || info.st_ino != connection->file.inode) return;
  connection->file = FileIdentity::Of(info);
  Kept& k = State();
  ConnectionPtr before;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    before = std::exchange(k.connection, std::move(connection));
  }
}

void CloseKeptConnection() { TakeAny(); }

void CheckpointAtExit(const std::string& path) {
  Kept& k = State();
  std::lock_guard<std::mutex> lock(k.mutex);
  k.written.insert(path);
}

}  // namespace os2::prf
