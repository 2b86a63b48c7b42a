// The built-in del: which files go, which stay, and the return codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cmd/builtins.h"
#include "platform/cp/system.h"
#include "platform/os2.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_system.h"

namespace {

using Names = std::vector<std::string>;

// C:\WORK holds four files, a directory whose name looks like a file, and a
// subdirectory with files of the same names.
const Names kWorkFiles = {"C:\\WORK\\a.txt", "C:\\WORK\\B.TXT", "C:\\WORK\\c.doc",
                          "C:\\WORK\\noext"};
const Names kSubFiles = {"C:\\WORK\\sub\\a.txt", "C:\\WORK\\sub\\c.doc",
                         "C:\\WORK\\d.txt\\inner.txt"};

class DelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
    for (const std::string& file : kWorkFiles) system_.WriteFile(file, file);
    for (const std::string& file : kSubFiles) system_.WriteFile(file, file);
  }

  int Del(const std::string& args) {
    testing::internal::CaptureStderr();
    int rc = os2_system(("del " + args).c_str());
    said_ = testing::internal::GetCapturedStderr();
    return rc;
  }

  void MakeDir(const std::string& os2Path) {
    ASSERT_EQ(mkdir(system_.Host(os2Path).c_str(), 0777), 0) << os2Path;
  }

  test_support::TempSystem system_;
  std::string said_;
};

struct DelCase {
  const char* args;
  int rc;
  Names gone;  // every other file of the fixture must still be there
};

TEST_F(DelTest, DeletesTheMatchingFilesOfOneDirectoryOnly) {
  const DelCase cases[] = {
      {"C:\\WORK\\*.txt", NO_ERROR, {"C:\\WORK\\a.txt", "C:\\WORK\\B.TXT"}},
      {"C:\\WORK\\*.*", NO_ERROR, kWorkFiles},
      {"C:\\WORK\\*", NO_ERROR, kWorkFiles},
      {"c:\\work\\A.TXT", NO_ERROR, {"C:\\WORK\\a.txt"}},
      {"C:/WORK/b.txt", NO_ERROR, {"C:\\WORK\\B.TXT"}},
      {"C:\\WORK\\?.doc", NO_ERROR, {"C:\\WORK\\c.doc"}},
      {"C:\\WORK\\*.txt C:\\WORK\\*.doc",
       NO_ERROR,
       {"C:\\WORK\\a.txt", "C:\\WORK\\B.TXT", "C:\\WORK\\c.doc"}},
      {"/N C:\\WORK\\c.doc", NO_ERROR, {"C:\\WORK\\c.doc"}},
      {"C:\\WORK\\c.doc /n", NO_ERROR, {"C:\\WORK\\c.doc"}},
      // Nothing matches: 2, and nothing goes.
      {"C:\\WORK\\*.xyz", ERROR_FILE_NOT_FOUND, {}},
      {"C:\\WORK\\sub\\*.xyz", ERROR_FILE_NOT_FOUND, {}},
      // Every pattern must match; the ones that do are still deleted.
      {"C:\\WORK\\*.xyz C:\\WORK\\*.doc", ERROR_FILE_NOT_FOUND, {"C:\\WORK\\c.doc"}},
      // A missing directory on the way: 3.
      {"C:\\MISSING\\*.*", ERROR_PATH_NOT_FOUND, {}},
      {"C:\\WORK\\nosub\\a.txt", ERROR_PATH_NOT_FOUND, {}},
      // A directory named alone is neither deleted nor emptied.
      {"C:\\WORK\\sub", ERROR_ACCESS_DENIED, {}},
      {"C:\\WORK\\d.txt", ERROR_ACCESS_DENIED, {}},
      // Switches del does not take here, and no name at all: 87.
      {"/P C:\\WORK\\*.txt", ERROR_INVALID_PARAMETER, {}},
      {"", ERROR_INVALID_PARAMETER, {}},
      {"/N", ERROR_INVALID_PARAMETER, {}},
  };
  for (const DelCase& c : cases) {
    SetUp();  // put back what the previous case deleted
    EXPECT_EQ(Del(c.args), c.rc) << "del " << c.args << "\n" << said_;
    if (c.rc != NO_ERROR) {
      EXPECT_FALSE(said_.empty()) << "del " << c.args << " failed without a word";
    }
    for (const Names* set : {&kWorkFiles, &kSubFiles}) {
      for (const std::string& file : *set) {
        bool expectGone = std::find(c.gone.begin(), c.gone.end(), file) != c.gone.end();
        EXPECT_EQ(system_.Exists(file), !expectGone) << "del " << c.args << ": " << file;
      }
    }
    EXPECT_TRUE(system_.Exists("C:\\WORK\\sub")) << "del " << c.args;
    EXPECT_TRUE(system_.Exists("C:\\WORK\\d.txt")) << "del " << c.args;
  }
}

