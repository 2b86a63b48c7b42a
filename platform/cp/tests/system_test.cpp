// The emulated system: first use and reuse of the root, the CONFIG.SYS
// environment import, name lookup and the current drive and directory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/cp/system.h"
#include "platform/os2.h"
#include "tests/support/files.h"
#include "tests/support/temp_system.h"

namespace {

using os2::Lookup;
using os2::ResolvedPath;
using test_support::TempSystem;

// stat follows links, so a link to a folder counts as a folder. A path that is missing or cannot
// be reached gives false.
bool IsDir(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives the target as it is stored in the link, without resolving it, so that a relative target
// can be told from an absolute one. readlink writes no terminator, hence the string is built from
// the returned length.
std::string LinkTarget(const std::string& host) {
  char buf[PATH_MAX];
  ssize_t n = readlink(host.c_str(), buf, sizeof buf);
  return n < 0 ? std::string("<no link>") : std::string(buf, static_cast<size_t>(n));
}

// Keeps a variable that is not set apart from one set to an empty value, which the import tests
// depend on.
std::string Env(const char* name) {
  const char* v = getenv(name);
  return v == nullptr ? std::string("<unset>") : std::string(v);
}

// ---- First use and reuse ----

TEST(SystemRoot, FirstUseCreatesRootDriveLinksAndSeededBootDrive) {
  TempSystem sys;
  ASSERT_FALSE(IsDir(sys.Root())) << "the root must not exist before first use";
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);

  // The target is relative to the drives folder, so the link stays valid when the whole root is
  // moved.
  EXPECT_EQ(LinkTarget(sys.Root() + "/drives/c:"), "../drive_c");
  EXPECT_EQ(LinkTarget(sys.Root() + "/drives/z:"), "/");
  EXPECT_TRUE(IsDir(sys.DriveC()));
  EXPECT_TRUE(IsDir(sys.DriveC() + "/OS2"));
  EXPECT_TRUE(IsDir(sys.DriveC() + "/OS2/HELP"));
  EXPECT_TRUE(IsDir(sys.DriveC() + "/DESKTOP"));

  std::string config = sys.ReadFile("C:\\CONFIG.SYS");
  // The line end at the front of each search text makes sure the SET starts a line of its own and
  // is not found inside a remark.
  EXPECT_NE(config.find("\r\nSET PATH=C:\\OS2;C:\\OS2\\SYSTEM;"), std::string::npos) << config;
  EXPECT_NE(config.find("\r\nSET DPATH=C:\\OS2;"), std::string::npos) << config;
  EXPECT_NE(config.find("\r\nSET HELP=C:\\OS2\\HELP;\r\n"), std::string::npos) << config;
  ASSERT_FALSE(config.empty());
  EXPECT_EQ(config.substr(config.size() - 2), "\r\n");
  for (size_t i = 0; i < config.size(); ++i) {
    if (config[i] == '\n') {
      // Guards the index i - 1 below: a line feed as the very first byte would have nothing before
      // it.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(config[i - 1], '\r') << "a line end without CR at byte " << i;
    }
  }

  char root[PATH_MAX];
  // DriveFolder gives the folder with the host's links resolved, so the expected path goes through
  // realpath first. The root is compared just as it was given.
  ASSERT_NE(realpath(sys.DriveC().c_str(), root), nullptr);
  std::string folder;
  ASSERT_EQ(os2::DriveFolder('c', folder), NO_ERROR);
  EXPECT_EQ(folder, root);
  EXPECT_EQ(os2::RootDir(), sys.Root());
}

// A drive_c that is already there counts as in use and gets nothing added, not even folders it
// lacks. Links missing from the drives folder are still made: z: is absent at the start and
// present afterwards.
TEST(SystemRoot, ExistingRootAndFilesAreUsedAsTheyAre) {
  TempSystem sys;
  // A root from an earlier run, with an edited CONFIG.SYS and no DESKTOP.
  const std::string edited = "SET PATH=C:\\MINE;\r\nSET HELP=C:\\MINE\\HELP;\r\n";
  sys.WriteFile("C:\\CONFIG.SYS", edited);
  sys.WriteFile("C:\\OS2\\keep.txt", "kept");
  ASSERT_EQ(mkdir((sys.Root() + "/drives").c_str(), 0777), 0);
  ASSERT_EQ(symlink("../drive_c", (sys.Root() + "/drives/c:").c_str()), 0);

  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  EXPECT_EQ(sys.ReadFile("C:\\CONFIG.SYS"), edited);
  EXPECT_EQ(sys.ReadFile("C:\\OS2\\keep.txt"), "kept");
  EXPECT_FALSE(IsDir(sys.DriveC() + "/DESKTOP")) << "an existing drive is not seeded";
  EXPECT_FALSE(IsDir(sys.DriveC() + "/OS2/HELP"));
  EXPECT_EQ(LinkTarget(sys.Root() + "/drives/z:"), "/");
}

// The name of a seeding folder carries the process id of its writer, and that id decides whether
// the folder may go. The root is made by hand without a drive_c, so the same start has to clean up
// and still seed the boot drive.
TEST(SystemRoot, ASeedingLeftOverByAWriterThatIsGoneIsRemoved) {
  TempSystem sys;
  // A child that is gone by the time the system is made: its process id
  // names a seeding folder it "left".
  pid_t child = fork();
  // _exit ends the child without running the exit handlers and flushing the buffers it inherited
  // from the test program.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // The child has to be reaped here. Until then its id still names a process, and the folder could
  // pass for one whose writer runs.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  ASSERT_EQ(mkdir(sys.Root().c_str(), 0777), 0);
  const std::string dead = sys.Root() + "/.~seed-drive_c." + std::to_string(child) + "-abcdef";
  // Uses the test's own process id, which surely runs during the call.
  const std::string live = sys.Root() + "/.~seed-drive_c." + std::to_string(getpid()) + "-abcdef";
  const std::string other = sys.Root() + "/.~seed-drive_c.notapid";
  for (const std::string& d : {dead, live, other}) ASSERT_EQ(mkdir(d.c_str(), 0777), 0);
  // A folder inside makes the leftover non-empty, so a plain rmdir would not be enough to remove
  // it.
  ASSERT_EQ(mkdir((dead + "/OS2").c_str(), 0777), 0);
  // A link of that naming is no folder of ours: what it leads to stays.
  const std::string elsewhere = sys.Base() + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0777), 0);
  test_support::WriteBytes(elsewhere + "/keep.txt", test_support::Bytes("keep"));
  const std::string link = sys.Root() + "/.~seed-drive_c." + std::to_string(child) + "-ghijkl";
  ASSERT_EQ(symlink(elsewhere.c_str(), link.c_str()), 0);
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  EXPECT_FALSE(IsDir(dead)) << "its writer is gone";
  EXPECT_TRUE(IsDir(live)) << "its writer runs";
  EXPECT_TRUE(IsDir(other)) << "not of our naming";
  EXPECT_EQ(test_support::ReadText(elsewhere + "/keep.txt"), "keep") << "followed a link";
  EXPECT_TRUE(sys.Exists("C:\\CONFIG.SYS"));
}

