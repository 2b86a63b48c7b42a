// The shared helpers of the installer's record: JoinPath and FileExists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "app/installer_state.h"
#include "platform/cp/system.h"
#include "tests/support/temp_system.h"

namespace {

using test_support::TempSystem;

// Each row checks which part of the name is dropped and whether a separator is added. For
// "C:\doc.pk@" the first four characters are "C:\d"; the backslash at index 2 is the last among
// them, so "doc.pk@" remains and is joined with one separator.
TEST(JoinPath, TableOfCases) {
  struct Case {
    std::string dir;
    std::string name;
    std::string joined;
  } cases[] = {
      {"C:\\VORBEX", "install.log", "C:\\VORBEX\\install.log"},
      {"D:\\INSTALL\\", "install.log", "D:\\INSTALL\\install.log"},
      {"C:\\", "x", "C:\\x"},
      {"C:\\VORBEX", "\\execute.pk@", "C:\\VORBEX\\execute.pk@"},
      {"C:\\VORBEX\\", "\\execute.pk@", "C:\\VORBEX\\execute.pk@"},
      {"C:\\VORBEX", "C:\\doc.pk@", "C:\\VORBEX\\doc.pk@"},
      {"C:\\VORBEX", "ab\\c", "C:\\VORBEX\\c"},           // a backslash among the first four
      {"C:\\VORBEX", "abc\\d", "C:\\VORBEX\\d"},          // the fourth character
      {"C:\\VORBEX", "abcd\\e", "C:\\VORBEX\\abcd\\e"},   // the fifth: kept
      {"C:\\VORBEX", "\\\\x", "C:\\VORBEX\\x"},           // the furthest of two
      {"C:\\VORBEX", "\\a\\b\\c", "C:\\VORBEX\\b\\c"},    // furthest within four
      {"C:\\VORBEX", "a\\", "C:\\VORBEX\\"},
      {"C:\\VORBEX", "", "C:\\VORBEX\\"},
      {"", "x", "\\x"},
  };
  for (const Case& c : cases) {
    // With the buffer full of "#", a missing terminator or a leftover of the previous case would
    // show in the comparison.
    std::memset(installer.joinBuffer, '#', sizeof installer.joinBuffer);
    char* got = JoinPath(c.dir.c_str(), c.name.c_str());
    ASSERT_NE(got, nullptr) << c.dir << " + " << c.name;
    // The result lies in the shared buffer and lasts only until the next JoinPath, so it is
    // compared before the loop goes on.
    EXPECT_EQ(got, installer.joinBuffer);
    EXPECT_EQ(std::string(got), c.joined) << c.dir << " + " << c.name;
  }
}

// The limit applies to the finished path, separator included. A directory of 259 characters with
// an empty name still needs a backslash and makes 260, which is refused; 258 characters plus their
// own backslash make 259 and fit.
TEST(JoinPath, ResultMustFit259Characters) {
  const std::string dir250 = "C:\\" + std::string(247, 'd');  // 250 characters
  struct Case {
    std::string dir;
    std::string name;
    bool fits;
  } cases[] = {
      {dir250, std::string(8, 'n'), true},    // 250 + 1 + 8 = 259
      {dir250, std::string(9, 'n'), false},   // 260
      {dir250 + "\\", std::string(8, 'n'), true},
      {dir250 + "\\", std::string(9, 'n'), false},
      {dir250, "C:\\" + std::string(8, 'n'), true},  // the dropped part does not count
      {std::string(259, 'd'), "", false},
      {std::string(258, 'd') + "\\", "", true},
      {std::string(300, 'd'), "x", false},
  };
  for (const Case& c : cases) {
    std::memset(installer.joinBuffer, '#', sizeof installer.joinBuffer);
    char* got = JoinPath(c.dir.c_str(), c.name.c_str());
    if (c.fits) {
      ASSERT_NE(got, nullptr) << c.dir.size() << " + " << c.name;
      EXPECT_LE(std::strlen(got), 259u);
    } else {
      EXPECT_EQ(got, nullptr) << c.dir.size() << " + " << c.name;
      // A refused join must empty the buffer itself, as the "#" fill proves; otherwise a caller
      // reading joinBuffer could take an earlier path for the result.
      EXPECT_EQ(installer.joinBuffer[0], '\0');
    }
  }
}

TEST(FileExists, OrdinaryFilesOnly) {
  TempSystem sys;
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);  // the first start seeds C:\CONFIG.SYS
  sys.WriteFile("C:\\Data\\file.txt", "x");
  sys.WriteFile("C:\\Data\\ro.txt", "x");
  // Read-only on the host too, to show that the search still finds such a file.
  ASSERT_EQ(chmod(sys.Host("C:\\Data\\ro.txt").c_str(), 0444), 0);
  sys.WriteFile("C:\\Data\\.hidden", "x");
  sys.WriteFile("C:\\Data\\Sub\\inner.txt", "x");
  // C:\Only holds nothing but a directory, so the pattern "C:\Only\*" must find nothing, while
  // "C:\Data\Sub\*" finds inner.txt.
  sys.WriteFile("C:\\Only\\Dirs\\x", "");
  // The path goes to the search as it stands, so patterns are valid input: one matching file is
  // enough for 1, but "Su*" matches only a directory and gives 0. Letter case and forward slashes
  // make no difference.
  struct Case {
    const char* path;
    int exists;
  } cases[] = {
      {"C:\\Data\\file.txt", 1},
      {"c:\\DATA\\FILE.TXT", 1},
      {"C:/Data/file.txt", 1},
      {"C:\\Data\\ro.txt", 1},
      {"C:\\Data\\Sub", 0},
      {"C:\\Data\\.hidden", 0},
      {"C:\\Data\\missing.txt", 0},
      {"C:\\Missing\\file.txt", 0},
      {"Q:\\file.txt", 0},
      {"C:\\Data\\*.txt", 1},
      {"C:\\Data\\r?.TXT", 1},
      {"C:\\Data\\*.none", 0},
      {"C:\\Data\\Su*", 0},
      {"C:\\Only\\*", 0},
      {"C:\\Data\\Sub\\*", 1},
      {"C:\\CONFIG.SYS", 1},  // seeded on first use
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
  // The system's handle is reused, so asking often costs nothing.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(FileExists("C:\\Data\\file.txt"), 1);
}

}  // namespace