// Names are the system's text (code page 850: 0x81 is ü); what del says of
// them reaches the host's standard error as UTF-8, with the one prefix.
TEST_F(DelTest, ItsMessagesNameFilesInUtf8) {
  EXPECT_EQ(Del("C:\\WORK\\Gr\x81n.txt"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(said_.rfind("vorbex: del: C:\\WORK\\Gr\xC3\xBCn.txt: ", 0), 0u) << said_;
}

TEST_F(DelTest, ReadOnlyFilesAreKeptAndReported) {
  ASSERT_EQ(chmod(system_.Host("C:\\WORK\\B.TXT").c_str(), 0444), 0);
  EXPECT_EQ(Del("C:\\WORK\\*.txt"), ERROR_ACCESS_DENIED);
  EXPECT_NE(said_.find("B.TXT"), std::string::npos) << said_;
  EXPECT_TRUE(system_.Exists("C:\\WORK\\B.TXT"));
  EXPECT_FALSE(system_.Exists("C:\\WORK\\a.txt"));  // the others still go
  EXPECT_TRUE(system_.Exists("C:\\WORK\\c.doc"));
}

TEST_F(DelTest, ADirectoryThatCannotBeWrittenKeepsItsFiles) {
  test_support::AsOrdinaryUser user(system_.Base());
  if (!user.ok()) GTEST_SKIP() << user.why();
  std::string host = system_.Host("C:\\WORK\\sub");
  ASSERT_EQ(chmod(host.c_str(), 0555), 0);
  EXPECT_EQ(Del("C:\\WORK\\sub\\*.*"), ERROR_ACCESS_DENIED);
  chmod(host.c_str(), 0755);
  EXPECT_TRUE(system_.Exists("C:\\WORK\\sub\\a.txt"));
}

TEST_F(DelTest, HiddenFilesAreNotSeen) {
  system_.WriteFile("C:\\WORK\\.hidden", "h");
  EXPECT_EQ(Del("C:\\WORK\\*.*"), NO_ERROR);
  EXPECT_TRUE(system_.Exists("C:\\WORK\\.hidden"));
  EXPECT_EQ(Del("C:\\WORK\\.hidden"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(system_.Exists("C:\\WORK\\.hidden"));
}

// A killed install's temporary files are not the user's hidden files: del
// in their folder removes those whose writer is gone, and only those.
TEST_F(DelTest, AKilledRunsTemporaryFilesGoWithTheFolder) {
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string leftover = "C:\\WORK\\.unpack-" + std::to_string(dead) + "-AbC123";
  const std::string running = "C:\\WORK\\.unpack-" + std::to_string(getppid()) + "-AbC123";
  system_.WriteFile(leftover, "part");
  system_.WriteFile(running, "part");
  system_.WriteFile("C:\\WORK\\.hidden", "h");
  EXPECT_EQ(Del("C:\\WORK\\*.txt"), NO_ERROR);
  EXPECT_FALSE(system_.Exists(leftover));
  EXPECT_TRUE(system_.Exists(running)) << "its writer runs";
  EXPECT_TRUE(system_.Exists("C:\\WORK\\.hidden"));
  EXPECT_TRUE(system_.Exists("C:\\WORK\\c.doc"));
}

TEST_F(DelTest, LinksAreDeletedButNotFollowed) {
  system_.WriteFile("C:\\OUT\\target.txt", "kept");
  system_.WriteFile("C:\\OUT\\dir\\inside.txt", "kept");
  ASSERT_EQ(symlink(system_.Host("C:\\OUT\\target.txt").c_str(),
                    system_.Host("C:\\WORK\\link.txt").c_str()),
            0);
  ASSERT_EQ(
      symlink(system_.Host("C:\\OUT\\dir").c_str(), system_.Host("C:\\WORK\\linkdir").c_str()), 0);
  EXPECT_EQ(Del("C:\\WORK\\*.*"), NO_ERROR);
  EXPECT_FALSE(system_.Exists("C:\\WORK\\link.txt"));
  EXPECT_EQ(system_.ReadFile("C:\\OUT\\target.txt"), "kept");
  EXPECT_TRUE(system_.Exists("C:\\WORK\\linkdir"));
  EXPECT_TRUE(system_.Exists("C:\\OUT\\dir\\inside.txt"));
}

TEST_F(DelTest, RelativeToTheCurrentDirectory) {
  system_.ChangeDir("C:\\WORK");
  EXPECT_EQ(Del("*.txt"), NO_ERROR);
  EXPECT_FALSE(system_.Exists("C:\\WORK\\a.txt"));
  EXPECT_TRUE(system_.Exists("C:\\WORK\\c.doc"));
  EXPECT_EQ(Del("sub\\c.doc"), NO_ERROR);
  EXPECT_FALSE(system_.Exists("C:\\WORK\\sub\\c.doc"));
  EXPECT_EQ(Del("\\WORK\\noext"), NO_ERROR);
  EXPECT_FALSE(system_.Exists("C:\\WORK\\noext"));
}

TEST_F(DelTest, CalledDirectlyWithWordsAlreadySplit) {
  MakeDir("C:\\With Blank");
  system_.WriteFile("C:\\With Blank\\x.txt", "x");
  EXPECT_EQ(os2::cmd::BuiltinDel({"C:\\With Blank\\*.txt"}), NO_ERROR);
  EXPECT_FALSE(system_.Exists("C:\\With Blank\\x.txt"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(os2::cmd::BuiltinDel({}), ERROR_INVALID_PARAMETER);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Usage"), std::string::npos);
}

// Directory names with characters a shell would act on are plain names: the
// command line quotes them when they hold a blank and del finds them.
TEST_F(DelTest, ShellCharactersInPathsArePlainCharacters) {
  const char* dirs[] = {"a&b",           "semi;colon",   "100%PATH%",
                        "$(touch made)", "`touch made`", "two words & more",
                        "it's",          "$HOME",        "x!y"};
  for (const char* dir : dirs) {
    std::string os2Dir = std::string("C:\\") + dir;
    system_.WriteFile(os2Dir + "\\f.txt", "f");
    system_.WriteFile(os2Dir + "\\keep.doc", "k");
    char quoted[300];
    ASSERT_GE(os2_quote_path((os2Dir + "\\*.txt").c_str(), quoted, sizeof quoted), 0);
    EXPECT_EQ(Del(quoted), NO_ERROR) << "del " << quoted << "\n" << said_;
    EXPECT_FALSE(system_.Exists(os2Dir + "\\f.txt")) << dir;
    EXPECT_TRUE(system_.Exists(os2Dir + "\\keep.doc")) << dir;
  }
  struct stat info;
  EXPECT_NE(stat((system_.Base() + "/made").c_str(), &info), 0);
  EXPECT_FALSE(system_.Exists("C:\\made"));
}

TEST_F(DelTest, UnattendedEvenForEveryFile) {
  // OS/2's del would ask "Are you sure" for *.*; here nothing may read the
  // terminal, so standard input is closed while it runs.
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);
  int rc = Del("C:\\WORK\\*.*");
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(rc, NO_ERROR);
  EXPECT_FALSE(system_.Exists("C:\\WORK\\a.txt"));
  EXPECT_TRUE(said_.empty()) << said_;
}

}  // namespace
