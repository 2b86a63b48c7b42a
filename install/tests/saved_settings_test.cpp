// The directories remembered in the user profile.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/installer_state.h"
#include "install/saved_settings.h"
#include "install/tests/step_harness.h"

namespace {

using steps::testing::StepHarness;
using Lines = std::vector<std::string>;

constexpr const char* kApp = "Program Maintenance VORBEX";

void Poison() {
  memset(installer.installDir, 'x', sizeof installer.installDir - 1);
  memset(installer.helpDir, 'x', sizeof installer.helpDir - 1);
  memset(installer.sampleDir, 'x', sizeof installer.sampleDir - 1);
}

void Set(char* field, const std::string& text) { CopyText(field, kDirSize, text.c_str()); }

TEST(SavedSettingsTest, DefaultsWhenNothingIsSaved) {
  StepHarness world;
  Poison();
  LoadSavedPaths();
  EXPECT_STREQ(installer.installDir, "C:\\VORBEX");
  EXPECT_STREQ(installer.helpDir, "");
  EXPECT_STREQ(installer.sampleDir, "C:\\VORBEX\\NELKA");
  EXPECT_EQ(world.Log(), "");
  EXPECT_EQ(world.Transcript(), Lines{});
}

TEST(SavedSettingsTest, RoundTrip) {
  StepHarness world;
  std::string longest = "D:\\" + std::string(256, 'p');  // 259 characters
  Set(installer.installDir, "D:\\TOOLS\\VORBEX");
  Set(installer.helpDir, "");
  Set(installer.sampleDir, longest);
  SaveInstallPaths();
  EXPECT_EQ(world.Log(), "Profile Updated\r\n");

  char stored[kDirSize];
  PrfQueryProfileString(HINI_USERPROFILE, kApp, "ipm", "none", stored, sizeof stored);
  EXPECT_STREQ(stored, "D:\\TOOLS\\VORBEX");

  Poison();
  LoadSavedPaths();
  EXPECT_STREQ(installer.installDir, "D:\\TOOLS\\VORBEX");
  EXPECT_STREQ(installer.helpDir, "");
  EXPECT_EQ(std::string(installer.sampleDir), longest);

  // A later install replaces all three.
  Set(installer.installDir, "C:\\V2");
  Set(installer.helpDir, "C:\\OS2\\HELP");
  Set(installer.sampleDir, "C:\\V2\\NELKA");
  SaveInstallPaths();
  Poison();
  LoadSavedPaths();
  EXPECT_STREQ(installer.installDir, "C:\\V2");
  EXPECT_STREQ(installer.helpDir, "C:\\OS2\\HELP");
  EXPECT_STREQ(installer.sampleDir, "C:\\V2\\NELKA");
}

TEST(SavedSettingsTest, ALongerStoredTextArrivesCut) {
  StepHarness world;
  std::string tooLong(300, 'h');
  PrfWriteProfileString(HINI_USERPROFILE, kApp, "hpp", tooLong.c_str());
  LoadSavedPaths();
  EXPECT_EQ(std::string(installer.helpDir), tooLong.substr(0, 259));
}

TEST(SavedSettingsTest, DeleteRemovesTheApplicationOnly) {
  StepHarness world;
  PrfWriteProfileString(HINI_USERPROFILE, "Another Program", "key", "kept");
  Set(installer.installDir, "E:\\VX");
  Set(installer.helpDir, "E:\\HELP");
  Set(installer.sampleDir, "E:\\VX\\N");
  SaveInstallPaths();

  DeleteSavedSettings();
  EXPECT_EQ(world.Log(), "Profile Updated\r\nDelete ini profile\r\n");
  Poison();
  LoadSavedPaths();
  EXPECT_STREQ(installer.installDir, "C:\\VORBEX");
  EXPECT_STREQ(installer.helpDir, "");
  EXPECT_STREQ(installer.sampleDir, "C:\\VORBEX\\NELKA");
  char other[kDirSize];
  PrfQueryProfileString(HINI_USERPROFILE, "Another Program", "key", "gone", other, sizeof other);
  EXPECT_STREQ(other, "kept");
}

}  // namespace
