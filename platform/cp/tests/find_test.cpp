// Directory searches: wildcards, attribute masks, the result buffer and the
// search handles.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/cp/system.h"
#include "platform/os2.h"
#include "tests/support/temp_system.h"

namespace {

using test_support::TempSystem;

// Checks name matching on its own with a table, then runs whole searches against a small folder on
// a temporary drive C that the fixture builds afresh for each test. The mask and pattern tests go
// through FindAll, which drives one search from first call to close and returns the names in the
// order they came. Expected lists are compared whole, so a wrong order, an extra name or a missing
// one fails alike. The record, buffer and handle tests call the search functions directly, because
// they look at counts, offsets, error codes and search positions that FindAll hides.
TEST(Wildcards, TableOfCases) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything.txt", true},
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"*.txt", "Notes.TXT", true},
      {"*.txt", "notes.txt.bak", false},
      {"*.txt", "txt", false},
      {"CONFIG.SYS", "config.sys", true},
      {"CONFIG.SYS", "CONFIG.SY", false},
      {"CONFIG.???", "CONFIG.001", true},
      {"CONFIG.???", "CONFIG.01", false},
      {"?", "a", true},
      {"?", "", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"inst*.tmp", "INST001.TMP", true},
      {"readme.*", "README", true},
      {"readme.*", "readme.first", true},
      {"readme.*", "readmeX", false},
      {"**", "x", true},
      // Through code page 850's case map: ü (81) and Ü (9A), é (82) and É
      // (90) fold together; õ (E4) and ─ (C4) are no pair, nor ß (E1) and S.
      {"\x81*", "\x9a" "x", true},
      {"caf\x82.*", "CAF\x90.TXT", true},
      {"?\x9a" "*", "m\x81ller", true},
      {"\xe4*", "\xc4x", false},
      {"stra\xe1" "e", "STRASSE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os2::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

// All names a search returns, walking every entry of each buffer.
std::vector<std::string> FindAll(const std::string& fileSpec, ULONG attr, APIRET* firstRc = nullptr) {
  std::vector<std::string> names;
  // HDIR_CREATE asks for a new handle, which replaces this value when the first call succeeds; the
  // later calls and the close need it.
  HDIR h = HDIR_CREATE;
  alignas(4) unsigned char buf[4096];
  // The count goes in as the number of entries wanted and comes back as the number delivered, so
  // it has to be set again before each call.
  ULONG count = 3;  // several per call, to walk the chain
  APIRET rc = DosFindFirst(fileSpec.c_str(), &h, attr, buf, sizeof buf, &count, FIL_STANDARD);
  // Stored once, before the loop reuses rc, so the caller sees the first call's code and not the
  // one that ended the search.
  if (firstRc != nullptr) *firstRc = rc;
  while (rc == NO_ERROR) {
    size_t at = 0;
    for (ULONG i = 0; i < count; ++i) {
      FILEFINDBUF3 e;
      // Copies a full-size record although the entry in the buffer ends after its name. What
      // follows the name may belong to the next entry, so the name is cut by cchName. With at most
      // three entries a call, the copy stays inside the 4096 bytes.
      std::memcpy(&e, buf + at, sizeof e);
      names.emplace_back(e.achName, e.cchName);
      // Offsets count from the start of the current entry, and zero marks the last one. For three
      // entries the first two must have an offset and the third none.
      if (i + 1 < count) {
        EXPECT_NE(e.oNextEntryOffset, 0u);
      }
      else EXPECT_EQ(e.oNextEntryOffset, 0u);
      at += e.oNextEntryOffset;
    }
    count = 3;
    rc = DosFindNext(h, buf, sizeof buf, &count);
    if (rc != NO_ERROR) {
      EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    }
  }
  // A search that ran out of names still holds its handle and must be closed; a failed first call
  // gave no handle to close. A caller that passes no firstRc expects success, so there the close
  // is checked regardless.
  if (firstRc == nullptr || *firstRc == NO_ERROR) {
    EXPECT_EQ(DosFindClose(h), NO_ERROR);
  }
  return names;
}

// Gives each test the same C:\Dir, with one entry for each kind the masks tell apart: ordinary,
// read-only, hidden by a leading dot, folder, and hidden folder. The expected lists elsewhere
// depend on these names, so adding a file here changes them.
class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    sys.WriteFile("C:\\Dir\\plain.txt", "12345");
    sys.WriteFile("C:\\Dir\\RO.TXT", "");
    sys.WriteFile("C:\\Dir\\.hidden", "");
    sys.WriteFile("C:\\Dir\\README", "");
    sys.WriteFile("C:\\Dir\\subdir\\x", "");
    sys.WriteFile("C:\\Dir\\.hiddendir\\x", "");
    // Must come after the file is written. Clearing the host's write bits is what makes RO.TXT
    // carry FILE_READONLY in a search.
    ASSERT_EQ(chmod(sys.Host("C:\\Dir\\RO.TXT").c_str(), 0444), 0);
    // Names the system could not show, and a link to nothing: never listed.
    sys.WriteFile("C:\\Dir\\bad:name", "");
    ASSERT_EQ(symlink("nowhere", sys.Host("C:\\Dir\\dangling").c_str()), 0);
  }
  TempSystem sys;
};