// Seeding belongs to the making of the drive, not to each start. Once drive_c exists, a missing
// CONFIG.SYS or DESKTOP is taken as the user's choice.
TEST(SystemRoot, WhatIsDeletedAfterFirstUseStaysDeleted) {
  TempSystem sys;
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  ASSERT_TRUE(sys.Exists("C:\\CONFIG.SYS"));
  ASSERT_EQ(unlink(sys.Host("C:\\CONFIG.SYS").c_str()), 0);
  ASSERT_EQ(rmdir(sys.Host("C:\\DESKTOP").c_str()), 0);
  // Drops what this process remembers of the system, so the next call looks at the disk as a new
  // process would.
  os2::ResetSystemForTesting();
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  EXPECT_FALSE(sys.Exists("C:\\CONFIG.SYS"));
  EXPECT_FALSE(sys.Exists("C:\\DESKTOP"));
  std::string listing;
  // Looks in the root and in the drive folder, so a temporary seeding folder is noticed in either
  // place.
  for (const std::string& folder : {sys.Root(), sys.DriveC()}) {
    if (DIR* d = opendir(folder.c_str())) {
      while (const dirent* e = readdir(d)) listing += std::string(e->d_name) + " ";
      closedir(d);
    }
  }
  EXPECT_EQ(listing.find(".~seed"), std::string::npos) << "no seeding leftovers: " << listing;
}

// The c: link exists before first use and leads outside the root. The start must leave the link as
// it is, make no drive_c beside it and put no file or folder into its target.
TEST(SystemRoot, DriveLinkPointedElsewhereIsKeptAndNeverWritten) {
  TempSystem sys;
  std::string mine = sys.Base() + "/mydisk";
  sys.LinkDrive('c', mine);
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  EXPECT_EQ(LinkTarget(sys.Root() + "/drives/c:"), mine);
  EXPECT_FALSE(IsDir(sys.DriveC())) << "drive_c belongs to the default link only";
  struct stat st;
  EXPECT_NE(stat((mine + "/CONFIG.SYS").c_str(), &st), 0);
  EXPECT_FALSE(IsDir(mine + "/OS2"));
}

TEST(SystemRoot, BootDriveFromEnvironmentIsNotSeeded) {
  TempSystem sys;
  sys.LinkDrive('d', sys.Base() + "/ddisk");
  setenv("OS2_BOOT_DRIVE", "d", 1);
  // The variable is set before the reset, so the system made next starts from the new value.
  os2::ResetSystemForTesting();
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  EXPECT_EQ(os2::BootDriveLetter(), 'D');
  EXPECT_FALSE(sys.Exists("D:\\CONFIG.SYS")) << "the user's folder is never written";
  EXPECT_FALSE(sys.Exists("C:\\CONFIG.SYS")) << "C: is not the boot drive";
  EXPECT_TRUE(IsDir(sys.DriveC()));
  ULONG drive = 0;
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive), NO_ERROR);
  // Drives are numbered from 1 for A, so D is 4.
  EXPECT_EQ(drive, 4u);
}

