// The command interpreter's built-in unpack, run as the installer runs it:
// through os2_system on an emulated system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "pack/pack.h"
#include "tests/support/pack_data.h"
#include "platform/os2.h"
#include "tests/support/temp_system.h"

namespace pack {
namespace {

using test_support::Bytes;
using test_support::Fixture;
using test_support::Names;

// Copies byte for byte, zeros included, so pack data can go through WriteFile and be compared with
// the strings ReadFile returns.
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Makes every directory of an OS/2 path that is missing.
void MakeDirs(const std::string& path) {
  // The search starts at index 3, behind "C:\", so the root is not taken for a directory to make.
  // "C:\OS2\HELP" gives "C:\OS2" first, then the whole path once no backslash is left.
  for (size_t at = path.find('\\', 3); ; at = path.find('\\', at + 1)) {
    std::string part = path.substr(0, at);
    // The return code is ignored because a leading directory may exist already; a directory that
    // could not be made shows in the test that needs it.
    DosCreateDir(part.c_str(), nullptr);
    if (at == std::string::npos) break;
  }
}

// Gives each test its own emulated system with the three-member pack multi.pk@ stored as
// C:\execute.pk@. Tests add directories and further packs, run one line through os2_system, so
// that word splitting and command lookup take part, and then compare the files left behind.
class BuiltinUnpack : public ::testing::Test {
 protected:
  void SetUp() override {
    sys_.WriteFile("C:\\execute.pk@", Text(Fixture("multi.pk@")));
  }
  int Run(const std::string& line) { return os2_system(line.c_str()); }
  std::string Read(const std::string& os2Path) { return sys_.ReadFile(os2Path); }

