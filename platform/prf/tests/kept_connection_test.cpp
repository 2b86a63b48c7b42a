// The connection a process keeps to the profile: between two calls the
// file may be written by another connection or process, deleted, replaced
// or damaged, the process may fork, and threads may call at once; each
// call must find the profile as it is then.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp/system.h"
#include "platform/os2.h"
#include "platform/prf/profile_db.h"
#include "tests/support/files.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_system.h"

namespace {

constexpr const char* kApp = "Kept";

std::string Read(const char* key, const char* def = "default") {
  char field[260];
  PrfQueryProfileString(HINI_USERPROFILE, kApp, key, def, field, sizeof field);
  return field;
}

bool Write(const char* key, const char* value) {
  return PrfWriteProfileString(HINI_USERPROFILE, kApp, key, value);
}

std::string Profile() { return os2::prf::ProfilePath(); }

// Runs SQL on a connection of its own, as another program would.
void RunOnOwnConnection(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// A profile written by another system: key "ipm" holds value.
void MakeOtherProfile(const std::string& path, const std::string& value) {
  RunOnOwnConnection(path,
                     "CREATE TABLE profile (app TEXT NOT NULL, key TEXT NOT NULL, "
                     "value BLOB NOT NULL, PRIMARY KEY (app, key));"
                     "INSERT INTO profile VALUES ('Kept', 'ipm', CAST('" +
                         value + "' || char(0) AS BLOB));");
}

// The profile as a run that ended leaves it: the log moved into the file.
void Checkpoint() { RunOnOwnConnection(Profile(), "PRAGMA wal_checkpoint(TRUNCATE)"); }

void RemoveWithLog(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
}

std::string NotADatabase() {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "this is not a database, line " + std::to_string(i) + "\n";
  return text;
}

// Whether this process has a file open whose name starts with path.
bool HasOpen(const std::string& path) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    char target[PATH_MAX];
    std::string link = std::string("/proc/self/fd/") + e->d_name;
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (strncmp(target, path.c_str(), path.size()) == 0) found = true;
  }
  closedir(dir);
  return found;
}

int WaitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Change {
  const char* name;
  std::function<void()> apply;
  const char* readAfter;  // what "ipm" reads as afterwards
  bool damaged;           // told as damage; writes refused; the file kept
};

// Each change is made between two calls of a process that has just written
// and read the profile, so that the process holds a connection to it.
TEST(KeptConnection, TheNextCallFindsTheFileAsItIsNow) {
  const std::vector<Change> changes = {
      {"another connection writes",
       [] {
         RunOnOwnConnection(Profile(),
                            "UPDATE profile SET value = CAST('C:\\OTHER' || char(0) AS BLOB) "
                            "WHERE app = 'Kept' AND key = 'ipm'");
       },
       "C:\\OTHER", false},
      {"another connection removes the table",
       [] { RunOnOwnConnection(Profile(), "DROP TABLE profile"); }, "default", false},
      {"deleted with its log", [] { RemoveWithLog(Profile()); }, "default", false},
      {"replaced by another profile",
       [] {
         std::string other = Profile() + ".other";
         MakeOtherProfile(other, "C:\\OTHER");
         RemoveWithLog(Profile());
         ASSERT_EQ(rename(other.c_str(), Profile().c_str()), 0);
       },
       "C:\\OTHER", false},
      {"rewritten in place as text",
       [] {
         Checkpoint();
         test_support::WriteBytes(Profile(), test_support::Bytes(NotADatabase()));
       },
       "default", true},
      {"cut short in place",
       [] {
         Checkpoint();
         ASSERT_EQ(truncate(Profile().c_str(), 60), 0);
       },
       "default", true},
      {"replaced by a file that is not a database",
       [] {
         std::string other = Profile() + ".other";
         test_support::WriteBytes(other, test_support::Bytes(NotADatabase()));
         RemoveWithLog(Profile());
         ASSERT_EQ(rename(other.c_str(), Profile().c_str()), 0);
       },
       "default", true},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    test_support::TempSystem system;  // a root of its own: damage is told anew
    ASSERT_TRUE(Write("ipm", "C:\\SAVED"));
    ASSERT_TRUE(Write("hpp", "C:\\HELP"));
    ASSERT_EQ(Read("ipm"), "C:\\SAVED");
    ASSERT_TRUE(HasOpen(Profile())) << "no connection is kept";
    change.apply();
    if (testing::Test::HasFatalFailure()) return;
    const std::string before = test_support::ReadText(Profile());

    testing::internal::CaptureStderr();
    std::string first = Read("ipm");
    bool wrote = Write("ipm", "C:\\NEW");
    std::string second = Read("ipm");
    std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(first, change.readAfter);
    if (change.damaged) {
      EXPECT_FALSE(wrote);
      EXPECT_EQ(second, "default");
      EXPECT_TRUE(test_support::ReadText(Profile()) == before) << "the damaged file was changed";
      size_t at = said.find("damaged");
      ASSERT_NE(at, std::string::npos) << said;
      EXPECT_EQ(said.find("damaged", at + 1), std::string::npos) << "told twice: " << said;
    } else {
      EXPECT_TRUE(wrote) << said;
      EXPECT_EQ(second, "C:\\NEW");
      EXPECT_EQ(said, "");
      // Nothing of the file the process saw before comes back.
      if (std::string(change.readAfter) == "default") {
        EXPECT_EQ(Read("hpp"), "default");
      }
    }
  }
}

