// The user profile: defaults, cutting to the buffer, creating, replacing and
// removing, several writers at once, and a damaged database file.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp/system.h"
#include "platform/os2.h"
#include "platform/prf/profile_db.h"
#include "platform/process.h"
#include "tests/support/temp_system.h"

namespace {

constexpr const char* kApp = "Program Maintenance VORBEX";

class ProfileTest : public ::testing::Test {
 protected:
  // The text a query leaves in a 260-byte field, with the result.
  std::string Query(PCSZ app, PCSZ key, PCSZ def, ULONG* result = nullptr,
                    HINI hini = HINI_USERPROFILE) {
    char field[260];
    memset(field, 'X', sizeof field);
    ULONG n = PrfQueryProfileString(hini, app, key, def, field, sizeof field);
    if (result) *result = n;
    EXPECT_NE(memchr(field, '\0', sizeof field), nullptr) << "no terminator";
    return field;
  }

  std::string ProfileBytes() const {
    std::ifstream in(os2::prf::ProfilePath(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  bool ProfileExists() const {
    struct stat info;
    return stat(os2::prf::ProfilePath().c_str(), &info) == 0;
  }

  test_support::TempSystem system_;
};

TEST_F(ProfileTest, MissingValuesGiveTheDefault) {
  ULONG n = 0;
  EXPECT_EQ(Query(kApp, "ipm", "C:\\VORBEX", &n), "C:\\VORBEX");
  EXPECT_EQ(n, 10u);  // the length copied with the terminator
  EXPECT_EQ(Query(kApp, "hpp", "", &n), "");
  EXPECT_EQ(n, 1u);
  // No default: the empty text, and nothing copied.
  EXPECT_EQ(Query(kApp, "spp2", nullptr, &n), "");
  EXPECT_EQ(n, 0u);
  // Reading alone makes no profile file.
  EXPECT_FALSE(ProfileExists());

  // A stored key of the same application does not stand in for another.
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "D:\\V"));
  EXPECT_EQ(Query(kApp, "hpp", "none"), "none");
  EXPECT_EQ(Query("Other", "ipm", "none"), "none");
  // Names are compared exactly.
  EXPECT_EQ(Query(kApp, "IPM", "none"), "none");
}

TEST_F(ProfileTest, ValuesAreCreatedReplacedAndRemoved) {
  ULONG n = 0;
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "C:\\FIRST"));
  EXPECT_EQ(Query(kApp, "ipm", "default", &n), "C:\\FIRST");
  EXPECT_EQ(n, 9u);
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "D:\\second one"));
  EXPECT_EQ(Query(kApp, "ipm", "default"), "D:\\second one");
  // The empty text is a stored value, not a missing one.
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "hpp", ""));
  EXPECT_EQ(Query(kApp, "hpp", "default", &n), "");
  EXPECT_EQ(n, 1u);
  // Null data removes the key alone.
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", nullptr));
  EXPECT_EQ(Query(kApp, "ipm", "default"), "default");
  EXPECT_EQ(Query(kApp, "hpp", "default"), "");
}

TEST_F(ProfileTest, ValuesAreCutToTheBuffer) {
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "C:\\VORBEX"));
  struct Case {
    ULONG cch;
    const char* text;
    ULONG result;
  };
  const Case cases[] = {
      {1, "", 1}, {2, "C", 2}, {5, "C:\\V", 5}, {10, "C:\\VORBEX", 10}, {11, "C:\\VORBEX", 10}};
  for (const Case& c : cases) {
    char buffer[32];
    memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, kApp, "ipm", "dflt", buffer, c.cch), c.result)
        << c.cch;
    EXPECT_STREQ(buffer, c.text) << c.cch;
    EXPECT_EQ(buffer[c.cch], 'X') << "written past the buffer, size " << c.cch;
  }
  // A default is cut the same way.
  char buffer[8];
  memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, kApp, "none", "C:\\VORBEX\\NELKA", buffer, 4),
            4u);
  EXPECT_STREQ(buffer, "C:\\");
  EXPECT_EQ(buffer[4], 'X');
  // No room at all: nothing is written.
  EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, kApp, "ipm", "dflt", buffer, 0), 0u);
  EXPECT_EQ(buffer[0], 'C');
  EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, kApp, "ipm", "dflt", nullptr, 10), 0u);
}