// E has no link at all, and Z leads to the host's root. Neither may be seeded, and C must not be
// seeded in their place. The letter is accepted with or without a colon.
TEST(SystemRoot, BootDriveWithoutLinkOrOnTheHostRootIsNotSeeded) {
  TempSystem sys;
  struct stat st;
  // The host may have a file of this name already. Its absence afterwards proves something only if
  // it was absent before.
  bool hostHadOne = stat("/CONFIG.SYS", &st) == 0;
  for (const char* letter : {"E", "Z:"}) {
    setenv("OS2_BOOT_DRIVE", letter, 1);
    os2::ResetSystemForTesting();
    ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
    EXPECT_EQ(os2::BootDriveLetter(), letter[0]);
    EXPECT_FALSE(sys.Exists("C:\\CONFIG.SYS"));
  }
  if (!hostHadOne) {
    EXPECT_NE(stat("/CONFIG.SYS", &st), 0) << "the host's root is never seeded";
  }
  // An empty value or a digit names no drive, and the boot drive falls back to C.
  for (const char* bad : {"", "1", "CD", "C:\\"}) {
    setenv("OS2_BOOT_DRIVE", bad, 1);
    os2::ResetSystemForTesting();
    EXPECT_EQ(os2::BootDriveLetter(), 'C') << bad;
  }
}

// A folder cannot be made below a plain file, whatever rights the user has, so this failure does
// not depend on who runs the test. The exact code is left open, and a lookup has to fail as well
// because there is no system to look in.
TEST(SystemRoot, UnusableRootIsReported) {
  TempSystem sys;
  std::string file = sys.Base() + "/plainfile";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  setenv("OS2_ROOT", (file + "/root").c_str(), 1);
  os2::ResetSystemForTesting();
  EXPECT_NE(os2::EnsureSystem(), NO_ERROR);
  ResolvedPath r;
  EXPECT_NE(os2::ResolvePath("C:\\CONFIG.SYS", Lookup::Existing, r), NO_ERROR);
}

// ---- The CONFIG.SYS environment import ----

TEST(EnvironmentImport, SetLinesFillOnlyVariablesNotSet) {
  // Writing CONFIG.SYS first also makes drive_c exist, so the start reads this file and does not
  // seed one over it.
  TempSystem sys;
  sys.WriteFile("C:\\CONFIG.SYS",
                "REM SET REMMED=1\r\n"
                "SET HELP=C:\\OS2\\HELP;D:\\MORE;\r\n"
                "set MyVar=mixed Case value\r\n"
                "  SET   SPACED = x\r\n"
                "SET PATH=C:\\OS2;\r\n"
                "SETNOTASET=1\r\n"
                "SET EMPTYVALUE=\r\n"
                "SET PRESET=from config\r\n"
                "SET LASTLINE=no line end\x1a");
  // The test program may have inherited some of these names. They are cleared, because the import
  // leaves a variable that is already set alone and would then prove nothing.
  unsetenv("HELP");
  unsetenv("MYVAR");
  unsetenv("SPACED");
  unsetenv("REMMED");
  unsetenv("SETNOTASET");
  unsetenv("EMPTYVALUE");
  unsetenv("LASTLINE");
  // These two are set by the caller and must win over the file. For PATH this matters in practice,
  // since the file's value holds drive paths that the host cannot search.
  setenv("PRESET", "from caller", 1);
  setenv("PATH", "/usr/bin:/bin", 1);

  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"HELP", "C:\\OS2\\HELP;D:\\MORE;"},
      {"MYVAR", "mixed Case value"},
      {"SPACED", " x"},
      {"PATH", "/usr/bin:/bin"},
      {"PRESET", "from caller"},
      {"EMPTYVALUE", ""},
      {"LASTLINE", "no line end"},
      {"REMMED", "<unset>"},
      {"SETNOTASET", "<unset>"},
      {"MyVar", "<unset>"},
  };
  // Names are stored in upper case, so MyVar arrives as MYVAR only. Blanks around the name are
  // dropped, but the value is kept from right after the equals sign: "SPACED = x" gives " x". An
  // empty value sets the variable to an empty text, and the end-of-file byte 0x1A on the last line
  // is not part of the value.
  for (const Case& c : cases) EXPECT_EQ(Env(c.name), c.expected) << c.name;
}

TEST(EnvironmentImport, AnOverlongFileGivesNoPartOfALine) {
  TempSystem sys;
  // Comment lines up to just below the reading limit, then a line that runs
  // across it: its value is taken whole or not at all.
  std::string text;
  while (text.size() < (1u << 20) - 100) text += "REM " + std::string(60, 'x') + "\r\n";
  // The remarks are 66 bytes each and stop at 1048476 bytes. This line adds 18, which leaves 82
  // bytes up to 1048576 (1 << 20), so EARLY lies wholly below that mark while the value of ACROSS
  // runs over it.
  text += "SET EARLY=before\r\n";
  std::string longValue(40000, 'v');
  text += "SET ACROSS=" + longValue + "\r\n";
  sys.WriteFile("C:\\CONFIG.SYS", text);
  unsetenv("EARLY");
  unsetenv("ACROSS");
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  EXPECT_EQ(Env("EARLY"), "before");
  std::string across = Env("ACROSS");
  // Both outcomes are accepted, so a different limit does not break the test. Only a shortened
  // value is wrong.
  EXPECT_TRUE(across == "<unset>" || across == longValue) << across.size() << " characters";
}

