// The directories remembered in the user profile.
#include <gtest/gtest.h>
#include <string.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/installer_state.h"
#include "install/saved_settings.h"
#include "tests/support/step_harness.h"
#include "platform/cp/system.h"
#include "platform/prf/profile_db.h"

namespace {

using test_support::StepHarness;
using Lines = std::vector<std::string>;

// The tests use this name to reach the profile directly, so it has to equal the one the saving and
// loading code uses.
constexpr const char* kApp = "Program Maintenance VORBEX";

// Makes the three fields recognisably wrong before a load, so that one the load leaves untouched
// shows as a run of x. The last byte of each is not written: it has to be zero already for the
// text to end.
void Poison() {
  memset(installer.installDir, 'x', sizeof installer.installDir - 1);
  memset(installer.helpDir, 'x', sizeof installer.helpDir - 1);
  memset(installer.sampleDir, 'x', sizeof installer.sampleDir - 1);
}

// A pointer does not carry the field's size, so this suits fields of kDirSize bytes and no smaller
// ones.
void Set(char* field, const std::string& text) { CopyText(field, kDirSize, text.c_str()); }

TEST(SavedSettingsTest, DefaultsWhenNothingIsSaved) {
  StepHarness world;
  Poison();
  LoadSavedPaths();
  EXPECT_STREQ(installer.installDir, "C:\\VORBEX");
  EXPECT_STREQ(installer.helpDir, "");
  EXPECT_STREQ(installer.sampleDir, "C:\\VORBEX\\NELKA");
  // Finding nothing saved is a normal first run: it is neither logged nor shown.
  EXPECT_EQ(world.Log(), "");
  EXPECT_EQ(world.Transcript(), Lines{});
}

TEST(SavedSettingsTest, RoundTrip) {
  StepHarness world;
  // 3 + 256 characters, the longest text that comes back whole; the test after this one shows a
  // longer one being cut.
  std::string longest = "D:\\" + std::string(256, 'p');  // 259 characters
  Set(installer.installDir, "D:\\TOOLS\\VORBEX");
  Set(installer.helpDir, "");
  Set(installer.sampleDir, longest);
  SaveInstallPaths(world.Dialog());
  EXPECT_EQ(world.Log(), "Profile Updated\r\n");

  char stored[kDirSize];
  // Reads past LoadSavedPaths, with a default unlike the saved text, so a key that was not written
  // cannot pass for one that was.
  PrfQueryProfileString(HINI_USERPROFILE, kApp, "ipm", "none", stored, sizeof stored);
  EXPECT_STREQ(stored, "D:\\TOOLS\\VORBEX");

  // Without this the fields would still hold what was just saved, and a load that did nothing
  // would pass.
  Poison();
  LoadSavedPaths();
  EXPECT_STREQ(installer.installDir, "D:\\TOOLS\\VORBEX");
  // A directory saved as empty comes back empty.
  EXPECT_STREQ(installer.helpDir, "");
  EXPECT_EQ(std::string(installer.sampleDir), longest);

  // A later install replaces all three.
  Set(installer.installDir, "C:\\V2");
  Set(installer.helpDir, "C:\\OS2\\HELP");
  Set(installer.sampleDir, "C:\\V2\\NELKA");
  SaveInstallPaths(world.Dialog());
  Poison();
  LoadSavedPaths();
  EXPECT_STREQ(installer.installDir, "C:\\V2");
  EXPECT_STREQ(installer.helpDir, "C:\\OS2\\HELP");
  EXPECT_STREQ(installer.sampleDir, "C:\\V2\\NELKA");
}

TEST(SavedSettingsTest, ALongerStoredTextArrivesCut) {
  StepHarness world;
  std::string tooLong(300, 'h');
  // Written directly, since a text of 300 characters does not fit the installer's own field.
  PrfWriteProfileString(HINI_USERPROFILE, kApp, "hpp", tooLong.c_str());
  LoadSavedPaths();
  // The first 259 characters arrive; the overlong text is neither refused nor replaced by the
  // default.
  EXPECT_EQ(std::string(installer.helpDir), tooLong.substr(0, 259));
}

TEST(SavedSettingsTest, DeleteRemovesTheApplicationOnly) {
  StepHarness world;
  // A neighbour in the same profile, to show that the removal is confined to the installer's own
  // entries.
  PrfWriteProfileString(HINI_USERPROFILE, "Another Program", "key", "kept");
  Set(installer.installDir, "E:\\VX");
  Set(installer.helpDir, "E:\\HELP");
  Set(installer.sampleDir, "E:\\VX\\N");
  SaveInstallPaths(world.Dialog());

  DeleteSavedSettings(world.Dialog());
  EXPECT_EQ(world.Log(), "Profile Updated\r\nDelete ini profile\r\n");
  Poison();
  // With its entries gone, a load gives the same defaults as on a first run.
  LoadSavedPaths();
  EXPECT_STREQ(installer.installDir, "C:\\VORBEX");
  EXPECT_STREQ(installer.helpDir, "");
  EXPECT_STREQ(installer.sampleDir, "C:\\VORBEX\\NELKA");
  char other[kDirSize];
  // The default differs from the stored text: "gone" would mean that the neighbour was removed
  // too.
  PrfQueryProfileString(HINI_USERPROFILE, "Another Program", "key", "gone", other, sizeof other);
  EXPECT_STREQ(other, "kept");
}

// Holds the profile locked the way another program writing it would.
class ProfileLock {
 public:
  // An exclusive transaction keeps other connections from writing until this one closes. The
  // checks are EXPECT because a constructor cannot use ASSERT, which returns from the function.
  ProfileLock() {
    EXPECT_EQ(sqlite3_open(os2::prf::ProfilePath().c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~ProfileLock() { sqlite3_close(db_); }  // rolls back

 private:
  sqlite3* db_ = nullptr;
};

// A profile that cannot take the write: the failure is logged with its code
// in place of "Profile Updated" and shown in one box naming the step; the
// uninstall's removal likewise.
TEST(SavedSettingsTest, AFailedWriteIsLoggedAndShown) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    int rc;
  };
  // Opening the stream cuts any existing file, and 4096 equal bytes are no SQLite header.
  auto damage = [] {
    std::ofstream(os2::prf::ProfilePath(), std::ios::binary) << std::string(4096, 'd');
  };
  // mkdir works only while nothing stands at that path, so this has to run before a profile is
  // created there.
  auto notAFile = [] { mkdir(os2::prf::ProfilePath().c_str(), 0777); };
  const Case cases[] = {
      {"damaged", damage, 13},
      {"not a file", notAFile, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One answer for the save's box and one for the removal's.
    StepHarness world({"answer ok", "answer ok"});
    ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
    c.spoil();
    Set(installer.installDir, "C:\\VORBEX");
    ::testing::internal::CaptureStderr();
    SaveInstallPaths(world.Dialog());
    DeleteSavedSettings(world.Dialog());
    ::testing::internal::GetCapturedStderr();
    std::string code = std::to_string(c.rc);
    // The removal logs its name before it tries, so its failure follows as a line of its own; a
    // failed save leaves just the error.
    EXPECT_EQ(world.LogLines(), (Lines{"Error - Profile update failed rc = " + code,
                                       "Delete ini profile",
                                       "Error - Delete ini profile failed rc = " + code}));
    Lines transcript = world.Transcript();
    // Two boxes of four lines: the box, its text and two for the answer. Index 4 below therefore
    // opens the second box.
    ASSERT_EQ(transcript.size(), 8u) << ::testing::PrintToString(transcript);
    EXPECT_EQ(transcript[0], "box error @Update profile");
    EXPECT_NE(transcript[1].find("rc = " + code), std::string::npos) << transcript[1];
    EXPECT_EQ(transcript[4], "box error @Delete ini profile");
  }
}

// A profile another program keeps locked: one bounded wait, then the box;
// the calls after it do not wait again while the lock stays.
TEST(SavedSettingsTest, ALockedProfileCostsOneWait) {
  StepHarness world({"answer ok", "answer ok"});
  // Has to come before the lock, which would refuse this write as well.
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, kApp, "ipm", "C:\\OLD"));
  Set(installer.installDir, "C:\\NEW");
  // Declared after the harness and so destroyed before it: the profile is released before the
  // harness is taken down.
  ProfileLock lock;
  ::testing::internal::CaptureStderr();
  auto start = std::chrono::steady_clock::now();
  SaveInstallPaths(world.Dialog());
  DeleteSavedSettings(world.Dialog());
  auto waited = std::chrono::steady_clock::now() - start;
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(world.LogLines(), (Lines{"Error - Profile update failed rc = 32", "Delete ini profile",
                                     "Error - Delete ini profile failed rc = 32"}));
  EXPECT_EQ(world.Transcript().at(0), "box error @Update profile");
  // Each call alone would wait five seconds.
  EXPECT_LT(waited, std::chrono::seconds(9));
}

}  // namespace