  test_support::TempSystem sys_;
};

TEST_F(BuiltinUnpack, UnpacksEveryMemberIntoTheDirectory) {
  MakeDirs("C:\\VORBEX");
  // A directory target is no tree: PlaceMember uses just the last component of a stored path, so
  // FIRST.DLL lands directly here although the pack stores it under OS2\DLL.
  ASSERT_EQ(Run("unpack C:\\execute.pk@ C:\\VORBEX"), 0);
  EXPECT_EQ(Read("C:\\VORBEX\\FIRST.DLL"), Text(Fixture("multi/FIRST.DLL")));
  EXPECT_EQ(Read("C:\\VORBEX\\SECOND.TXT"), Text(Fixture("multi/SECOND.TXT")));
  EXPECT_EQ(Read("C:\\VORBEX\\THIRD.BIN"), Text(Fixture("multi/THIRD.BIN")));
  EXPECT_EQ(Names(sys_.Host("C:\\VORBEX")),
            (std::set<std::string>{"FIRST.DLL", "SECOND.TXT", "THIRD.BIN"}));
  struct stat st;
  ASSERT_EQ(stat(sys_.Host("C:\\VORBEX\\FIRST.DLL").c_str(), &st), 0);
  std::tm tm{};
  // The file must carry the time from the pack, not the moment of writing. It is compared as local
  // time; tm_year counts from 1900, so 2001 is held as 101.
  localtime_r(&st.st_mtime, &tm);
  EXPECT_EQ(tm.tm_year + 1900, 2001);
  EXPECT_EQ(tm.tm_hour, 4);
  EXPECT_EQ(tm.tm_sec, 6);
}

TEST_F(BuiltinUnpack, OneNamedMemberIntoTheHelpDirectory) {
  const std::vector<uint8_t> help = Bytes("help file"), exe = Bytes("program");
  std::vector<NewMember> members(2);
  members[0] = {"\\VORBEX\\VORBEX.EXE", exe};
  members[1] = {"\\VORBEX\\VORBEX.HLP", help};
  sys_.WriteFile("C:\\execute.pk@", Text(WritePack(members)));
  MakeDirs("C:\\OS2\\HELP");
  // The lower-case name selects VORBEX.HLP, which lands directly in HELP under its stored case;
  // the stored folder VORBEX plays no part.
  ASSERT_EQ(Run("unpack C:\\execute.pk@ C:\\OS2\\HELP /n:vorbex.hlp"), 0);
  EXPECT_EQ(Read("C:\\OS2\\HELP\\VORBEX.HLP"), "help file");
  EXPECT_FALSE(sys_.Exists("C:\\OS2\\HELP\\VORBEX.EXE"));
}

TEST_F(BuiltinUnpack, QuotedPathsWithBlanks) {
  MakeDirs("C:\\Program Files\\VORBEX");
  MakeDirs("C:\\My Packs");
  sys_.WriteFile("C:\\My Packs\\doc.pk@", Text(Fixture("abab.pk@")));
  // The split removes the quotes, so the built-in receives two arguments with the blanks still in
  // them.
  ASSERT_EQ(Run("unpack \"C:\\My Packs\\doc.pk@\" \"C:\\Program Files\\VORBEX\""), 0);
  EXPECT_EQ(Read("C:\\Program Files\\VORBEX\\A.TXT"), "ABABABA");
  // Unquoted, the blank splits the directory into two words.
  EXPECT_NE(Run("unpack C:\\execute.pk@ C:\\Program Files\\VORBEX"), 0);
}

TEST_F(BuiltinUnpack, BareDrivePutsMembersAtTheirStoredPaths) {
  // A bare drive makes OpenTarget choose a tree: the letter is raised to "C:", and Enter walks the
  // stored folders, making those that are missing. That is why no MakeDirs call comes first.
  ASSERT_EQ(Run("unpack C:\\execute.pk@ c:"), 0);
  EXPECT_EQ(Read("C:\\OS2\\DLL\\FIRST.DLL"), Text(Fixture("multi/FIRST.DLL")));
  EXPECT_EQ(Read("C:\\OS2\\SECOND.TXT"), Text(Fixture("multi/SECOND.TXT")));
  EXPECT_EQ(Read("C:\\THIRD.BIN"), Text(Fixture("multi/THIRD.BIN")));
}

TEST_F(BuiltinUnpack, NamesAreFoundIgnoringCaseAndExistingFilesReplaced) {
  MakeDirs("C:\\VORBEX");
  sys_.WriteFile("C:\\VORBEX\\first.dll", "old");
  ASSERT_EQ(Run("unpack c:\\EXECUTE.PK@ c:\\vorbex"), 0);
  // The existing file keeps its name's case and gets the new content.
  EXPECT_EQ(Read("C:\\VORBEX\\first.dll"), Text(Fixture("multi/FIRST.DLL")));
  // A second entry in upper case would mean that FolderNames had missed the existing file when it
  // looked ignoring case.
  EXPECT_FALSE(sys_.Exists("C:\\VORBEX\\FIRST.DLL"));
}

TEST_F(BuiltinUnpack, RelativePathsAndNoTarget) {
  MakeDirs("C:\\WORK");
  sys_.ChangeDir("C:\\WORK");
  ASSERT_EQ(Run("unpack ..\\execute.pk@ /N:third.bin"), 0);
  EXPECT_EQ(Read("C:\\WORK\\THIRD.BIN"), Text(Fixture("multi/THIRD.BIN")));
}

// One failing command line: name labels the case in the test's output, and code is what os2_system
// must return.
struct Failing {
  const char* name;
  const char* line;
  int code;
};

TEST_F(BuiltinUnpack, FailuresReturnTheirCodesAndWriteNothing) {
  MakeDirs("C:\\VORBEX");
  sys_.WriteFile("C:\\bad.pk@", Text(Fixture("bad-corrupt.pk@")));
  sys_.WriteFile("C:\\cut.pk@", Text(Fixture("bad-truncated.pk@")));
  // Missing paths are told apart by role: FindPack turns either kind of "not found" into
  // ERROR_FILE_NOT_FOUND, while OpenTarget turns both into ERROR_PATH_NOT_FOUND. "Q:" has the form
  // of a bare drive, so it fails at the drive lookup with a code of its own.
  const std::vector<Failing> cases = {
      {"pack missing", "unpack C:\\none.pk@ C:\\VORBEX", ERROR_FILE_NOT_FOUND},
      {"target missing", "unpack C:\\execute.pk@ C:\\NOWHERE", ERROR_PATH_NOT_FOUND},
      {"no member of that name", "unpack C:\\execute.pk@ C:\\VORBEX /n:none.dll", ERROR_FILE_NOT_FOUND},
      {"damaged data", "unpack C:\\bad.pk@ C:\\VORBEX", ERROR_INVALID_DATA},
      {"damaged chain", "unpack C:\\cut.pk@ C:\\VORBEX", ERROR_INVALID_DATA},
      {"usage", "unpack", ERROR_INVALID_PARAMETER},
      {"drive that does not exist", "unpack C:\\execute.pk@ Q:", ERROR_INVALID_DRIVE},
  };
  for (const Failing& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.line), c.code);
    // The cases share this directory, so it is checked after each one, while the trace still names
    // the case that left something.
    EXPECT_TRUE(Names(sys_.Host("C:\\VORBEX")).empty());
  }
}