TEST_F(ProfileTest, RemovingAnApplicationTakesAllItsKeysAndNothingElse) {
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "C:\\A"));
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "hpp", "C:\\OS2\\HELP"));
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "spp2", "C:\\A\\NELKA"));
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Neighbour", "ipm", "kept"));
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Program Maintenance", "ipm", "kept too"));

  EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, kApp, nullptr, nullptr, 0));
  for (const char* key : {"ipm", "hpp", "spp2"}) {
    EXPECT_EQ(Query(kApp, key, "default"), "default") << key;
  }
  EXPECT_EQ(Query("Neighbour", "ipm", "default"), "kept");
  EXPECT_EQ(Query("Program Maintenance", "ipm", "default"), "kept too");
  // Removing it again, or one never written, is no failure.
  EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, kApp, nullptr, nullptr, 0));
  // The string call removes an application the same way.
  EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Neighbour", nullptr, nullptr));
  EXPECT_EQ(Query("Neighbour", "ipm", "default"), "default");
}

TEST_F(ProfileTest, BinaryDataIsStoredAsGiven) {
  const char data[] = {'a', 'b', '\0', 'c', '\x7f'};
  ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, kApp, "bin", (PVOID)data, sizeof data));
  // As text it reads up to its first zero byte.
  ULONG n = 0;
  EXPECT_EQ(Query(kApp, "bin", "default", &n), "ab");
  EXPECT_EQ(n, 3u);
  // Data without a zero byte still reads as text with a terminator.
  ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, kApp, "raw", (PVOID) "xyz", 3));
  EXPECT_EQ(Query(kApp, "raw", "default", &n), "xyz");
  EXPECT_EQ(n, 4u);
  // Null data removes the key; a key with data but no application is refused.
  ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, kApp, "raw", nullptr, 0));
  EXPECT_EQ(Query(kApp, "raw", "default"), "default");
  EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, kApp, nullptr, (PVOID) "x", 1));
  EXPECT_EQ(Query(kApp, "bin", "default"), "ab");
}

TEST_F(ProfileTest, OnlyTheUserProfileIsServed) {
  const HINI others[] = {HINI_PROFILE, HINI_SYSTEMPROFILE, 12345};
  for (HINI hini : others) {
    EXPECT_FALSE(PrfWriteProfileString(hini, kApp, "ipm", "C:\\X")) << hini;
    EXPECT_FALSE(PrfWriteProfileData(hini, kApp, nullptr, nullptr, 0)) << hini;
  }
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "C:\\USER"));
  for (HINI hini : others) {
    EXPECT_EQ(Query(kApp, "ipm", "default", nullptr, hini), "default") << hini;
  }
  EXPECT_EQ(Query(kApp, "ipm", "default"), "C:\\USER");
  // An application needs a name.
  EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, nullptr, "ipm", "x"));
  EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "", "ipm", "x"));
}

TEST_F(ProfileTest, NullKeyListsTheKeysNullApplicationListsApplications) {
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "1"));
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "hpp", "2"));
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Second", "k", "3"));
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "replaced keeps its place"));

  char buffer[64];
  ULONG n = PrfQueryProfileString(HINI_USERPROFILE, kApp, nullptr, nullptr, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), std::string("ipm\0hpp\0\0", 9));

  n = PrfQueryProfileString(HINI_USERPROFILE, nullptr, nullptr, nullptr, buffer, sizeof buffer);
  std::string apps = std::string(kApp) + '\0' + "Second" + '\0' + '\0';
  EXPECT_EQ(std::string(buffer, n), apps);

  // Only whole names are given when the buffer is short.
  n = PrfQueryProfileString(HINI_USERPROFILE, kApp, nullptr, nullptr, buffer, 7);
  EXPECT_EQ(std::string(buffer, n), std::string("ipm\0\0", 5));

  n = PrfQueryProfileString(HINI_USERPROFILE, "Nobody", nullptr, "dflt", buffer, sizeof buffer);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(buffer[0], '\0');
}