// Only a file is read: a pipe named CONFIG.SYS (nobody writes it) or a
// folder counts as no CONFIG.SYS, and the start does not wait on it.
TEST(EnvironmentImport, ANameThatIsNoFileIsNotRead) {
  const std::function<int(const std::string&)> makers[] = {
      [](const std::string& p) { return mkfifo(p.c_str(), 0644); },
      [](const std::string& p) { return mkdir(p.c_str(), 0755); },
  };
  for (const auto& make : makers) {
    TempSystem sys;
    // Makes and seeds the system normally first. The next start then finds the drive in use and
    // does not put a proper CONFIG.SYS back in place of the odd entry.
    ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
    std::string host = sys.Host("C:\\CONFIG.SYS");
    ASSERT_EQ(unlink(host.c_str()), 0);
    ASSERT_EQ(make(host), 0);
    // The first start has already imported HELP. It is cleared so that a value seen later could
    // come only from a second import.
    unsetenv("HELP");
    os2::ResetSystemForTesting();
    alarm(10);  // a start that waits on the pipe fails the test instead of hanging
    EXPECT_EQ(os2::EnsureSystem(), NO_ERROR);
    alarm(0);
    EXPECT_EQ(Env("HELP"), "<unset>");
  }
}

// A variable the program removes must not come back at the next call in the same process. The
// reset makes the import run again, and it fills HELP because HELP is unset at that point.
TEST(EnvironmentImport, RunsOncePerProcessAndAgainAfterReset) {
  TempSystem sys;
  unsetenv("HELP");
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  EXPECT_EQ(Env("HELP"), "C:\\OS2\\HELP;");
  unsetenv("HELP");
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  EXPECT_EQ(Env("HELP"), "<unset>");
  os2::ResetSystemForTesting();
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  EXPECT_EQ(Env("HELP"), "C:\\OS2\\HELP;");
}

// ---- Name lookup ----

class PathLookup : public ::testing::Test {
 protected:
  // Names are stored in mixed case so that a lookup has to give back the stored spelling. Drive e:
  // is a link whose target does not exist, and the current directory is C:\OS2, from which the
  // relative cases start.
  void SetUp() override {
    sys.WriteFile("C:\\Data\\ReadMe.txt", "hello");
    sys.WriteFile("C:\\OS2\\HELP\\x.hlp", "");
    sys.LinkDrive('d', sys.Base() + "/ddisk");
    sys.WriteFile("D:\\Stuff\\x.txt", "");
    ASSERT_EQ(symlink((sys.Base() + "/nowhere").c_str(), (sys.Root() + "/drives/e:").c_str()), 0);
    sys.ChangeDir("C:\\OS2");
  }
  TempSystem sys;
};

TEST_F(PathLookup, TableOfCases) {
  const std::string longName(256, 'a');
  std::string longPath = "C:\\";
  while (longPath.size() < 260) longPath += "abcdefghi\\";
  // Cut to exactly 260 characters made of short names, so only the total length can be at fault.
  // None of its folders exist, so the length has to be checked before the lookup, or the result
  // would be a path not found. The path with longName has 259 characters, but a single name of
  // 256.
  longPath.resize(260);
  // With ParentExists the last name may be missing: folders get their stored case, the new name
  // stays as typed and exists is false. A missing folder, or a file used as one, gives path not
  // found. Going up stops at the drive's root, so four steps up from C:\OS2 and then data gives
  // C:\Data. "C:" alone means the current directory of that drive.
  struct Case {
    std::string path;
    Lookup lookup;
    APIRET rc;
    std::string full;  // when rc is 0
    bool exists;
  } cases[] = {
      {"c:\\os2\\help", Lookup::Existing, NO_ERROR, "C:\\OS2\\HELP", true},
      {"C:/Data/readme.TXT", Lookup::Existing, NO_ERROR, "C:\\Data\\ReadMe.txt", true},
      {"C:\\DATA\\\\README.TXT", Lookup::Existing, NO_ERROR, "C:\\Data\\ReadMe.txt", true},
      {"help", Lookup::Existing, NO_ERROR, "C:\\OS2\\HELP", true},
      {"help\\X.HLP", Lookup::Existing, NO_ERROR, "C:\\OS2\\HELP\\x.hlp", true},
      {".\\help\\.\\x.hlp", Lookup::Existing, NO_ERROR, "C:\\OS2\\HELP\\x.hlp", true},
      {"..\\data\\readme.txt", Lookup::Existing, NO_ERROR, "C:\\Data\\ReadMe.txt", true},
      {"\\data", Lookup::Existing, NO_ERROR, "C:\\Data", true},
      {"/Data/ReadMe.txt", Lookup::Existing, NO_ERROR, "C:\\Data\\ReadMe.txt", true},
      {"..\\..\\..\\..\\data", Lookup::Existing, NO_ERROR, "C:\\Data", true},
      {"C:\\..\\..", Lookup::Existing, NO_ERROR, "C:\\", true},
      {"C:", Lookup::Existing, NO_ERROR, "C:\\OS2", true},
      {"C:\\", Lookup::Existing, NO_ERROR, "C:\\", true},
      {"d:stuff\\X.TXT", Lookup::Existing, NO_ERROR, "D:\\Stuff\\x.txt", true},
      {"D:\\Stuff\\New.txt", Lookup::ParentExists, NO_ERROR, "D:\\Stuff\\New.txt", false},
      {"d:\\stuff\\new.TXT", Lookup::ParentExists, NO_ERROR, "D:\\Stuff\\new.TXT", false},
      {"d:\\stuff\\X.txt", Lookup::ParentExists, NO_ERROR, "D:\\Stuff\\x.txt", true},
      {"D:\\Stuff\\New.txt", Lookup::Existing, ERROR_FILE_NOT_FOUND, "", false},
      {"D:\\Missing\\x", Lookup::ParentExists, ERROR_PATH_NOT_FOUND, "", false},
      {"C:\\Data\\ReadMe.txt\\x", Lookup::ParentExists, ERROR_PATH_NOT_FOUND, "", false},
      {"E:\\x", Lookup::ParentExists, ERROR_INVALID_DRIVE, "", false},
      {"Q:\\x", Lookup::ParentExists, ERROR_INVALID_DRIVE, "", false},
      {"q:", Lookup::Existing, ERROR_INVALID_DRIVE, "", false},
      {"C:\\a<b", Lookup::ParentExists, ERROR_INVALID_NAME, "", false},
      {"C:\\a>b", Lookup::ParentExists, ERROR_INVALID_NAME, "", false},
      {"C:\\a|b", Lookup::ParentExists, ERROR_INVALID_NAME, "", false},
      {"C:\\a\"b", Lookup::ParentExists, ERROR_INVALID_NAME, "", false},
      {"C:\\a:b", Lookup::ParentExists, ERROR_INVALID_NAME, "", false},
      {"C:\\a\x01" "b", Lookup::ParentExists, ERROR_INVALID_NAME, "", false},
      {"C:\\a*b", Lookup::ParentExists, ERROR_INVALID_NAME, "", false},
      {"C:\\Data\\?", Lookup::ParentExists, ERROR_INVALID_NAME, "", false},
      {"C:\\" + longName, Lookup::ParentExists, ERROR_FILENAME_EXCED_RANGE, "", false},
      {longPath, Lookup::ParentExists, ERROR_FILENAME_EXCED_RANGE, "", false},
      {"", Lookup::Existing, ERROR_PATH_NOT_FOUND, "", false},
      {"\\\\server\\share", Lookup::Existing, ERROR_PATH_NOT_FOUND, "", false},
  };
  for (const Case& c : cases) {
    ResolvedPath r;
    // A leftover value here would show a success that did not fill in the full path.
    r.full = "poison";
    APIRET rc = os2::ResolvePath(c.path, c.lookup, r);
    EXPECT_EQ(rc, c.rc) << c.path;
    // The other fields are compared only when the call succeeded as expected; after a failure the
    // table says nothing about them.
    if (rc == NO_ERROR && c.rc == NO_ERROR) {
      EXPECT_EQ(r.full, c.full) << c.path;
      EXPECT_EQ(r.exists, c.exists) << c.path;
    }
  }
}

