// Directories, copy and delete, the current drive and directory, system
// values and sleeping.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/cp/system.h"
#include "platform/os2.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_system.h"

namespace {

using test_support::TempSystem;

// stat follows links, so a link to a directory counts as one. A path that does not exist gives
// false, not a test failure.
bool IsDir(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sorted because readdir promises no order. The sort goes by bytes, so capitals come first: "Sub"
// stands before "file.txt" in the expected lists. Names with a leading dot are kept, so a stray
// temporary file shows up whatever it is called. A directory that cannot be opened gives an empty
// list.
std::vector<std::string> Listing(const std::string& host) {
  std::vector<std::string> names;
  if (DIR* d = opendir(host.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// getcwd gives the path with its links resolved, which is why SetCurrentDirAndDefaultDisk runs the
// drive's host path through realpath before comparing. An empty string stands for failure.
std::string Cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

// Each test gets a fixture of its own, so what one test deletes or copies is back for the next.
// Several tests compare the whole listing of C:\Data, so a name added in SetUp must be added to
// their expected lists too.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    sys.WriteFile("C:\\Data\\file.txt", "content");
    sys.WriteFile("C:\\Data\\ro.txt", "read only");
    // On the host, removing a file depends on the mode of its directory, not on its own. The
    // refusal that the Delete test expects for ro.txt therefore has to come from a check on the
    // file itself.
    ASSERT_EQ(chmod(sys.Host("C:\\Data\\ro.txt").c_str(), 0444), 0);
    sys.WriteFile("C:\\Data\\Sub\\x", "");
    // D: has to be linked before the next line can write through it. It lies beside C: under the
    // same base, so copies between drives and a current directory for each drive can be tested.
    sys.LinkDrive('d', sys.Base() + "/ddisk");
    sys.WriteFile("D:\\Stuff\\y", "");
    // Relative names in the tests start here: "rel" in CreateDir has to appear as /Data/rel.
    sys.ChangeDir("C:\\Data");
  }
  TempSystem sys;
};

// ---- DosCreateDir ----

TEST_F(Files, CreateDir) {
  int dummy = 0;
  // The rows run in order on one system and build on each other. The first makes NewDir, the
  // second meets it under another case, and the third has to find it as NEWDIR and put Inner below
  // the name as it is stored.
  struct Case {
    const char* path;
    PVOID ea;
    APIRET rc;
    const char* created;  // host path below drive_c that must be a directory
  } cases[] = {
      {"C:\\NewDir", nullptr, NO_ERROR, "/NewDir"},
      {"c:\\newdir", nullptr, ERROR_ACCESS_DENIED, nullptr},  // exists, in another case
      {"c:\\NEWDIR\\Inner", nullptr, NO_ERROR, "/NewDir/Inner"},
      {"rel", nullptr, NO_ERROR, "/Data/rel"},
      {"\\Top/Second", nullptr, ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\Missing\\Sub", nullptr, ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\Data\\file.txt", nullptr, ERROR_ACCESS_DENIED, nullptr},
      {"C:\\", nullptr, ERROR_ACCESS_DENIED, nullptr},
      {"C:\\a|b", nullptr, ERROR_INVALID_NAME, nullptr},
      {"Q:\\x", nullptr, ERROR_INVALID_DRIVE, nullptr},
      {"C:\\WithEA", &dummy, ERROR_INVALID_PARAMETER, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosCreateDir(c.path, c.ea), c.rc) << c.path;
    if (c.created != nullptr) {
      EXPECT_TRUE(IsDir(sys.DriveC() + c.created)) << c.path;
    }
  }
  // A refused call must leave nothing behind. The second check relies on Exists telling letter
  // case apart: NewDir is there, but the refused row must not have made a second directory named
  // newdir beside it.
  EXPECT_FALSE(sys.Exists("C:\\WithEA"));
  EXPECT_FALSE(sys.Exists("C:\\newdir"));
}

// ---- DosDelete ----

TEST_F(Files, Delete) {
  // Order matters here: the first row deletes file.txt through a differently cased name, so the
  // second row, with the exact name, finds it gone.
  struct Case {
    const char* path;
    APIRET rc;
    const char* stays;  // an OS/2 path that must still exist afterwards
  } cases[] = {
      {"c:\\data\\FILE.TXT", NO_ERROR, nullptr},
      {"C:\\Data\\file.txt", ERROR_FILE_NOT_FOUND, nullptr},
      {"C:\\Data\\Sub", ERROR_ACCESS_DENIED, "C:\\Data\\Sub"},
      {"C:\\Data\\ro.txt", ERROR_ACCESS_DENIED, "C:\\Data\\ro.txt"},
      {"C:\\Nope\\x", ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\Data\\*.txt", ERROR_INVALID_NAME, "C:\\Data\\ro.txt"},
      {"Q:\\x", ERROR_INVALID_DRIVE, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosDelete(c.path), c.rc) << c.path;
    if (c.stays != nullptr) {
      EXPECT_TRUE(sys.Exists(c.stays)) << c.path;
    }
  }
  EXPECT_FALSE(sys.Exists("C:\\Data\\file.txt"));
}

// ---- DosCopy ----

TEST_F(Files, CopyIsByteForByteWithTimeStampAndReadOnlyBit) {
  // The length is given because the zero byte in the middle would otherwise end the string. The
  // literal has 24 characters and the 25th is its own terminator, so the file ends in a zero byte
  // as well. A copy that translated line ends, or stopped at 0x1A or at a zero, would differ.
  std::string bytes("line\r\nlone\rlf\n\x1a mid\0nul\x1a", 25);
  sys.WriteFile("C:\\Data\\src.bin", bytes);
  // The first entry is the access time, the second the modification time. They differ so that
  // copying the wrong one shows, and the odd nanoseconds show a time stamp cut to whole seconds.
  struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, sys.Host("C:\\Data\\src.bin").c_str(), times, 0), 0);
  ASSERT_EQ(chmod(sys.Host("C:\\Data\\src.bin").c_str(), 0444), 0);

  ASSERT_EQ(DosCopy("C:\\Data\\SRC.BIN", "D:\\Stuff\\Copy.Bin", 0), NO_ERROR);
  EXPECT_EQ(sys.ReadFile("D:\\Stuff\\Copy.Bin"), bytes);
  struct stat st;
  ASSERT_EQ(stat(sys.Host("D:\\Stuff\\Copy.Bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u) << "the read-only bit comes along";
  // The new file bears the name as the caller spelled it, and no temporary file remains next to
  // it.
  EXPECT_EQ(Listing(sys.Host("D:\\Stuff")), (std::vector<std::string>{"Copy.Bin", "y"}));
}

TEST_F(Files, CopyReplacesAnExistingTargetOnlyWhenAsked) {
  sys.WriteFile("C:\\Data\\target.txt", "old target");
  struct stat before;
  // The inode number is noted before the copy. Rewriting the file in place would keep it, while
  // renaming a new file over the old one brings another.
  ASSERT_EQ(stat(sys.Host("C:\\Data\\target.txt").c_str(), &before), 0);

  EXPECT_EQ(DosCopy("C:\\Data\\file.txt", "C:\\Data\\TARGET.TXT", 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(sys.ReadFile("C:\\Data\\target.txt"), "old target");

  ASSERT_EQ(DosCopy("C:\\Data\\file.txt", "C:\\Data\\TARGET.TXT", DCPY_EXISTING), NO_ERROR);
  EXPECT_EQ(sys.ReadFile("C:\\Data\\target.txt"), "content");
  EXPECT_FALSE(sys.Exists("C:\\Data\\TARGET.TXT")) << "the stored name is kept";
  struct stat after;
  ASSERT_EQ(stat(sys.Host("C:\\Data\\target.txt").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename, not rewritten in place";
  EXPECT_EQ(Listing(sys.Host("C:\\Data")), (std::vector<std::string>{"Sub", "file.txt", "ro.txt", "target.txt"}));

  // DCPY_APPEND works on an existing target without DCPY_EXISTING. The target already holds
  // "content" from the copy above, so a second "content" follows it.
  ASSERT_EQ(DosCopy("C:\\Data\\file.txt", "C:\\Data\\target.txt", DCPY_APPEND), NO_ERROR);
  EXPECT_EQ(sys.ReadFile("C:\\Data\\target.txt"), "contentcontent");
}

TEST_F(Files, FailedCopyLeavesTheTargetAsItWas) {
  sys.WriteFile("C:\\Data\\target.txt", "old target");
  // Every row has to fail and leave the folder untouched, so the rows do not depend on their
  // order. In the fourth, source and target are one file under two spellings, which gives a
  // sharing violation. In the last, /proc/self/mem opens without trouble but reading at address 0
  // fails, because nothing is mapped there.
  struct Case {
    const char* source;
    const char* target;
    ULONG options;
    APIRET rc;
  } cases[] = {
      {"C:\\Data\\missing.txt", "C:\\Data\\target.txt", DCPY_EXISTING, ERROR_FILE_NOT_FOUND},
      {"C:\\Nope\\missing.txt", "C:\\Data\\target.txt", DCPY_EXISTING, ERROR_PATH_NOT_FOUND},
      {"C:\\Data\\Sub", "C:\\Data\\target.txt", DCPY_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\Data\\target.txt", "c:\\data\\TARGET.txt", DCPY_EXISTING, ERROR_SHARING_VIOLATION},
      {"C:\\Data\\file.txt", "C:\\Data\\target.txt", 0x80, ERROR_INVALID_PARAMETER},
      {"C:\\Data\\file.txt", "C:\\Data\\ro.txt", DCPY_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\Data\\file.txt", "C:\\Data\\Sub", DCPY_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\Data\\file.txt", "C:\\Nope\\target.txt", DCPY_EXISTING, ERROR_PATH_NOT_FOUND},
      {"C:\\Data\\file.txt", "Q:\\target.txt", DCPY_EXISTING, ERROR_INVALID_DRIVE},
      {"C:\\Data\\file.txt", "C:\\Data\\bad|name", DCPY_EXISTING, ERROR_INVALID_NAME},
      // Fails while reading, after the temporary file was made.
      {"Z:\\proc\\self\\mem", "C:\\Data\\target.txt", DCPY_EXISTING, ERROR_READ_FAULT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosCopy(c.source, c.target, c.options), c.rc) << c.source << " -> " << c.target;
    EXPECT_EQ(sys.ReadFile("C:\\Data\\target.txt"), "old target") << c.source;
    EXPECT_EQ(sys.ReadFile("C:\\Data\\ro.txt"), "read only") << c.source;
    // The full list is compared, so a leftover shows without the test knowing how temporary files
    // are named.
    EXPECT_EQ(Listing(sys.Host("C:\\Data")), (std::vector<std::string>{"Sub", "file.txt", "ro.txt", "target.txt"}))
        << "no temporary file is left behind: " << c.source;
  }
}

TEST_F(Files, CopyTakesAndReplacesOnlyFiles) {
  // A pipe would be waited on for ever, a device read without end; as a
  // target either would be replaced by a file.
  ASSERT_EQ(mkfifo(sys.Host("C:\\Data\\Pipe").c_str(), 0666), 0);
  struct Case {
    const char* source;
    const char* target;
  } cases[] = {
      {"C:\\Data\\Pipe", "C:\\Data\\new.txt"},
      {"Z:\\dev\\null", "C:\\Data\\new.txt"},
      {"C:\\Data\\file.txt", "C:\\Data\\Pipe"},
  };
  for (const Case& c : cases) {
    // DCPY_EXISTING is passed so that the refusal of Pipe as a target comes from its being a pipe,
    // not merely from its being there already.
    EXPECT_EQ(DosCopy(c.source, c.target, DCPY_EXISTING), ERROR_ACCESS_DENIED) << c.source << " -> " << c.target;
    struct stat st;
    // lstat looks at the name itself and follows no link, so this shows that the pipe is still in
    // place.
    ASSERT_EQ(lstat(sys.Host("C:\\Data\\Pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.source << " -> " << c.target;
    EXPECT_EQ(Listing(sys.Host("C:\\Data")), (std::vector<std::string>{"Pipe", "Sub", "file.txt", "ro.txt"}))
        << c.source << " -> " << c.target;
  }
}

TEST_F(Files, CopyIntoAReadOnlyFolderFailsCleanly) {
  sys.WriteFile("C:\\Locked\\target.txt", "old");
  // Root is not held back by permission bits, so the copy would succeed for it. The test is
  // skipped, not failed, where it cannot run as an ordinary user.
  test_support::AsOrdinaryUser user(sys.Base());
  if (!user.ok()) GTEST_SKIP() << user.why();
  // Mode 0555 lets the folder be listed but allows no new entry and no rename in it. It is set
  // after target.txt was written, since that needs a writable folder.
  ASSERT_EQ(chmod(sys.Host("C:\\Locked").c_str(), 0555), 0);
  EXPECT_EQ(DosCopy("C:\\Data\\file.txt", "C:\\Locked\\target.txt", DCPY_EXISTING), ERROR_ACCESS_DENIED);
  EXPECT_EQ(sys.ReadFile("C:\\Locked\\target.txt"), "old");
  EXPECT_EQ(Listing(sys.Host("C:\\Locked")), std::vector<std::string>{"target.txt"});
}

// ---- Current drive and directory ----

TEST_F(Files, QueryCurrentDirBufferRules) {
  sys.ChangeDir("C:\\Data\\Sub");
  // Disk 0 is the current drive, 3 is C:, 4 is D: and 26 is Z:. The size counts the terminator:
  // "Data\Sub" has 8 characters, so 9 bytes are enough, while 8 overflow and the needed 9 is
  // reported back. The text has no leading backslash, so a root directory is an empty string of
  // size 1. A drive that does not exist leaves the size as it was.
  struct Case {
    ULONG disk;
    ULONG size;
    APIRET rc;
    ULONG sizeAfter;
    const char* text;  // when rc is 0
  } cases[] = {
      {0, 260, NO_ERROR, 9, "Data\\Sub"},
      {3, 260, NO_ERROR, 9, "Data\\Sub"},
      {0, 9, NO_ERROR, 9, "Data\\Sub"},
      {0, 8, ERROR_BUFFER_OVERFLOW, 9, nullptr},
      {0, 0, ERROR_BUFFER_OVERFLOW, 9, nullptr},
      {4, 260, NO_ERROR, 1, ""},
      {4, 1, NO_ERROR, 1, ""},
      {26, 260, NO_ERROR, 1, ""},
      {17, 260, ERROR_INVALID_DRIVE, 260, nullptr},
      {27, 260, ERROR_INVALID_DRIVE, 260, nullptr},
  };
  for (const Case& c : cases) {
    BYTE buf[260];
    std::memset(buf, 'X', sizeof buf);
    // The call writes the resulting size back, so each row works on a copy.
    ULONG size = c.size;
    EXPECT_EQ(DosQueryCurrentDir(c.disk, buf, &size), c.rc) << c.disk << " " << c.size;
    EXPECT_EQ(size, c.sizeAfter) << c.disk << " " << c.size;
    if (c.text != nullptr) {
      EXPECT_STREQ(reinterpret_cast<char*>(buf), c.text);
    } else {
      EXPECT_EQ(buf[0], 'X') << "nothing written on failure";
    }
  }
  ULONG size = 260;
  EXPECT_EQ(DosQueryCurrentDir(0, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQueryCurrentDir(0, nullptr, &size), ERROR_INVALID_PARAMETER);
}

TEST_F(Files, ACurrentDirectoryThatWasRemovedIsNotFound) {
  sys.WriteFile("C:\\Gone\\x.txt", "x");
  sys.ChangeDir("C:\\Gone");
  // rmdir takes only an empty directory, so the file has to go first. The process then still
  // stands in a directory that has no path any more, and both queries must report that.
  ASSERT_EQ(unlink(sys.Host("C:\\Gone\\x.txt").c_str()), 0);
  ASSERT_EQ(rmdir(sys.Host("C:\\Gone").c_str()), 0);
  ULONG drive = 0;
  ULONG map = 0;
  EXPECT_EQ(DosQueryCurrentDisk(&drive, &map), ERROR_PATH_NOT_FOUND);
  BYTE buf[260];
  ULONG size = sizeof buf;
  EXPECT_EQ(DosQueryCurrentDir(0, buf, &size), ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, QueryCurrentDirRefusesADirectoryWhosePathExceeds259Characters) {
  // Full OS/2 path lengths around the limit: "C:\" plus the directory.
  for (size_t full : {258u, 259u, 260u, 262u, 300u}) {
    const size_t n = full - 3;
    std::string dir;
    // Names of up to 50 characters are joined by backslashes until n is reached. For full = 258, n
    // is 255: the length grows 50, 101, 152, 203, 254, and the one character left is added to the
    // last name. For full = 259, the last two characters are a separator and a one-letter name.
    while (dir.size() < n) {
      if (dir.empty()) {
        dir.append(std::min<size_t>(50, n), 'd');
      } else if (n - dir.size() == 1) {
        dir += 'd';  // no room for a separator and a name
      } else {
        dir += '\\';
        dir.append(std::min<size_t>(50, n - dir.size()), 'd');
      }
    }
    ASSERT_EQ(dir.size() + 3, full);
    sys.WriteFile("C:\\" + dir + "\\f", "");
    sys.ChangeDir("C:\\" + dir);
    // The longest directory has 297 characters, so 400 bytes hold any of them. A refusal can then
    // only be about the length of the path, not about the buffer.
    BYTE buf[400];
    ULONG size = sizeof buf;
    APIRET rc = DosQueryCurrentDir(0, buf, &size);
    if (full <= 259) {
      EXPECT_EQ(rc, NO_ERROR) << full;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), dir);
    } else {
      EXPECT_EQ(rc, ERROR_FILENAME_EXCED_RANGE) << full;
    }
  }
}

TEST_F(Files, SetCurrentDirAndDefaultDisk) {
  // Each step starts where the one before it ended, so ".." and "Sub" depend on their place in the
  // table. After "\" the drive's root is current, and the failing steps must leave it so.
  struct Step {
    const char* dir;
    APIRET rc;
    const char* hostBelowC;  // the working directory after the step
  } steps[] = {
      {"c:\\DATA\\sub", NO_ERROR, "/Data/Sub"},
      {"..", NO_ERROR, "/Data"},
      {"Sub", NO_ERROR, "/Data/Sub"},
      {"\\", NO_ERROR, ""},
      {"C:\\Data\\file.txt", ERROR_PATH_NOT_FOUND, ""},
      {"C:\\Data\\Missing", ERROR_PATH_NOT_FOUND, ""},
      {"Q:\\", ERROR_INVALID_DRIVE, ""},
      {"C:\\a|b", ERROR_INVALID_NAME, ""},
      {"C:/Data", NO_ERROR, "/Data"},
  };
  char real[PATH_MAX];
  ASSERT_NE(realpath(sys.DriveC().c_str(), real), nullptr);
  for (const Step& s : steps) {
    EXPECT_EQ(DosSetCurrentDir(s.dir), s.rc) << s.dir;
    EXPECT_EQ(Cwd(), std::string(real) + s.hostBelowC) << s.dir;
  }

  // Another drive's directory is remembered until that drive is made current.
  ASSERT_EQ(DosSetCurrentDir("d:\\stuff"), NO_ERROR);
  // The process itself stays on C:, since setting a directory on another drive does not switch
  // drives.
  EXPECT_EQ(Cwd(), std::string(real) + "/Data");
  BYTE buf[260];
  ULONG size = sizeof buf;
  ASSERT_EQ(DosQueryCurrentDir(4, buf, &size), NO_ERROR);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "Stuff");
  os2::ResolvedPath r;
  // Without a backslash after the colon, the name is taken from D:'s remembered directory: "D:y"
  // becomes D:\Stuff\y.
  ASSERT_EQ(os2::ResolvePath("D:y", os2::Lookup::Existing, r), NO_ERROR);
  EXPECT_EQ(r.full, "D:\\Stuff\\y");

  ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
  EXPECT_EQ(Cwd(), sys.Base() + "/ddisk/Stuff");
  ULONG disk = 0, map = 0;
  ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
  EXPECT_EQ(disk, 4u);
  // The earlier query left 6 here, for "Stuff" and its terminator, so the full size is set again.
  size = sizeof buf;
  ASSERT_EQ(DosQueryCurrentDir(3, buf, &size), NO_ERROR);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "Data");

  ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
  EXPECT_EQ(Cwd(), std::string(real) + "/Data");
  ASSERT_EQ(DosSetDefaultDisk(26), NO_ERROR);
  EXPECT_EQ(Cwd(), "/");
  EXPECT_EQ(DosSetDefaultDisk(17), ERROR_INVALID_DRIVE);
  // Drive 0 means the current drive in DosQueryCurrentDir but is refused here. None of the three
  // refusals may move the working directory.
  EXPECT_EQ(DosSetDefaultDisk(0), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosSetDefaultDisk(27), ERROR_INVALID_DRIVE);
  EXPECT_EQ(Cwd(), "/");
}

// ---- System values and sleeping ----

TEST(SysInfo, IndexesAndBufferRules) {
  TempSystem sys;
  ULONG values[4] = {0, 0, 0, 0};
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, values, 4), NO_ERROR);
  EXPECT_EQ(values[0], 3u);
  ASSERT_EQ(DosQuerySysInfo(1, 1, values, 4), NO_ERROR);
  EXPECT_EQ(values[0], static_cast<ULONG>(CCHMAXPATH));
  // The size is in bytes and each value takes 4, so 3 is too small for one value and 4 is too
  // small for the two values 11 to 12.
  EXPECT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, values, 3), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosQuerySysInfo(11, 12, values, 4), ERROR_BUFFER_OVERFLOW);
  ASSERT_EQ(DosQuerySysInfo(11, 12, values, 8), NO_ERROR);
  EXPECT_EQ(values[0], 20u);
  EXPECT_EQ(DosQuerySysInfo(6, 5, values, 16), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(2, 2, values, 16), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(0, 0, values, 16), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(5, 5, nullptr, 16), ERROR_INVALID_PARAMETER);
}

// The hook is a plain function with nowhere to keep state, so its record is global and a test has
// to clear it first.
std::vector<ULONG> gSlept;
void RecordSleep(ULONG ms) { gSlept.push_back(ms); }

TEST(Sleep, HookSeesTheNominalLengthWhateverTheScale) {
  TempSystem sys;  // sets OS2_SLEEP_SCALE=0
  gSlept.clear();
  os2::SetSleepHook(&RecordSleep);
  EXPECT_EQ(DosSleep(500), NO_ERROR);
  setenv("OS2_SLEEP_SCALE", "not a number", 1);  // taken as 1
  EXPECT_EQ(DosSleep(1), NO_ERROR);
  setenv("OS2_SLEEP_SCALE", "0.001", 1);
  EXPECT_EQ(DosSleep(100), NO_ERROR);
  EXPECT_EQ(DosSleep(0), NO_ERROR);
  // Without the hook, the sleep of 7 must not reach the record. Removing it also keeps later tests
  // from adding to gSlept.
  os2::SetSleepHook(nullptr);
  EXPECT_EQ(DosSleep(7), NO_ERROR);
  EXPECT_EQ(gSlept, (std::vector<ULONG>{500, 1, 100, 0}));
}

TEST(Sleep, AShortWaitIsKeptAtAnyScale) {
  TempSystem sys;  // sets OS2_SLEEP_SCALE=0
  // The message loop's 1 ms between looks for input: really waited, also
  // with the pauses scaled to nothing (else an idle window spins).
  for (const char* scale : {"0", "0.001"}) {
    setenv("OS2_SLEEP_SCALE", scale, 1);
    timespec before{}, after{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    for (int i = 0; i < 20; ++i) DosSleep(1);
    clock_gettime(CLOCK_MONOTONIC, &after);
    // The nanosecond part may be negative and still come out right: from 1.999 s to 2.021 s is
    // 1000 - 978 = 22 ms. Only a lower bound is checked, as a busy machine may wake late.
    const double ms = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_GE(ms, 20.0) << "scale " << scale;
  }
}

std::vector<ULONG> gWaited;
// What RecordWait answers: true says that the hook did the waiting, false leaves it to DosSleep.
bool gWaitTakes = true;
bool RecordWait(ULONG ms) {
  gWaited.push_back(ms);
  return gWaitTakes;
}

TEST(Sleep, AShortWaitGoesToTheWaitHookInPlaceOfSleeping) {
  TempSystem sys;
  setenv("OS2_SLEEP_SCALE", "0", 1);
  gWaited.clear();
  os2::SetWaitHook(&RecordWait);
  // 99 and 100 lie on either side of the limit. A sleep of 0 does not go to the hook either.
  for (ULONG ms : {1u, 99u, 100u, 500u, 0u}) DosSleep(ms);
  EXPECT_EQ(gWaited, (std::vector<ULONG>{1, 99})) << "only the waits under 100 ms";

  // A hook that does not wait (false) leaves DosSleep to sleep.
  gWaitTakes = false;
  timespec before{}, after{};
  clock_gettime(CLOCK_MONOTONIC, &before);
  for (int i = 0; i < 10; ++i) DosSleep(1);
  clock_gettime(CLOCK_MONOTONIC, &after);
  // Both globals are put back before the checks, so that a later test does not meet a leftover
  // hook or answer.
  gWaitTakes = true;
  os2::SetWaitHook(nullptr);
  const double ms = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
  EXPECT_GE(ms, 10.0);
  // The 2 waits from the first part plus 10 here: the hook is asked each time, even when it keeps
  // declining.
  EXPECT_EQ(gWaited.size(), 12u);
}

}  // namespace