TEST_F(BuiltinUnpack, RefusesStoredPathsThatLeaveTheTarget) {
  const std::vector<uint8_t> data = Bytes("x");
  std::vector<NewMember> members(2);
  // The good member comes first on purpose: it must not be written either, so the stored paths
  // have to be refused before the first file is placed.
  members[0] = {"\\GOOD.TXT", data};
  members[1] = {"\\..\\..\\EVIL.TXT", data};
  sys_.WriteFile("C:\\evil.pk@", Text(WritePack(members)));
  // Two levels deep, so that the two ".." steps would end at C:\EVIL.TXT, which is checked below.
  // The directory target must refuse the path as well, although it would use just the last
  // component.
  MakeDirs("C:\\VORBEX\\SUB");
  EXPECT_EQ(Run("unpack C:\\evil.pk@ C:\\VORBEX\\SUB"), ERROR_INVALID_NAME);
  EXPECT_EQ(Run("unpack C:\\evil.pk@ C:"), ERROR_INVALID_NAME);
  EXPECT_TRUE(Names(sys_.Host("C:\\VORBEX\\SUB")).empty());
  EXPECT_FALSE(sys_.Exists("C:\\GOOD.TXT"));
  EXPECT_FALSE(sys_.Exists("C:\\EVIL.TXT"));
}

// Many members in one folder, some of whose names differ only in case from
// an existing entry or from each other: each such group goes to one entry
// that keeps the case it was first given, the later member's content wins,
// in a tree and in a directory target alike.
TEST_F(BuiltinUnpack, ManyFilesInOneFolderWithNamesThatDifferInCase) {
  MakeDirs("C:\\Docs");
  sys_.WriteFile("C:\\Docs\\readme.txt", "old");
  std::vector<std::vector<uint8_t>> data;
  std::vector<std::string> paths = {"\\DOCS\\README.TXT", "\\docs\\NEW.TXT", "\\DOCS\\Sub\\a.txt",
                                    "\\Docs\\new.txt", "\\docs\\SUB\\A.TXT"};
  // These follow five paths, so F<i>.DAT is member i + 5 and holds "content i+5": F599.DAT has
  // "content 604".
  for (int i = 0; i < 600; ++i) paths.push_back("\\DOCS\\F" + std::to_string(i) + ".DAT");
  for (size_t i = 0; i < paths.size(); ++i) data.push_back(Bytes("content " + std::to_string(i)));
  std::vector<NewMember> members;
  for (size_t i = 0; i < paths.size(); ++i) members.push_back({paths[i], data[i]});
  sys_.WriteFile("C:\\many.pk@", Text(WritePack(members)));
  std::set<std::string> expected = {"readme.txt", "NEW.TXT", "Sub"};
  for (int i = 0; i < 600; ++i) expected.insert("F" + std::to_string(i) + ".DAT");

  ASSERT_EQ(Run("unpack C:\\many.pk@ C:"), 0);
  // The stored folder DOCS must resolve to the existing Docs, not become a second directory beside
  // it.
  EXPECT_EQ(Names(sys_.Host("C:\\")).count("DOCS"), 0u);
  EXPECT_EQ(Names(sys_.Host("C:\\Docs")), expected);
  EXPECT_EQ(Names(sys_.Host("C:\\Docs\\Sub")), std::set<std::string>{"a.txt"});
  EXPECT_EQ(Read("C:\\Docs\\readme.txt"), "content 0");
  EXPECT_EQ(Read("C:\\Docs\\NEW.TXT"), "content 3");
  EXPECT_EQ(Read("C:\\Docs\\Sub\\a.txt"), "content 4");
  EXPECT_EQ(Read("C:\\Docs\\F599.DAT"), "content 604");

  // Into one directory: every member under its file name.
  MakeDirs("C:\\Flat");
  sys_.WriteFile("C:\\Flat\\f7.dat", "old");
  ASSERT_EQ(Run("unpack C:\\many.pk@ C:\\FLAT"), 0);
  // Without the tree, Sub disappears and its two members still meet in a.txt. README.TXT now keeps
  // its stored case, because this folder held no readme.txt before.
  std::set<std::string> flat = {"README.TXT", "NEW.TXT", "a.txt"};
  for (int i = 0; i < 600; ++i) flat.insert(i == 7 ? "f7.dat" : "F" + std::to_string(i) + ".DAT");
  EXPECT_EQ(Names(sys_.Host("C:\\Flat")), flat);
  EXPECT_EQ(Read("C:\\Flat\\a.txt"), "content 4");
  // Member 7 + 5 = 12 replaces the old content, while the existing lower-case name stays.
  EXPECT_EQ(Read("C:\\Flat\\f7.dat"), "content 12");
}

