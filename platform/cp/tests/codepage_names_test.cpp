// National characters in names: OS/2 names are code-page text (850 here),
// the host's names their UTF-8 forms; names are found ignoring case through
// the code page's case map, limits count the code page's bytes, and a host
// entry with no OS/2 form is invisible.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "platform/cp/system.h"
#include "platform/os2.h"
#include "tests/support/files.h"
#include "tests/support/temp_system.h"

namespace {

using os2::Lookup;
using os2::ResolvedPath;
using test_support::TempSystem;

// An OS/2 name written in UTF-8 in this file, in code page 850.
std::string Cp(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(codepage::FromUtf8(850, utf8, out)) << utf8;
  return out;
}

void Touch(const std::string& host) {
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << host << ": " << std::strerror(errno);
  close(fd);
}

// Every name DosFindFirst and DosFindNext give for a pattern, in order.
std::vector<std::string> Found(const std::string& pattern) {
  std::vector<std::string> names;
  HDIR h = HDIR_CREATE;
  FILEFINDBUF3 buf;
  ULONG count = 1;
  APIRET rc =
      DosFindFirst(pattern.c_str(), &h, FILE_DIRECTORY, &buf, sizeof buf, &count, FIL_STANDARD);
  while (rc == NO_ERROR) {
    names.emplace_back(buf.achName, buf.cchName);
    count = 1;
    rc = DosFindNext(h, &buf, sizeof buf, &count);
  }
  if (!names.empty()) DosFindClose(h);
  return names;
}

class CodepageNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(codepage::Current(), 850u);
    // Host names in UTF-8, as a host user makes them.
    sys.WriteFile("C:\\PRÜFUNG\\Müller.txt", "m");
    sys.WriteFile("C:\\Café\\crème.txt", "c");
    sys.WriteFile("C:\\Àrbol\\x", "");
    sys.WriteFile("C:\\Niño\\x", "");
    sys.WriteFile("C:\\Øl\\x", "");
    sys.WriteFile("C:\\Straße\\x", "");
    sys.WriteFile("C:\\ÿ\\x", "");
    // Host names with no OS/2 form: Latin-1 bytes (not UTF-8), a
    // character 850 lacks, and u with a combining diaeresis.
    Touch(sys.DriveC() + "/Odd\xFC.txt");
    Touch(sys.DriveC() + "/Euro€.txt");
    Touch(sys.DriveC() + "/Zu\xCC\x88rich.txt");
  }
  TempSystem sys;
};

TEST_F(CodepageNames, NamesAreFoundThroughTheCaseMap) {
  struct Case {
    const char* given;  // UTF-8 here, code page 850 when resolved
    const char* full;   // the OS/2 path found, stored case
    const char* host;   // under drive C's folder
  } cases[] = {
      {"C:\\prüfung\\MÜLLER.TXT", "C:\\PRÜFUNG\\Müller.txt", "/PRÜFUNG/Müller.txt"},
      {"C:\\PRÜFUNG\\müller.txt", "C:\\PRÜFUNG\\Müller.txt", "/PRÜFUNG/Müller.txt"},
      {"C:\\CAFÉ\\CRÈME.TXT", "C:\\Café\\crème.txt", "/Café/crème.txt"},
      {"C:\\àRBOL", "C:\\Àrbol", "/Àrbol"},
      {"C:\\NIÑO", "C:\\Niño", "/Niño"},
      {"C:\\øl", "C:\\Øl", "/Øl"},
      {"C:\\STRAßE", "C:\\Straße", "/Straße"},
      {"C:\\Ÿ", nullptr, nullptr},  // not in 850: never given
      {"C:\\ÿ", "C:\\ÿ", "/ÿ"},
  };
  for (const Case& c : cases) {
    std::string given;
    if (!codepage::FromUtf8(850, c.given, given)) {
      EXPECT_EQ(c.full, nullptr) << c.given;
      continue;
    }
    ResolvedPath r;
    ASSERT_EQ(os2::ResolvePath(given, Lookup::Existing, r), NO_ERROR) << c.given;
    EXPECT_EQ(r.full, Cp(c.full)) << c.given;
    EXPECT_EQ(r.host, sys.DriveC() + c.host) << c.given;
  }
  // Letters with no capital in 850, and ones that only look alike, stay apart.
  for (const char* other : {"C:\\STRASSE", "C:\\STRABE", "C:\\Y", "C:\\PRUFUNG", "C:\\Cafe"}) {
    ResolvedPath r;
    EXPECT_EQ(os2::ResolvePath(Cp(other), Lookup::Existing, r), ERROR_FILE_NOT_FOUND) << other;
  }
}