// Several processes write at once; none loses a value and none fails.
TEST_F(ProfileTest, SeveralProcessesWriteAtOnce) {
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  constexpr int kWriters = 4;
  constexpr int kKeys = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int k = 0; k < kKeys; ++k) {
        std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
        std::string value = "value of " + key;
        if (!PrfWriteProfileString(HINI_USERPROFILE, "Shared", key.c_str(), value.c_str()))
          ++failures;
        // Everyone also rewrites one common key.
        if (!PrfWriteProfileString(HINI_USERPROFILE, "Shared", "common", key.c_str())) ++failures;
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  // The parent writes through its own connections meanwhile.
  for (int k = 0; k < kKeys; ++k) {
    std::string key = "parent" + std::to_string(k);
    EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Shared", key.c_str(), key.c_str()));
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
  }
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
      EXPECT_EQ(Query("Shared", key.c_str(), "missing"), "value of " + key);
    }
  }
  for (int k = 0; k < kKeys; ++k) {
    std::string key = "parent" + std::to_string(k);
    EXPECT_EQ(Query("Shared", key.c_str(), "missing"), key);
  }
  std::string common = Query("Shared", "common", "missing");
  EXPECT_EQ(common.rfind("w", 0), 0u) << common;
}

// Ways a profile file can be damaged: not a database at all; a database
// whose header survived but whose pages did not; one cut short.
std::vector<std::string> DamagedProfiles(const std::string& valid) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "this is not a database, line " + std::to_string(i) + "\n";
  std::string pages = valid;
  for (size_t i = 100; i < pages.size(); ++i) pages[i] = static_cast<char>(0xA5 ^ (i * 7));
  std::string cut = valid.substr(0, 60);
  return {text, pages, cut};
}

TEST_F(ProfileTest, ADamagedFileIsReadAsEmptyRefusesWritesAndIsKept) {
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "C:\\SAVED"));
  const std::string valid = ProfileBytes();
  ASSERT_GT(valid.size(), 512u);

  const std::vector<std::string> damaged = DamagedProfiles(valid);
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE("damage " + std::to_string(i));
    // Each damage under a root of its own, so that it is told anew.
    test_support::TempSystem fresh;
    ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
    {
      std::ofstream out(os2::prf::ProfilePath(), std::ios::binary);
      out << damaged[i];
    }

    testing::internal::CaptureStderr();
    ULONG n = 0;
    std::string first = Query(kApp, "ipm", "C:\\VORBEX", &n);
    BOOL wrote = PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "C:\\NEW");
    BOOL removed = PrfWriteProfileData(HINI_USERPROFILE, kApp, nullptr, nullptr, 0);
    std::string second = Query(kApp, "ipm", "C:\\VORBEX");
    std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(first, "C:\\VORBEX");
    EXPECT_EQ(n, 10u);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(removed);
    EXPECT_EQ(second, "C:\\VORBEX");
    EXPECT_TRUE(ProfileBytes() == damaged[i]) << "the damaged file was changed";
    // Told once, naming the file.
    size_t at = said.find("damaged");
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find("damaged", at + 1), std::string::npos) << said;
    EXPECT_NE(said.find("profile.sqlite"), std::string::npos) << said;
  }
}

// The damage is told once per process and file: a later call is quiet, and
// after the process reset (a test's fresh start) it is told again.
TEST_F(ProfileTest, DamageIsToldOncePerProcessUntilTheProcessReset) {
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "C:\\SAVED"));
  const std::string damaged = DamagedProfiles(ProfileBytes()).front();
  test_support::TempSystem fresh;
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  std::ofstream(os2::prf::ProfilePath(), std::ios::binary) << damaged;
  auto toldOnQuery = [this] {
    testing::internal::CaptureStderr();
    Query(kApp, "ipm", "C:\\VORBEX");
    return testing::internal::GetCapturedStderr().find("damaged") != std::string::npos;
  };
  EXPECT_TRUE(toldOnQuery());
  EXPECT_FALSE(toldOnQuery()) << "told already";
  os2::ResetProcessForTesting();
  EXPECT_TRUE(toldOnQuery()) << "told again after the reset";
}