// A file where the tree needs a directory stops the command there: the
// members before it are complete and nothing else is left.
TEST_F(BuiltinUnpack, AFileInTheWayOfADirectoryStopsAfterTheMembersBeforeIt) {
  MakeDirs("C:\\T");
  sys_.WriteFile("C:\\T\\Block", "a file");
  const std::vector<uint8_t> one = Bytes("one"), two = Bytes("two");
  // The order matters: ONE.TXT is finished before BLOCK is found, ignoring case, to be the file
  // Block, and THREE.TXT is not reached. Unlike a bad stored path, this obstacle is met while
  // placing members, so earlier files remain.
  std::vector<NewMember> members = {{"\\T\\ONE.TXT", one}, {"\\T\\BLOCK\\TWO.TXT", two},
                                    {"\\T\\THREE.TXT", one}};
  sys_.WriteFile("C:\\way.pk@", Text(WritePack(members)));
  EXPECT_EQ(Run("unpack C:\\way.pk@ C:"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Names(sys_.Host("C:\\T")), (std::set<std::string>{"Block", "ONE.TXT"}));
  EXPECT_EQ(Read("C:\\T\\ONE.TXT"), "one");
  EXPECT_EQ(Read("C:\\T\\Block"), "a file");
}

// The fixture's names are in code page 850; the host's are UTF-8. A folder
// that is there in another case is found through the code page's case map;
// one whose host name has no OS/2 form (Latin-1 bytes) is not.
TEST_F(BuiltinUnpack, CodePageNamesFindTheirFoldersAndBecomeUtf8) {
  sys_.WriteFile("C:\\names.pk@", Text(Fixture("names850.pk@")));
  ASSERT_EQ(mkdir((sys_.DriveC() + "/prüfung").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((sys_.DriveC() + "/PR\xDC" "FUNG").c_str(), 0777), 0);
  sys_.WriteFile("C:\\prüfung\\müller.txt", "old");
  ASSERT_EQ(Run("unpack C:\\names.pk@ C:"), 0);
  EXPECT_EQ(Names(sys_.DriveC() + "/prüfung"), std::set<std::string>{"müller.txt"});
  EXPECT_EQ(Read("C:\\prüfung\\müller.txt"), "ABABABA");
  EXPECT_TRUE(Names(sys_.DriveC() + "/PR\xDC" "FUNG").empty());
  EXPECT_EQ(Read("C:\\Café.txt"), "ABABABA");
  EXPECT_EQ(Read("C:\\Straße.txt"), "ABABABA");
  // Into one directory, by name, ignoring case through the code page.
  ASSERT_EQ(Run("unpack C:\\names.pk@ C:\\PR\x9a" "FUNG /N:caf\x90.TXT"), 0);
  EXPECT_EQ(Read("C:\\prüfung\\Café.txt"), "ABABABA");
}

// The command speaks code-page text; the host's streams get UTF-8.
TEST_F(BuiltinUnpack, ListingAndMessagesReachTheHostInUtf8) {
  sys_.WriteFile("C:\\names.pk@", Text(Fixture("names850.pk@")));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("unpack C:\\names.pk@ /SHOW"), 0);
  const std::string shown = testing::internal::GetCapturedStdout();
  for (const char* name : {"  \\PRÜFUNG\\MÜLLER.TXT\n", "  \\Café.txt\n", "  \\Straße.txt\n"}) {
    EXPECT_NE(shown.find(name), std::string::npos) << shown;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run("unpack C:\\names.pk@ C:\\Gr\x81\xe1" "e"), ERROR_PATH_NOT_FOUND);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("C:\\Grüße does not exist"), std::string::npos) << said;
}

}  // namespace
}  // namespace pack
