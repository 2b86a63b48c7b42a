// The file operations of the removal against a fresh emulated system: the
// "del" command quotes a directory with a blank, and a path or command line
// that would not fit its 260-byte buffer is refused with a box, never cut.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/installer_state.h"
#include "platform/pm/backend.h"
#include "tests/support/recording_backend.h"
#include "tests/support/reset.h"
#include "tests/support/temp_system.h"
#include "uninstall/uninstall.h"

namespace {

using test_support::Box;

class UninstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::ResetEverything();
    pm::SetBackendForTesting(&backend_);
    logPath_ = sys_.Base() + "/test.log";
    installer.InstallLog = fopen(logPath_.c_str(), "w");
    ASSERT_NE(installer.InstallLog, nullptr);
  }
  void TearDown() override { test_support::ResetEverything(); }
  std::string Log() {
    fflush(installer.InstallLog);
    std::ifstream in(logPath_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // C:\ and a directory name of n characters.
  static std::string LongDir(size_t n, char fill = 'L') { return "C:\\" + std::string(n, fill); }

  test_support::TempSystem sys_;
  test_support::BoxRecorder backend_;
  std::string logPath_;
};

TEST_F(UninstallTest, DelClearsADirectoryWithABlankButNotItsSubdirectories) {
  sys_.WriteFile("C:\\My Dir\\a.txt", "a");
  sys_.WriteFile("C:\\My Dir\\b.dat", "b");
  sys_.WriteFile("C:\\My Dir\\sub\\c.txt", "c");
  sys_.WriteFile("C:\\My\\keep.txt", "k");  // what an unquoted "del C:\My" would reach

  EXPECT_EQ(DeleteAllInDirectory(0, "C:\\My Dir", "*.*"), 1);

  EXPECT_TRUE(backend_.boxes.empty());
  EXPECT_FALSE(sys_.Exists("C:\\My Dir\\a.txt"));
  EXPECT_FALSE(sys_.Exists("C:\\My Dir\\b.dat"));
  EXPECT_TRUE(sys_.Exists("C:\\My Dir\\sub\\c.txt"));
  EXPECT_TRUE(sys_.Exists("C:\\My\\keep.txt"));
  EXPECT_STREQ(installer.pathBuffer, "del \"C:\\My Dir\\*.*\"");
}

TEST_F(UninstallTest, AFailedDelIsReportedWithItsCommandLine) {
  EXPECT_EQ(DeleteAllInDirectory(0, "C:\\NOWHERE", "*.*"), 0);
  ASSERT_EQ(backend_.boxes.size(), 1u);
  EXPECT_EQ(backend_.boxes[0].caption, "del C:\\NOWHERE\\*.*");
  EXPECT_EQ(backend_.boxes[0].style, MB_OK | MB_ERROR);
  EXPECT_NE(backend_.boxes[0].text.find(" rc = "), std::string::npos);
}

// Each command line here is one character over 259 (or fits exactly): the
// directory exists with a file in it, which a refused command must leave.
TEST_F(UninstallTest, ADelCommandThatWouldNotFitIsRefusedNotCut) {
  struct Case {
    size_t nameLength;
    char fill;
    bool fits;
  };
  // "del " + "C:\" + name + "\*.*": 11 + name characters; quoted, 2 more.
  const Case cases[] = {{248, 'A', true}, {249, 'B', false}, {246, ' ', true}, {247, ' ', false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.nameLength) + (c.fill == ' ' ? " with blanks" : ""));
    std::string name(c.nameLength, c.fill);
    name.front() = 'D';
    name.back() = 'E';
    std::string dir = "C:\\" + name;
    sys_.WriteFile(dir + "\\f.txt", "f");
    backend_.boxes.clear();

    int result = DeleteAllInDirectory(0, dir.c_str(), "*.*");

    if (c.fits) {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(backend_.boxes.empty());
      EXPECT_FALSE(sys_.Exists(dir + "\\f.txt"));
    } else {
      EXPECT_EQ(result, 0);
      ASSERT_EQ(backend_.boxes.size(), 1u);
      EXPECT_EQ(backend_.boxes[0].caption, "del " + dir + "\\*.*");
      EXPECT_TRUE(sys_.Exists(dir + "\\f.txt"));
    }
  }
}

TEST_F(UninstallTest, ANamedFileWhosePathWouldNotFitCountsAsFailed) {
  std::string dir = LongDir(250);  // + "\vorbex.exe" is 264 characters
  EXPECT_EQ(DeleteFileWithLog(0, dir.c_str(), "vorbex.exe", 0), 0);
  ASSERT_EQ(backend_.boxes.size(), 1u);
  EXPECT_EQ(backend_.boxes[0].caption, dir + "\\vorbex.exe");
  EXPECT_EQ(Log(), "");  // refused before its "Deleting" text
}

TEST_F(UninstallTest, AGroupWhosePatternWouldNotFitIsSkipped) {
  std::string dir = LongDir(256);
  EXPECT_EQ(ConfirmDirectoryDelete(0, dir.c_str(), "*.*", "main program"), 0);
  ASSERT_EQ(backend_.boxes.size(), 1u);
  EXPECT_EQ(backend_.boxes[0].caption, dir + "\\*.*");
}

TEST_F(UninstallTest, LongSampleSubdirectoriesAreRefusedAndTheSequenceGoesOn) {
  // The sample directory's own del fits (254 characters); those of csource
  // and dialogs (262) do not.
  std::string sample = "C:\\" + std::string(243, 'S');
  sys_.WriteFile(sample + "\\main.c", "m");
  sys_.WriteFile(sample + "\\csource\\x.c", "x");
  strcpy(installer.installDir, "C:\\VORBEX");
  strcpy(installer.sampleDir, sample.c_str());

  EXPECT_EQ(RunUninstall(0), 1);

  std::vector<std::string> captions;
  for (const Box &b : backend_.boxes) captions.push_back(b.caption);
  const std::vector<std::string> expected = {
      "Confirm delete \\VORBEX.HLP",
      "Confirm delete of nelka files in " + sample,
      "del " + sample + "\\csource\\*.*",
      "del " + sample + "\\dialogs\\*.*",
  };
  EXPECT_EQ(captions, expected);
  EXPECT_FALSE(sys_.Exists(sample + "\\main.c"));
  EXPECT_TRUE(sys_.Exists(sample + "\\csource\\x.c"));
  EXPECT_NE(Log().find("Delete ini profile\n"), std::string::npos);
}

TEST_F(UninstallTest, TheDeletingTextIsNeverAFormat) {
  sys_.WriteFile("C:\\P%s%n\\vorbex.exe", "v");
  EXPECT_EQ(DeleteFileWithLog(0, "C:\\P%s%n", "vorbex.exe", 0), 1);
  EXPECT_EQ(Log(), "Deleting C:\\P%s%n\\vorbex.exe");
  EXPECT_FALSE(sys_.Exists("C:\\P%s%n\\vorbex.exe"));
}

}  // namespace