// The host path has to carry the stored "Data" for the typed "DATA", because the host may tell the
// two apart. The new name has no stored form and is passed on as typed.
TEST_F(PathLookup, HostPathUsesStoredCaseAndNewNamesAsGiven) {
  ResolvedPath r;
  ASSERT_EQ(os2::ResolvePath("c:\\DATA\\newFile.TXT", Lookup::ParentExists, r), NO_ERROR);
  EXPECT_EQ(r.host, sys.DriveC() + "/Data/newFile.TXT");
  EXPECT_EQ(r.name, "newFile.TXT");
  EXPECT_FALSE(r.exists);
  ASSERT_EQ(os2::ResolvePath("c:\\data\\readme.txt", Lookup::Existing, r), NO_ERROR);
  EXPECT_EQ(r.host, sys.DriveC() + "/Data/ReadMe.txt");
  EXPECT_EQ(r.name, "ReadMe.txt");
}

// On a host that tells case apart both files can exist in one folder. Without preferring the exact
// spelling, the answer would depend on the order in which the folder is read.
TEST_F(PathLookup, ExactCaseWinsOverAnotherCase) {
  sys.WriteFile("C:\\Data\\README.TXT", "upper");
  ResolvedPath r;
  ASSERT_EQ(os2::ResolvePath("C:\\Data\\README.TXT", Lookup::Existing, r), NO_ERROR);
  EXPECT_EQ(r.name, "README.TXT");
  ASSERT_EQ(os2::ResolvePath("C:\\Data\\ReadMe.txt", Lookup::Existing, r), NO_ERROR);
  EXPECT_EQ(r.name, "ReadMe.txt");
}

// Drive Z is the host's root, so there is nothing above it to leak to. The host path must come out
// as a single slash, not as an empty text.
TEST_F(PathLookup, DotDotAtTheRootOfDriveZStaysOnTheDrive) {
  ResolvedPath r;
  ASSERT_EQ(os2::ResolvePath("Z:\\..\\..\\tmp\\..", Lookup::Existing, r), NO_ERROR);
  EXPECT_EQ(r.full, "Z:\\");
  EXPECT_EQ(r.host, "/");
}