// The profile replaced while a call has the connection: the connection is
// not kept on for the file that went, and the next call reads the new one.
TEST(KeptConnection, AFileReplacedDuringACallIsNotKeptOn) {
  test_support::TempSystem system;
  ASSERT_TRUE(Write("ipm", "C:\\OURS"));
  Checkpoint();
  const std::string other = system.Base() + "/other.sqlite";
  MakeOtherProfile(other, "C:\\THEIRS");
  {
    os2::prf::ProfileDb db(os2::prf::ProfileDb::Access::Read, "SELECT 1");
    ASSERT_TRUE(db.ok());
    ASSERT_EQ(rename(other.c_str(), Profile().c_str()), 0);
  }
  EXPECT_EQ(Read("ipm"), "C:\\THEIRS");
}

// Another process commits between two calls that share a connection: the
// second call sees the commit, whether it is still in the log or was
// moved into the database when that process ended.
TEST(KeptConnection, ACommitOfAnotherProcessIsSeenByTheNextCall) {
  for (bool childCheckpoints : {false, true}) {
    SCOPED_TRACE(childCheckpoints ? "the child checkpoints at its end" : "the child ends at once");
    test_support::TempSystem system;
    ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 1) _exit(2);
      bool ok = Write("ipm", "written by the child");
      if (childCheckpoints) exit(ok ? 0 : 1);
      _exit(ok ? 0 : 1);
    }
    close(go[0]);
    // The parent opens its connection after the fork and keeps it.
    ASSERT_TRUE(Write("ipm", "written by the parent"));
    ASSERT_EQ(Read("ipm"), "written by the parent");
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    ASSERT_EQ(WaitFor(pid), 0) << "the child's write failed";
    EXPECT_EQ(Read("ipm"), "written by the child");
    ASSERT_TRUE(Write("hpp", "after the child"));
    EXPECT_EQ(Read("hpp"), "after the child");
  }
}

// A child of a process that holds a connection starts without it (SQLite's
// locks do not pass to a child) and still reads and writes the profile.
TEST(KeptConnection, AConnectionIsNotCarriedIntoAChild) {
  test_support::TempSystem system;
  ASSERT_TRUE(Write("ipm", "C:\\PARENT"));
  ASSERT_EQ(Read("ipm"), "C:\\PARENT");
  ASSERT_TRUE(HasOpen(Profile()));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (HasOpen(Profile())) _exit(3);
    if (Read("ipm") != "C:\\PARENT") _exit(4);
    if (!Write("child", "C:\\CHILD")) _exit(5);
    _exit(Read("child") == "C:\\CHILD" ? 0 : 6);
  }
  // 3: the child inherited an open profile; 4-6: it could not use it.
  EXPECT_EQ(WaitFor(pid), 0);
  EXPECT_EQ(Read("child"), "C:\\CHILD");
  EXPECT_TRUE(Write("ipm", "C:\\AFTER"));
  EXPECT_EQ(Read("ipm"), "C:\\AFTER");
}

