// The connection a process keeps to the profile between calls. Opening one
// costs more than most profile calls (the schema is read and parsed, the
// log's index mapped), so each process keeps one connection and lends it
// to one call at a time; a call that finds it lent (another thread) opens
// one of its own. Every call still runs in a transaction of its own, so
// the commits of other processes are seen by the next call.
//
// The kept connection is lent only while the path still names the file it
// was opened on, as this process last left it: a profile deleted, replaced
// or written by someone else since (another program, a user, a test) is
// opened afresh, so it is found as it now is, damage included. A file
// rewritten in place is told by its size and its times of change.
//
// A connection never crosses a fork (SQLite's locks are per process): the
// kept one is closed before a fork, and one that reached a child some
// other way is never used or closed by it.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace os2::prf {

// A file as stat saw it. Another file, or the same one written since,
// gives other values.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileIdentity Of(const struct stat& info);
  bool operator==(const FileIdentity& other) const;
};

struct Connection {
  // Takes an open handle.
  Connection(sqlite3* handle, std::string path);
  // Closes the handle in the process that opened it; in any other process
  // it is left alone.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* db;
  const std::string path;
  const pid_t owner;
  FileIdentity file;  // as the connection was opened on it, then as each call left it
  bool writable = false;      // opened for writing, and the file let it
  bool logModeAsked = false;  // journal_mode=WAL is in force
};

using ConnectionPtr = std::unique_ptr<Connection>;

// What the process keeps (connection.cpp), in the process record
// (platform/process_state.h): never destroyed, so that exit handlers and
// threads still running at exit find it whole.
struct KeptConnectionState {
  std::mutex mutex;
  ConnectionPtr connection;
  std::set<std::string> written;  // files to checkpoint at exit
  // Handles that reached this process from the one that forked it: they
  // must not be used or closed here, and stay reachable so that they do not
  // count as leaks. A lock of their own: a connection may end while the
  // state's lock is held.
  std::mutex inheritedMutex;
  std::vector<sqlite3*> inherited;
};

// The kept connection, if it is for path, was opened by this process and
// path still names the file it left (now: path's stat, null when path names
// nothing); otherwise null, and a kept connection that no longer fits is
// closed.
ConnectionPtr TakeKeptConnection(const std::string& path, const struct stat* now);

// Keeps a connection for the next call, noting the file as it leaves it
// (one whose file has gone is closed). A connection kept before is closed.
void KeepConnection(ConnectionPtr connection);

// Once per process and file: at exit, moves the log into the database and
// empties it, waiting for the disk (through the kept connection when it is
// still the file's).
void CheckpointAtExit(const std::string& path);

}  // namespace os2::prf