TEST_F(ProfileTest, AProfileThatIsNotAFileFailsWithoutHarm) {
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  ASSERT_EQ(mkdir(os2::prf::ProfilePath().c_str(), 0777), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Query(kApp, "ipm", "C:\\VORBEX"), "C:\\VORBEX");
  EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "C:\\NEW"));
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("profile.sqlite"), std::string::npos) << said;
}

TEST_F(ProfileTest, AnUnusableRootIsNamedWithTheReason) {
  std::string file = system_.Base() + "/plainfile";
  std::ofstream(file) << "not a folder";
  std::string root = file + "/root";
  setenv("OS2_ROOT", root.c_str(), 1);
  os2::ResetSystemForTesting();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "C:\\NEW"));
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(root), std::string::npos) << said;
  APIRET rc = os2::EnsureSystem();
  ASSERT_NE(rc, NO_ERROR);
  const char* reason = os2::MessageText(rc);
  ASSERT_NE(reason, nullptr);
  EXPECT_NE(said.find(reason), std::string::npos) << said;
}

}  // namespace

namespace {

off_t FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// A write in a child process that ends as given: normally (exit, the
// checkpoint at the end runs) or at once (_exit, as in a crash of the run).
void WriteInChild(const char* key, bool normalExit) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const bool ok = PrfWriteProfileString(HINI_USERPROFILE, "Logged", key, "written");
    if (normalExit) exit(ok ? 0 : 1);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

// Commits go to the write-ahead log; a run that ends moves the log into the
// database, and one that ends at once leaves a log the next run reads.
TEST_F(ProfileTest, CommitsGoToTheLogWhichTheEndOfARunCheckpoints) {
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  const std::string wal = os2::prf::ProfilePath() + "-wal";
  WriteInChild("first", false);
  EXPECT_GT(FileSize(wal), 0) << "the commit is in the log";
  {
    os2::prf::ProfileDb db(os2::prf::ProfileDb::Access::Read, "SELECT 1");
    ASSERT_TRUE(db.ok());
    os2::prf::Statement mode(db, "PRAGMA journal_mode");
    ASSERT_EQ(mode.Step(), SQLITE_ROW);
    EXPECT_EQ(mode.ColumnText(0), "wal");
  }
  EXPECT_EQ(Query("Logged", "first", "missing"), "written");
  WriteInChild("second", true);
  EXPECT_LE(FileSize(wal), 0) << "the log was moved into the database";
  EXPECT_EQ(Query("Logged", "first", "missing"), "written");
  EXPECT_EQ(Query("Logged", "second", "missing"), "written");
}

// A new profile is made under a hidden name and then given its own: after
// the first write the folder holds the profile alone (beside its log), with
// the mode SQLite would give it, in log mode, holding the value.
TEST_F(ProfileTest, ANewProfileIsMadeWholeThenNamed) {
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  ASSERT_FALSE(ProfileExists());
  const mode_t before = umask(027);
  const bool written = PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "C:\\NEW");
  umask(before);
  ASSERT_TRUE(written);
  struct stat info;
  ASSERT_EQ(stat(os2::prf::ProfilePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  const std::string folder = os2::prf::ProfilePath().substr(0, os2::prf::ProfilePath().rfind('/'));
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> hidden;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] == '.' && strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
      hidden.push_back(entry->d_name);
  closedir(dir);
  EXPECT_TRUE(hidden.empty()) << "left: " << (hidden.empty() ? "" : hidden.front());
  {
    os2::prf::ProfileDb db(os2::prf::ProfileDb::Access::Read, "SELECT 1");
    ASSERT_TRUE(db.ok());
    os2::prf::Statement mode(db, "PRAGMA journal_mode");
    ASSERT_EQ(mode.Step(), SQLITE_ROW);
    EXPECT_EQ(mode.ColumnText(0), "wal");
  }
  EXPECT_EQ(Query(kApp, "ipm", "missing"), "C:\\NEW");
}