TEST_F(PathLookup, AWorkingDirectoryWithABackslashInItsNameStaysOnTheDrive) {
  // On the host "a\\.." is one folder; seen from the system it reads as
  // a, then "..": a relative path from there must not leave drive D.
  std::string outside = sys.Base() + "/outside.txt";
  FILE* f = fopen(outside.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  for (const char* odd : {".\\..", "..\\..", "a\\..\\.."}) {
    SCOPED_TRACE(odd);
    std::string folder = sys.Base() + "/ddisk/" + odd;
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ResolvedPath r;
    // outside.txt really exists next to ddisk, so finding it would prove that the lookup left the
    // drive.
    EXPECT_NE(os2::ResolvePath("outside.txt", Lookup::Existing, r), NO_ERROR) << r.host;
    ASSERT_EQ(os2::ResolvePath("new.txt", Lookup::ParentExists, r), NO_ERROR);
    // "/ddisk/" has 7 characters, so this compares exactly the prefix and passes only for a host
    // path below the drive's folder.
    EXPECT_EQ(r.host.compare(0, sys.Base().size() + 7, sys.Base() + "/ddisk/"), 0) << r.host;
  }
}

// The last name is split off without being looked up, so it may hold wildcards or name a file that
// does not exist. The part before it must be an existing folder and may hold no wildcard. Other
// forbidden characters, such as the bar, are refused in the pattern too.
TEST(PathPattern, SplitsDirectoryAndPattern) {
  TempSystem sys;
  sys.WriteFile("C:\\Data\\a.txt", "");
  // The cases "*.*" and "C:*" name no folder and take this one.
  sys.ChangeDir("C:\\Data");
  struct Case {
    const char* fileSpec;
    APIRET rc;
    const char* dir;
    const char* pattern;
  } cases[] = {
      {"c:\\data\\*.txt", NO_ERROR, "C:\\Data", "*.txt"},
      {"C:/Data/a.txt", NO_ERROR, "C:\\Data", "a.txt"},
      {"*.*", NO_ERROR, "C:\\Data", "*.*"},
      {"C:*", NO_ERROR, "C:\\Data", "*"},
      {"\\CONFIG.SYS", NO_ERROR, "C:\\", "CONFIG.SYS"},
      {"C:\\Missing\\*", ERROR_PATH_NOT_FOUND, "", ""},
      {"C:\\Data\\a.txt\\*", ERROR_PATH_NOT_FOUND, "", ""},
      {"C:\\Da*\\a.txt", ERROR_INVALID_NAME, "", ""},
      {"C:\\Data\\a|b", ERROR_INVALID_NAME, "", ""},
      {"R:\\*", ERROR_INVALID_DRIVE, "", ""},
  };
  for (const Case& c : cases) {
    ResolvedPath dir;
    std::string pattern = "poison";
    APIRET rc = os2::ResolvePattern(c.fileSpec, dir, pattern);
    EXPECT_EQ(rc, c.rc) << c.fileSpec;
    if (rc == NO_ERROR && c.rc == NO_ERROR) {
      EXPECT_EQ(dir.full, c.dir) << c.fileSpec;
      EXPECT_EQ(pattern, c.pattern) << c.fileSpec;
    }
  }
}

// ---- Current drive and directory ----

TEST(CurrentDrive, HostWorkingDirectorySeenThroughTheLongestDriveMatch) {
  TempSystem sys;
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);  // the seeded drive_c, with DESKTOP
  sys.WriteFile("C:\\OS2\\HELP\\x", "");
  sys.LinkDrive('d', sys.Base() + "/ddisk");
  sys.WriteFile("D:\\Stuff\\x", "");
  // drive_c/OS2/HELP now lies on C, F and Z at once. F has the longest folder of the three, so the
  // answer is drive 6 with "HELP", not drive 3 with "OS2\HELP".
  sys.LinkDrive('f', sys.DriveC() + "/OS2");  // a drive inside another

  // Builds what Z shows for the base folder: the host path without its first slash and with
  // backslashes.
  std::string zDir = sys.Base().substr(1);
  for (char& c : zDir) {
    if (c == '/') c = '\\';
  }
  // A drive's own folder gives an empty directory, not a backslash. Entering through the link
  // drives/d: lands in ddisk/Stuff itself, so that row expects the same as the one before it.
  struct Case {
    std::string host;
    ULONG drive;
    std::string dir;
  } cases[] = {
      {sys.Base(), 26, zDir},
      {"/", 26, ""},
      {sys.DriveC(), 3, ""},
      {sys.DriveC() + "/OS2/HELP", 6, "HELP"},
      {sys.DriveC() + "/DESKTOP", 3, "DESKTOP"},
      {sys.Base() + "/ddisk/Stuff", 4, "Stuff"},
      {sys.Root() + "/drives/d:/Stuff", 4, "Stuff"},
  };
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  for (const Case& c : cases) {
    ASSERT_EQ(chdir(c.host.c_str()), 0) << c.host;
    ULONG drive = 99;
    std::string dir = "poison";
    ASSERT_EQ(os2::CurrentDriveAndDir(drive, dir), NO_ERROR) << c.host;
    EXPECT_EQ(drive, c.drive) << c.host;
    EXPECT_EQ(dir, c.dir) << c.host;

    ULONG disk = 99, map = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
    EXPECT_EQ(disk, c.drive);
    // Bit 0 is A, so bits 2, 3, 5 and 25 are C, D, F and Z. The map does not depend on the working
    // directory.
    EXPECT_EQ(map, (1u << 2) | (1u << 3) | (1u << 5) | (1u << 25));
  }
}

// Z covers the whole host, so without its link a working directory outside drive_c belongs to no
// drive. The link is removed after the start, so that the start does not make it again. The test
// does not change directory and relies on not being inside drive_c.
TEST(CurrentDrive, NoDriveHoldsTheWorkingDirectory) {
  TempSystem sys;
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  ASSERT_EQ(unlink((sys.Root() + "/drives/z:").c_str()), 0);
  ULONG drive = 0;
  std::string dir;
  EXPECT_EQ(os2::CurrentDriveAndDir(drive, dir), ERROR_INVALID_DRIVE);
  ULONG disk = 0, map = 0;
  EXPECT_EQ(DosQueryCurrentDisk(&disk, &map), ERROR_INVALID_DRIVE);
}