TEST_F(Search, AttributeMasks) {
  using V = std::vector<std::string>;
  // The high byte of the mask holds attributes an entry must have, the low byte those it may have.
  // FILE_DIRECTORY alone adds subdir to the files; with the shifted bit as well, only subdir is
  // left.
  const ULONG kMustDirectory = FILE_DIRECTORY << 8, kMustReadOnly = FILE_READONLY << 8;
  struct Case {
    ULONG attr;
    // Names come in order ignoring case, so README precedes RO.TXT and both follow plain.txt. Only
    // hidden entries and folders need their bit to be listed: RO.TXT appears even under
    // FILE_NORMAL.
    V names;
  } cases[] = {
      {FILE_ARCHIVED, {"plain.txt", "README", "RO.TXT"}},
      {FILE_NORMAL, {"plain.txt", "README", "RO.TXT"}},
      {FILE_READONLY, {"plain.txt", "README", "RO.TXT"}},
      {FILE_SYSTEM, {"plain.txt", "README", "RO.TXT"}},
      {FILE_DIRECTORY, {"plain.txt", "README", "RO.TXT", "subdir"}},
      {FILE_HIDDEN, {".hidden", "plain.txt", "README", "RO.TXT"}},
      {FILE_HIDDEN | FILE_DIRECTORY, {".hidden", ".hiddendir", "plain.txt", "README", "RO.TXT", "subdir"}},
      {FILE_DIRECTORY | kMustDirectory, {"subdir"}},
      {FILE_READONLY | kMustReadOnly, {"RO.TXT"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FindAll("C:\\Dir\\*", c.attr), c.names) << std::hex << c.attr;
}

TEST_F(Search, PatternsNamesAndFailures) {
  using V = std::vector<std::string>;
  // The code depends on how the search fails. A wildcard that matches nothing gives
  // ERROR_NO_MORE_FILES, a plain name not found gives ERROR_FILE_NOT_FOUND, and a folder part that
  // is missing or is really a file gives ERROR_PATH_NOT_FOUND. An entry the mask filters out, such
  // as subdir here, counts as not found.
  struct Case {
    const char* fileSpec;
    APIRET rc;
    V names;
  } cases[] = {
      {"C:\\Dir\\*.*", NO_ERROR, {"plain.txt", "README", "RO.TXT"}},
      {"c:\\dir\\*.TXT", NO_ERROR, {"plain.txt", "RO.TXT"}},
      {"C:/DIR/readme", NO_ERROR, {"README"}},
      {"C:\\Dir\\r?.txt", NO_ERROR, {"RO.TXT"}},
      {"C:\\Dir\\subdir", ERROR_FILE_NOT_FOUND, {}},  // a directory, not asked for
      {"C:\\Dir\\.hidden", ERROR_FILE_NOT_FOUND, {}},
      {"C:\\Dir\\nothing*", ERROR_NO_MORE_FILES, {}},
      {"C:\\Dir\\missing.txt", ERROR_FILE_NOT_FOUND, {}},
      {"C:\\Dir\\dangling", ERROR_FILE_NOT_FOUND, {}},
      {"C:\\Missing\\*", ERROR_PATH_NOT_FOUND, {}},
      {"C:\\Dir\\plain.txt\\*", ERROR_PATH_NOT_FOUND, {}},
      {"Q:\\*", ERROR_INVALID_DRIVE, {}},
      {"C:\\Dir\\a<b", ERROR_INVALID_NAME, {}},
  };
  for (const Case& c : cases) {
    // A value none of the cases expects, so a result left unset cannot pass for a real code.
    APIRET rc = 0xDEAD;
    V names = FindAll(c.fileSpec, FILE_ARCHIVED, &rc);
    EXPECT_EQ(rc, c.rc) << c.fileSpec;
    EXPECT_EQ(names, c.names) << c.fileSpec;
  }
}

TEST_F(Search, DotEntriesAreNeverReturned) {
  for (std::string name : FindAll("C:\\Dir\\*", FILE_DIRECTORY | FILE_HIDDEN)) {
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
  }
  // Asking for the dot entry by name must fail too, even with folders and hidden entries allowed.
  // Which error comes back is left open.
  APIRET rc = 0;
  FindAll("C:\\Dir\\.", FILE_DIRECTORY | FILE_HIDDEN, &rc);
  EXPECT_NE(rc, NO_ERROR);
}

TEST_F(Search, ResultRecordIsFilledCompletely) {
  struct tm when = {};
  when.tm_year = 2021 - 1900;
  // Months count from 0 in struct tm but from 1 in the packed date, so March is 2 here and 3
  // below.
  when.tm_mon = 2;
  when.tm_mday = 4;
  when.tm_hour = 5;
  when.tm_min = 6;
  when.tm_sec = 9;
  // Lets mktime decide whether daylight saving applies. The fields are local time, which is also
  // what the record is expected to show.
  when.tm_isdst = -1;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = mktime(&when);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, sys.Host("C:\\Dir\\plain.txt").c_str(), times, 0), 0);
  // Packed as years since 1980, month and day: 41, 3 and 4 give 0x5264. The time below packs
  // hours, minutes and two-second units: 5, 6 and 4 give 0x28C4, so the odd second is lost and 9
  // is stored as 8.
  const USHORT date = ((2021 - 1980) << 9) | (3 << 5) | 4;
  const USHORT time = (5 << 11) | (6 << 5) | (9 / 2);

  struct Case {
    const char* fileSpec;
    ULONG attr;
    ULONG attrFile;
    ULONG size;
    const char* name;
  } cases[] = {
      {"C:\\DIR\\PLAIN.TXT", FILE_ARCHIVED, FILE_ARCHIVED, 5, "plain.txt"},
      {"C:\\Dir\\ro.txt", FILE_ARCHIVED, FILE_ARCHIVED | FILE_READONLY, 0, "RO.TXT"},
      {"C:\\Dir\\SubDir", FILE_DIRECTORY, FILE_DIRECTORY, 0, "subdir"},
      {"C:\\Dir\\.hidden", FILE_HIDDEN, FILE_ARCHIVED | FILE_HIDDEN, 0, ".hidden"},
  };
  for (const Case& c : cases) {
    FILEFINDBUF3 found;
    // Fills the record with a known pattern, so a field the search leaves unwritten still reads
    // 0xAB in each byte and fails the checks below.
    std::memset(&found, 0xAB, sizeof found);
    // Each round starts a new search on the system's handle, which replaces the previous one, so
    // nothing is closed in the loop.
    HDIR h = HDIR_SYSTEM;
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst(c.fileSpec, &h, c.attr, &found, sizeof found, &count, FIL_STANDARD), NO_ERROR) << c.fileSpec;
    EXPECT_EQ(h, HDIR_SYSTEM);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(found.oNextEntryOffset, 0u);
    EXPECT_EQ(found.attrFile, c.attrFile) << c.fileSpec;
    EXPECT_EQ(found.cbFile, c.size) << c.fileSpec;
    EXPECT_EQ(found.cchName, std::strlen(c.name));
    EXPECT_STREQ(found.achName, c.name);
    EXPECT_NE(found.fdateLastWrite.value, 0xABABu);
    EXPECT_NE(found.fdateCreation.value, 0xABABu);
    EXPECT_NE(found.fdateLastAccess.value, 0xABABu);
    EXPECT_NE(found.cbFileAlloc, 0xABABABABu);
    // Only this file had its times set above. The creation date is not compared, since utimensat
    // sets just the access and write times.
    if (std::strcmp(c.name, "plain.txt") == 0) {
      EXPECT_EQ(found.fdateLastWrite.value, date);
      EXPECT_EQ(found.ftimeLastWrite.value, time);
      EXPECT_EQ(found.fdateLastAccess.value, date);
    }
  }
}

