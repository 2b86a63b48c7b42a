// Which commands the interpreter runs, and that nothing else runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/cp/system.h"
#include "platform/os2.h"
#include "tests/support/temp_system.h"

namespace {

// Runs whole command lines through os2_system and judges them by return code, by what reaches
// stderr and by which files exist afterwards. SetUp calls EnsureSystem itself, so a system that
// cannot be prepared stops the test there instead of showing up as an odd return code from the
// command line.
class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(os2::EnsureSystem(), NO_ERROR); }
  test_support::TempSystem system_;
};

TEST_F(InterpreterTest, NullLineSaysAnInterpreterExists) { EXPECT_EQ(os2_system(nullptr), 1); }

TEST_F(InterpreterTest, EmptyLineDoesNothingAndSucceeds) {
  EXPECT_EQ(os2_system(""), 0);
  // Blanks and tabs alone split into no words, so RunLine returns 0 before it looks up a command.
  EXPECT_EQ(os2_system("  \t "), 0);
}

TEST_F(InterpreterTest, UnknownCommandsAreNotRecognised) {
  // The first word decides each case. "del.exe" fails because the table has an .exe form for
  // unpack but not for del, "deltree" shows that a name must match whole, and the pair of quotes
  // makes an empty word, which is looked up and refused, unlike an empty line.
  const char* lines[] = {
      "format C:",
      "cmd /c del C:\\X\\*.*",
      "C:\\OS2\\CMD.EXE",
      "del.exe C:\\X",
      "echo hello > C:\\made.txt",
      "sh -c true",
      "\"\" C:\\X",
      "deltree C:\\X",
  };
  for (const char* line : lines) {
    testing::internal::CaptureStderr();
    int rc = os2_system(line);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, ERROR_COMMAND_NOT_RECOGNIZED) << line;
    EXPECT_NE(said.find("SYS1041"), std::string::npos) << line << ": " << said;
    EXPECT_NE(said.find("not recognized"), std::string::npos) << line << ": " << said;
  }
  EXPECT_FALSE(system_.Exists("C:\\made.txt"));
}

TEST_F(InterpreterTest, CommandNamesIgnoreCase) {
  const char* names[] = {"del", "DEL", "Del", "erase", "ERASE"};
  for (const char* name : names) {
    // Written anew on each pass, since the pass before deleted it.
    system_.WriteFile("C:\\WORK\\gone.txt", "x");
    std::string line = std::string(name) + " C:\\WORK\\gone.txt";
    EXPECT_EQ(os2_system(line.c_str()), 0) << line;
    EXPECT_FALSE(system_.Exists("C:\\WORK\\gone.txt")) << line;
  }
}

TEST_F(InterpreterTest, UnpackIsBuiltIn) {
  // The built-in's own behaviour is tested with it; here only that the
  // interpreter hands it the line rather than refusing the name.
  const char* lines[] = {"unpack", "UNPACK.EXE", "Unpack C:\\none.pk@ C:\\"};
  for (const char* line : lines) {
    testing::internal::CaptureStderr();
    int rc = os2_system(line);
    // The text is dropped, but the capture must be ended before the next pass can start another.
    testing::internal::GetCapturedStderr();
    EXPECT_NE(rc, ERROR_COMMAND_NOT_RECOGNIZED) << line;
    EXPECT_NE(rc, 0) << line;
  }
}

// Characters a shell would act on are parts of words here: a second command
// never runs, and no redirection makes a file.
TEST_F(InterpreterTest, ShellCharactersStartNothing) {
  system_.WriteFile("C:\\WORK\\a.txt", "a");
  // After del, the operators are just more file patterns: the first line gives C:\WORK\none.txt,
  // &, echo and x>C:\made.txt. None of them names a.txt, so it must survive.
  const char* lines[] = {
      "del C:\\WORK\\none.txt & echo x>C:\\made.txt",
      "del C:\\WORK\\none.txt | tee C:\\made.txt",
      "del C:\\WORK\\none.txt; touch C:\\made.txt",
      "del C:\\WORK\\none.txt && touch C:\\made.txt",
      "del $(touch C:\\made.txt)",
      "del `touch C:\\made.txt`",
      "del C:\\WORK\\none.txt > C:\\made.txt",
  };
  for (const char* line : lines) {
    testing::internal::CaptureStderr();
    int rc = os2_system(line);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(rc, 0) << line;
    EXPECT_FALSE(system_.Exists("C:\\made.txt")) << line;
    EXPECT_TRUE(system_.Exists("C:\\WORK\\a.txt")) << line;
  }
  struct stat info;
  EXPECT_NE(stat((system_.Base() + "/made.txt").c_str(), &info), 0);
}

}  // namespace