// The drives are found by reading the drives folder: only a link named by a
// lower-case letter and a colon is a drive, and a link made or removed while
// the program runs is seen at the next query.
TEST(CurrentDrive, DriveMapFollowsTheDrivesFolder) {
  TempSystem sys;
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  const std::string drives = sys.Root() + "/drives/";
  ASSERT_EQ(mkdir((sys.Base() + "/other").c_str(), 0777), 0);
  // All four lead to a real folder, so only their names can rule them out: an upper-case letter,
  // two letters, no colon, and text after the colon. The entry h: made next has a proper name but
  // is a plain file.
  for (const char* name : {"D:", "ee:", "f", "g:.new"})
    ASSERT_EQ(symlink((sys.Base() + "/other").c_str(), (drives + name).c_str()), 0) << name;
  FILE* notADir = fopen((drives + "h:").c_str(), "w");
  ASSERT_NE(notADir, nullptr);
  fclose(notADir);
  // Keeps the current drive at C through all the steps, so only the map changes.
  ASSERT_EQ(chdir(sys.DriveC().c_str()), 0);
  const ULONG cAndZ = (1u << 2) | (1u << 25);
  struct Step {
    const char* what;
    std::function<void()> change;
    ULONG map;
  } steps[] = {
      {"only c: and z: are drives", [] {}, cAndZ},
      {"a link made", [&] { sys.LinkDrive('q', sys.Base() + "/other"); }, cAndZ | (1u << 16)},
      {"another made", [&] { sys.LinkDrive('a', sys.Base() + "/other"); },
       cAndZ | (1u << 16) | 1u},
      {"one removed", [&] { ASSERT_EQ(unlink((drives + "q:").c_str()), 0); }, cAndZ | 1u},
      {"its folder gone", [&] { ASSERT_EQ(rename((sys.Base() + "/other").c_str(),
                                                 (sys.Base() + "/gone").c_str()), 0); },
       cAndZ},
  };
  for (const Step& step : steps) {
    step.change();
    ULONG disk = 0, map = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR) << step.what;
    EXPECT_EQ(disk, 3u) << step.what;
    EXPECT_EQ(map, step.map) << step.what;
    // Asks for each letter singly as well, so the map and the lookup of one drive cannot disagree.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      std::string folder;
      const bool isDrive = (step.map & (1u << (letter - 'A'))) != 0;
      EXPECT_EQ(os2::DriveFolder(letter, folder) == NO_ERROR, isDrive) << step.what << " " << letter;
    }
  }
}

// ---- A drive's folder, resolved once and checked at every use ----

// What a drive resolves to after its link or folder changed in the same
// process: the drive's folder is kept between calls and must never be used
// stale.
TEST(DriveFolder, ChangesDuringARunAreSeen) {
  TempSystem sys;
  ASSERT_EQ(os2::EnsureSystem(), NO_ERROR);
  const std::string base = sys.Base();
  const std::string link = sys.Root() + "/drives/d:";
  auto real = [](const std::string& host) {
    char buf[PATH_MAX];
    return realpath(host.c_str(), buf) != nullptr ? std::string(buf) : std::string("<none>");
  };
  // The new link is renamed over the old one, so d: exists at every moment and its removal cannot
  // give the change away. The temporary name d:.new does not count as a drive.
  auto repoint = [&](const std::string& target) {
    std::string fresh = link + ".new";
    ASSERT_EQ(symlink(target.c_str(), fresh.c_str()), 0);
    ASSERT_EQ(rename(fresh.c_str(), link.c_str()), 0);  // as ln -sfn does
  };
  // Checks the folder itself and a path resolved through it, since both have to notice a change. A
  // failed ASSERT leaves only this lambda, and the later steps still run.
  auto expectFolder = [&](const std::string& host, const char* step) {
    std::string folder = "poison";
    ASSERT_EQ(os2::DriveFolder('d', folder), NO_ERROR) << step;
    EXPECT_EQ(folder, real(host)) << step;
    ResolvedPath r;
    ASSERT_EQ(os2::ResolvePath("D:\\mark", Lookup::Existing, r), NO_ERROR) << step;
    EXPECT_EQ(r.host, real(host) + "/mark") << step;
  };
  // Puts a file of the same name in each folder, so D:\mark can be found wherever the drive
  // points, and the host path tells which folder was used.
  auto mark = [](const std::string& folder) {
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0) << folder;
    FILE* f = fopen((folder + "/mark").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
  };
  mark(base + "/one");
  mark(base + "/two");
  mark(base + "/real");
  // The drive will lead through this second link, whose target can change while the d: link stays
  // the same.
  ASSERT_EQ(symlink("real", (base + "/via").c_str()), 0);

  sys.LinkDrive('d', base + "/one");
  expectFolder(base + "/one", "first use");
  // Nothing has changed between the two calls, so this one covers the use of a folder that is
  // already known.
  expectFolder(base + "/one", "used again");

  repoint(base + "/two");
  expectFolder(base + "/two", "the link pointed elsewhere");

  ASSERT_EQ(rename((base + "/two").c_str(), (base + "/gone").c_str()), 0);
  std::string folder = "poison";
  EXPECT_EQ(os2::DriveFolder('d', folder), ERROR_INVALID_DRIVE) << "its folder renamed away";
  // On failure the text is cleared, so a caller that misses the return code does not go on with an
  // old folder.
  EXPECT_EQ(folder, "");

  // The link and the path read the same as before the rename, but the folder behind them is a
  // different one and must be accepted again.
  mark(base + "/two");  // another folder under the old name
  expectFolder(base + "/two", "a new folder under the old name");
  ASSERT_EQ(rename((base + "/two").c_str(), (base + "/gone2").c_str()), 0);
  // This time the folder put under the name is an older one that the drive has already used, not
  // one freshly made.
  ASSERT_EQ(rename((base + "/one").c_str(), (base + "/two").c_str()), 0);
  expectFolder(base + "/two", "another folder renamed to the old name");

  repoint(base + "/via");  // through a link of the host
  expectFolder(base + "/real", "through another link");
  mark(base + "/other");
  // Only the host's own link changes here. A check that looked at nothing but the d: link would
  // still give the folder "real".
  ASSERT_EQ(unlink((base + "/via").c_str()), 0);
  ASSERT_EQ(symlink("other", (base + "/via").c_str()), 0);
  expectFolder(base + "/other", "the host's link pointed elsewhere");
  // The same folder, renamed, and the host's link following it: the kept
  // path names nothing now.
  ASSERT_EQ(rename((base + "/other").c_str(), (base + "/moved").c_str()), 0);
  // The folder is the very same one, so a check of its identity alone would find no change,
  // although the path kept for it no longer exists.
  ASSERT_EQ(unlink((base + "/via").c_str()), 0);
  ASSERT_EQ(symlink("moved", (base + "/via").c_str()), 0);
  expectFolder(base + "/moved", "the same folder under another name");

  ASSERT_EQ(unlink(link.c_str()), 0);
  EXPECT_EQ(os2::DriveFolder('d', folder), ERROR_INVALID_DRIVE) << "the link removed";
  ULONG disk = 0, map = 0;
  // The host's root is on Z, so the query below has a current drive and succeeds without D.
  ASSERT_EQ(chdir("/"), 0);
  ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
  EXPECT_EQ(map & (1u << 3), 0u) << "D: is gone from the map";
}