TEST_F(Search, BufferAndArgumentRules) {
  alignas(4) unsigned char buf[600];
  HDIR h = HDIR_CREATE;
  ULONG count = 1;
  const size_t fixed = offsetof(FILEFINDBUF3, achName);
  // "plain.txt" needs the fixed part, 9 characters and the terminator.
  count = 1;
  // One byte short: the name fits but its terminator does not. The failure must also set the count
  // to zero and leave h as it was, so the same variable can serve the next call.
  EXPECT_EQ(DosFindFirst("C:\\Dir\\plain.txt", &h, 0, buf, fixed + 9, &count, FIL_STANDARD), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(h, HDIR_CREATE) << "no handle for a failed search";
  count = 1;
  ASSERT_EQ(DosFindFirst("C:\\Dir\\plain.txt", &h, 0, buf, fixed + 10, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(DosFindClose(h), NO_ERROR);

  // Room for two entries of three asked for: two come, linked.
  h = HDIR_CREATE;
  count = 3;
  // The first record is rounded up to a multiple of 4 so the second starts aligned; the last needs
  // no padding. If fixed is 29, that is 42 rounded down to 40, plus 29 + 7 for README and its
  // terminator, 76 in all.
  size_t two = ((fixed + 10 + 3) & ~size_t{3}) + fixed + 7;  // "plain.txt", then "README"
  ASSERT_EQ(DosFindFirst("C:\\Dir\\*", &h, 0, buf, static_cast<ULONG>(two), &count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(count, 2u);
  FILEFINDBUF3 first, second;
  std::memcpy(&first, buf, sizeof first);
  // Copies only the bytes the search was given room for, so the end of second stays unset and its
  // name is read by length.
  std::memcpy(&second, buf + first.oNextEntryOffset, two - first.oNextEntryOffset);
  EXPECT_STREQ(first.achName, "plain.txt");
  EXPECT_EQ(first.oNextEntryOffset % 4, 0u);
  EXPECT_EQ(std::string(second.achName, second.cchName), "README");
  EXPECT_EQ(second.oNextEntryOffset, 0u);
  // RO.TXT did not fit before but is not lost: the search resumes after the last entry delivered.
  // Asking for five gives the one that is left, and only the call after that reports the end.
  count = 5;
  ASSERT_EQ(DosFindNext(h, buf, sizeof buf, &count), NO_ERROR);
  EXPECT_EQ(count, 1u);
  count = 5;
  EXPECT_EQ(DosFindNext(h, buf, sizeof buf, &count), ERROR_NO_MORE_FILES);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(DosFindClose(h), NO_ERROR);

  h = HDIR_CREATE;
  count = 0;
  EXPECT_EQ(DosFindFirst("C:\\Dir\\*", &h, 0, buf, sizeof buf, &count, FIL_STANDARD), ERROR_INVALID_PARAMETER);
  count = 1;
  EXPECT_EQ(DosFindFirst("C:\\Dir\\*", &h, 0, buf, sizeof buf, &count, 2), ERROR_INVALID_LEVEL);
  EXPECT_EQ(DosFindFirst(nullptr, &h, 0, buf, sizeof buf, &count, FIL_STANDARD), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosFindFirst("C:\\Dir\\*", &h, 0, nullptr, sizeof buf, &count, FIL_STANDARD), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosFindFirst("C:\\Dir\\*", &h, 0x8000, buf, sizeof buf, &count, FIL_STANDARD), ERROR_INVALID_PARAMETER);
}

TEST_F(Search, Handles) {
  sys.WriteFile("C:\\Other\\one", "");
  sys.WriteFile("C:\\Other\\two", "");
  FILEFINDBUF3 buf;
  ULONG count = 1;

  // The system's handle: a new search replaces the old one.
  HDIR sysHandle = HDIR_SYSTEM;
  ASSERT_EQ(DosFindFirst("C:\\Dir\\*", &sysHandle, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_STREQ(buf.achName, "plain.txt");
  count = 1;
  ASSERT_EQ(DosFindFirst("C:\\Other\\*", &sysHandle, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_STREQ(buf.achName, "one");
  count = 1;
  ASSERT_EQ(DosFindNext(HDIR_SYSTEM, &buf, sizeof buf, &count), NO_ERROR);
  EXPECT_STREQ(buf.achName, "two");

  // Created handles are new, distinct and independent.
  HDIR a = HDIR_CREATE, b = HDIR_CREATE;
  count = 1;
  ASSERT_EQ(DosFindFirst("C:\\Dir\\*", &a, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  count = 1;
  ASSERT_EQ(DosFindFirst("C:\\Other\\*", &b, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_NE(a, HDIR_SYSTEM);
  EXPECT_NE(a, HDIR_CREATE);
  EXPECT_NE(b, a);
  count = 1;
  // Search b was started and read in between, yet a continues from its own place, from plain.txt
  // to README.
  ASSERT_EQ(DosFindNext(a, &buf, sizeof buf, &count), NO_ERROR);
  EXPECT_STREQ(buf.achName, "README");
  count = 1;
  ASSERT_EQ(DosFindNext(b, &buf, sizeof buf, &count), NO_ERROR);
  EXPECT_STREQ(buf.achName, "two");

  EXPECT_EQ(DosFindClose(a), NO_ERROR);
  EXPECT_EQ(DosFindClose(a), ERROR_INVALID_HANDLE);
  count = 1;
  EXPECT_EQ(DosFindNext(a, &buf, sizeof buf, &count), ERROR_INVALID_HANDLE);
  // A handle passed in must be one of the two special values or one already open; a number of the
  // caller's own choosing does not create a search.
  HDIR unknown = 12345;
  count = 1;
  EXPECT_EQ(DosFindFirst("C:\\Dir\\*", &unknown, 0, &buf, sizeof buf, &count, FIL_STANDARD), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFindClose(b), NO_ERROR);

  // A failed search on the system's handle ends its old search.
  count = 1;
  EXPECT_EQ(DosFindFirst("C:\\Dir\\none*", &sysHandle, 0, &buf, sizeof buf, &count, FIL_STANDARD), ERROR_NO_MORE_FILES);
  count = 1;
  // The earlier search had already given both its names, so if it were still open this would be
  // ERROR_NO_MORE_FILES. The invalid handle shows that it is gone, not merely finished.
  EXPECT_EQ(DosFindNext(HDIR_SYSTEM, &buf, sizeof buf, &count), ERROR_INVALID_HANDLE);
}

}  // namespace