// A child that ends with exit() leaves the parent's writes where the parent
// left them: the checkpoint at exit is for the files a process wrote itself.
TEST(KeptConnection, AChildDoesNotCheckpointItsParentsWrites) {
  test_support::TempSystem system;
  ASSERT_TRUE(Write("ipm", "C:\\PARENT"));
  struct stat log;
  ASSERT_EQ(stat((Profile() + "-wal").c_str(), &log), 0);
  ASSERT_GT(log.st_size, 0) << "the commit is in the log until the parent ends";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) exit(0);
  EXPECT_EQ(WaitFor(pid), 0);
  EXPECT_TRUE(stat((Profile() + "-wal").c_str(), &log) == 0 && log.st_size > 0)
      << "the child moved the parent's log into the file";
  EXPECT_EQ(Read("ipm"), "C:\\PARENT");
}

// A reader opens no file; the writer after it makes one; a reader on a
// file it may not write gets no connection that a writer then uses, and
// the read-only log it leaves does not stop the first writer once the file
// may be written again.
TEST(KeptConnection, AReadersConnectionDoesNotServeAWriter) {
  test_support::TempSystem system;
  EXPECT_EQ(Read("ipm"), "default");
  struct stat info;
  EXPECT_NE(stat(Profile().c_str(), &info), 0) << "a read made the profile";
  ASSERT_TRUE(Write("ipm", "C:\\FIRST"));
  EXPECT_EQ(Read("ipm"), "C:\\FIRST");

  Checkpoint();
  test_support::AsOrdinaryUser user(system.Base());
  if (!user.ok()) GTEST_SKIP() << user.why();
  ASSERT_EQ(chmod(Profile().c_str(), 0444), 0);
  ASSERT_NE(faccessat(AT_FDCWD, Profile().c_str(), W_OK, AT_EACCESS), 0)
      << "this user may write a read-only file";
  testing::internal::CaptureStderr();
  EXPECT_EQ(Read("ipm"), "C:\\FIRST");
  EXPECT_FALSE(Write("ipm", "C:\\REFUSED"));
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("profile.sqlite"), std::string::npos) << said;
  ASSERT_EQ(chmod(Profile().c_str(), 0644), 0);
  EXPECT_EQ(Read("ipm"), "C:\\FIRST");
  EXPECT_TRUE(Write("ipm", "C:\\SECOND"));
  EXPECT_EQ(Read("ipm"), "C:\\SECOND");
}

// Threads of one process call at once: each call gets a connection of its
// own or the kept one, never one another thread is using.
TEST(KeptConnection, ThreadsCallAtOnce) {
  test_support::TempSystem system;
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  constexpr int kThreads = 4;
  constexpr int kKeys = 40;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int k = 0; k < kKeys; ++k) {
        std::string key = "t" + std::to_string(t) + "k" + std::to_string(k);
        if (!Write(key.c_str(), key.c_str())) ++failures[t];
        if (Read(key.c_str()) != key) ++failures[t];
        char list[4096];
        PrfQueryProfileString(HINI_USERPROFILE, kApp, nullptr, nullptr, list, sizeof list);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "t" + std::to_string(t) + "k" + std::to_string(k);
      EXPECT_EQ(Read(key.c_str()), key);
    }
  }
}

// A new system root is a new profile, even when the process kept a
// connection to the one before.
TEST(KeptConnection, AnotherRootIsAnotherProfile) {
  test_support::TempSystem first;
  ASSERT_TRUE(Write("ipm", "C:\\FIRST"));
  ASSERT_EQ(Read("ipm"), "C:\\FIRST");
  {
    test_support::TempSystem second;
    EXPECT_EQ(Read("ipm"), "default");
    ASSERT_TRUE(Write("ipm", "C:\\SECOND"));
  }
  EXPECT_EQ(Read("ipm"), "C:\\FIRST");
}

}  // namespace