// ---- The errno table ----

TEST(ErrnoTable, MapsToTheSystemsCodes) {
  struct Case {
    int err;
    APIRET rc;
  } cases[] = {
      {0, NO_ERROR},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EROFS, ERROR_WRITE_PROTECT},
      {EIO, ERROR_WRITE_FAULT},
      {EBUSY, ERROR_SHARING_VIOLATION},
      {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {EEXIST, ERROR_FILE_EXISTS},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {EXDEV, ERROR_NOT_SAME_DEVICE},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {EHOSTDOWN, ERROR_GEN_FAILURE},
  };
  // Without a context the column for an existing entry is used. The last case has no row in the
  // table and gets the general failure.
  for (const Case& c : cases) EXPECT_EQ(os2::ApiretFromErrno(c.err), c.rc) << c.err;
}

// Making or writing an entry: only its folder can be missing, an entry in the
// way refuses the access, a name the host refuses is an invalid name, and what
// the table does not name is a write fault. The rest is as for an existing entry.
TEST(ErrnoTable, CreatingAnEntryHasCodesOfItsOwn) {
  // The first five rows are success, the three errnos with a code of their own here, and the
  // fallback. The last four must match the column for an existing entry.
  constexpr auto kCreating = os2_errno::Context::kCreating;
  struct Case {
    int err;
    APIRET rc;
  } cases[] = {
      {0, NO_ERROR},
      {ENOENT, ERROR_PATH_NOT_FOUND},
      {EEXIST, ERROR_ACCESS_DENIED},
      {EINVAL, ERROR_INVALID_NAME},
      {EHOSTDOWN, ERROR_WRITE_FAULT},
      {EACCES, ERROR_ACCESS_DENIED},
      {ENOSPC, ERROR_DISK_FULL},
      {EBUSY, ERROR_SHARING_VIOLATION},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) EXPECT_EQ(os2::ApiretFromErrno(c.err, kCreating), c.rc) << c.err;
}

// The columns of the call sites that once mapped an errno by hand: each gives
// the existing entry's code except in the one row it names, so a slip in
// either the row or the column shows here.
TEST(ErrnoTable, TheOtherColumnsDifferFromExistingInOneRowEach) {
  using os2_errno::Context;
  struct Case {
    Context context;
    int err;
    APIRET rc;
  } cases[] = {
      {Context::kReading, EIO, ERROR_READ_FAULT},
      {Context::kListing, ENOENT, ERROR_PATH_NOT_FOUND},
      {Context::kClaiming, EEXIST, ERROR_ACCESS_DENIED},
      {Context::kSemaphore, ENOENT, ERROR_SEM_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os2::ApiretFromErrno(c.err, c.context), c.rc) << c.err;
    // Makes sure the named row really is an exception. Without this, a column that merely copied
    // the default could pass.
    EXPECT_NE(os2::ApiretFromErrno(c.err), c.rc) << c.err << " differs from an existing entry";
    for (const os2_errno::Row& row : os2_errno::Rows()) {
      // The exception was checked above; every other row has to agree with the default column.
      if (row.err == c.err) continue;
      // A row may hold errno 0 and still give an error code: that is the fallback. Looking up 0
      // would test the success row a second time, so an errno without a row is used to reach the
      // fallback.
      const int err = row.err == 0 && row.existing != NO_ERROR ? EHOSTDOWN : row.err;
      EXPECT_EQ(os2::ApiretFromErrno(err, c.context), os2::ApiretFromErrno(err))
          << "errno " << err << " in the column of errno " << c.err;
    }
  }
}

}  // namespace