TEST_F(CodepageNames, ANewNameGetsItsUtf8FormOnTheHost) {
  ResolvedPath r;
  ASSERT_EQ(os2::ResolvePath(Cp("C:\\prüfung\\Grüße.txt"), Lookup::ParentExists, r), NO_ERROR);
  EXPECT_FALSE(r.exists);
  EXPECT_EQ(r.host, sys.DriveC() + "/PRÜFUNG/Grüße.txt");
  EXPECT_EQ(r.name, Cp("Grüße.txt"));
  FILE* f = os2_fopen(Cp("C:\\prüfung\\Grüße.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_TRUE(test_support::Names(sys.DriveC() + "/PRÜFUNG").count("Grüße.txt"));
}

TEST_F(CodepageNames, AHostNameWithNoOs2FormIsInvisible) {
  // Searches do not list them.
  const std::vector<std::string> all = Found("C:\\*");
  for (const std::string& name : all) {
    EXPECT_NE(name.find("Odd"), 0u) << name;
    EXPECT_NE(name.find("Euro"), 0u) << name;
    EXPECT_NE(name.find("Zu"), 0u) << name;
  }
  EXPECT_TRUE(Found("C:\\Odd*").empty());
  EXPECT_TRUE(Found("C:\\Euro*").empty());
  EXPECT_TRUE(Found("C:\\Zu*").empty());
  // No OS/2 name opens them: the nearest ones name new files.
  for (const char* near : {"C:\\Oddü.txt", "C:\\ODDÜ.TXT", "C:\\Euro.txt", "C:\\Zürich.txt"}) {
    ResolvedPath r;
    EXPECT_EQ(os2::ResolvePath(Cp(near), Lookup::Existing, r), ERROR_FILE_NOT_FOUND) << near;
  }
  // One made under the name its owner meant stands beside the old one.
  ResolvedPath r;
  ASSERT_EQ(os2::ResolvePath(Cp("C:\\Oddü.txt"), Lookup::ParentExists, r), NO_ERROR);
  EXPECT_EQ(r.host, sys.DriveC() + "/Oddü.txt");
}

TEST_F(CodepageNames, SearchesGiveCodePageNamesInTheCaseMapsOrder) {
  EXPECT_EQ(Found(Cp("C:\\pr*")), std::vector<std::string>{Cp("PRÜFUNG")});
  EXPECT_EQ(Found(Cp("C:\\PRÜFUNG\\MÜ*.TXT")), std::vector<std::string>{Cp("Müller.txt")});
  EXPECT_EQ(Found(Cp("C:\\PRÜFUNG\\M?LLER.*")), std::vector<std::string>{Cp("Müller.txt")});
  // Ordered by the folded bytes: ÿ (98, no capital), Øl (9D), Àrbol (B7).
  EXPECT_EQ(Found(Cp("C:\\?l")), std::vector<std::string>{Cp("Øl")});
  const std::vector<std::string> all = Found("C:\\*");
  std::vector<std::string> high;
  for (const std::string& n : all) {
    if (static_cast<unsigned char>(n[0]) >= 0x80) high.push_back(n);
  }
  EXPECT_EQ(high, (std::vector<std::string>{Cp("ÿ"), Cp("Øl"), Cp("Àrbol")}));
}

TEST_F(CodepageNames, LimitsCountTheCodePagesBytes) {
  // 259 characters, each one byte in 850 and two in UTF-8: in bounds.
  std::string path = "C:\\";
  while (path.size() < 259) path += Cp(std::string(40, 'a') + "ü\\");
  path.resize(259);
  if (path.back() == '\\') path.back() = 'x';
  ResolvedPath r;
  EXPECT_EQ(os2::ResolvePath(path, Lookup::ParentExists, r), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(os2::ResolvePath(path + "x", Lookup::ParentExists, r), ERROR_FILENAME_EXCED_RANGE);
  // A component of 255 characters is a name, of 256 none. 127 ü are 127
  // characters, and 254 bytes on the host (whose own limit is 255).
  std::string umlauts;
  for (int i = 0; i < 127; ++i) umlauts += Cp("ü");
  EXPECT_EQ(os2::ResolvePath("C:\\" + umlauts, Lookup::ParentExists, r), NO_ERROR);
  EXPECT_EQ(r.host, sys.DriveC() + "/" + codepage::ToUtf8(850, umlauts));
  EXPECT_EQ(os2::ResolvePath("C:\\" + std::string(255, 'a'), Lookup::ParentExists, r), NO_ERROR);
  EXPECT_EQ(os2::ResolvePath("C:\\" + std::string(255, 'a') + Cp("ü"), Lookup::ParentExists, r),
            ERROR_FILENAME_EXCED_RANGE);
  // The current directory of a drive is code-page text too.
  std::string deep = Cp("C:\\PRÜFUNG");
  ASSERT_EQ(DosSetCurrentDir(deep.c_str()), NO_ERROR);
  BYTE buf[CCHMAXPATH];
  ULONG size = sizeof buf;
  ASSERT_EQ(DosQueryCurrentDir(3, buf, &size), NO_ERROR);  // drive C
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), Cp("PRÜFUNG"));
  EXPECT_EQ(size, 8u);
}

TEST_F(CodepageNames, TheCurrentDirectoryIsSeenInTheCodePage) {
  ASSERT_EQ(chdir((sys.DriveC() + "/Café").c_str()), 0);
  ResolvedPath r;
  ASSERT_EQ(os2::ResolvePath(Cp("CRÈME.TXT"), Lookup::Existing, r), NO_ERROR);
  EXPECT_EQ(r.full, Cp("C:\\Café\\crème.txt"));
  // A folder with no OS/2 name cannot be the system's current directory.
  ASSERT_EQ(mkdir((sys.DriveC() + "/Dir\xE9").c_str(), 0777), 0);
  ASSERT_EQ(chdir((sys.DriveC() + "/Dir\xE9").c_str()), 0);
  ULONG drive = 0;
  std::string dir;
  EXPECT_EQ(os2::CurrentDriveAndDir(drive, dir), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(os2::ResolvePath("x.txt", Lookup::ParentExists, r), ERROR_PATH_NOT_FOUND);
}

TEST_F(CodepageNames, DeletingByPatternSeesOnlyOs2Names) {
  sys.WriteFile("C:\\Del\\Müller.txt", "");
  sys.WriteFile("C:\\Del\\keep.dat", "");
  Touch(sys.DriveC() + "/Del/Odd\xFC.txt");
  EXPECT_EQ(os2_system(Cp("del C:\\del\\MÜ*.TXT").c_str()), 0);
  EXPECT_EQ(os2_system("del C:\\del\\*.txt"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(test_support::Names(sys.DriveC() + "/Del"),
            (std::set<std::string>{"keep.dat", "Odd\xFC.txt"}));
}

TEST(QueryCp, GivesTheSystemsCodePage) {
  ULONG pages[3] = {0, 0, 0};
  ULONG bytes = 99;
  ASSERT_EQ(DosQueryCp(sizeof pages, pages, &bytes), NO_ERROR);
  EXPECT_EQ(bytes, 2 * sizeof(ULONG));
  EXPECT_EQ(pages[0], 850u);
  EXPECT_EQ(pages[1], 850u);
  EXPECT_EQ(pages[2], 0u);
  // A list with room for the process's page only: that one, and a code.
  pages[0] = pages[1] = 0;
  ASSERT_EQ(DosQueryCp(sizeof(ULONG), pages, &bytes), ERROR_CPLIST_TOO_SMALL);
  EXPECT_EQ(bytes, sizeof(ULONG));
  EXPECT_EQ(pages[0], 850u);
  EXPECT_EQ(pages[1], 0u);
  EXPECT_EQ(DosQueryCp(0, pages, &bytes), ERROR_CPLIST_TOO_SMALL);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(DosQueryCp(sizeof pages, nullptr, &bytes), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQueryCp(sizeof pages, pages, nullptr), ERROR_INVALID_PARAMETER);
}

}  // namespace
