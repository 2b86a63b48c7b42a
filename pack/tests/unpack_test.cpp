// The unpack command's engine on host paths.
#include "pack/unpack.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>

#include "pack/host_place.h"
#include "pack/pack.h"
#include "tests/support/pack_data.h"
#include "tests/support/scratch_dir.h"

namespace pack {
namespace {

using test_support::Bytes;
using test_support::Fixture;
using test_support::Names;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::WriteBytes;

// Runs the command and keeps what it printed.
struct Outcome {
  int code = -1;
  std::string out, err;
};

std::string Slurp(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

Outcome Unpack(const std::vector<std::string>& args, const std::string& root = {}) {
  HostPlace place(root);
  UnpackOutput output;
  output.out = std::tmpfile();
  output.err = std::tmpfile();
  Outcome r;
  r.code = RunUnpack(args, place, output);
  r.out = Slurp(output.out);
  r.err = Slurp(output.err);
  return r;
}

std::string FixturePath(const std::string& name) { return std::string(PACK_TEST_DATA) + "/" + name; }

void ExpectLocalTime(const std::string& path, int y, int mo, int d, int h, int mi, int s) {
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  EXPECT_EQ(tm.tm_year + 1900, y);
  EXPECT_EQ(tm.tm_mon + 1, mo);
  EXPECT_EQ(tm.tm_mday, d);
  EXPECT_EQ(tm.tm_hour, h);
  EXPECT_EQ(tm.tm_min, mi);
  EXPECT_EQ(tm.tm_sec, s);
}

bool Writable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

TEST(Unpack, WritesEveryMemberIntoTheDirectory) {
  ScratchDir dir;
  Outcome r = Unpack({FixturePath("multi.pk@"), dir.path()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"FIRST.DLL", "SECOND.TXT", "THIRD.BIN"}));
  for (const char* name : {"FIRST.DLL", "SECOND.TXT", "THIRD.BIN"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadBytes(dir / name) == Fixture(std::string("multi/") + name));
    ExpectLocalTime(dir / name, 2001, 2, 3, 4, 5, 6);
    EXPECT_TRUE(Writable(dir / name));  // attribute 20: archived only
  }
}

TEST(Unpack, KeepsTheTimeStampOfTheGoldenVector) {
  ScratchDir dir;
  ASSERT_EQ(Unpack({FixturePath("abab.pk@"), dir.path()}).code, 0);
  EXPECT_EQ(ReadBytes(dir / "A.TXT"), Bytes("ABABABA"));
  struct stat st;
  ASSERT_EQ(stat((dir / "A.TXT").c_str(), &st), 0);
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  EXPECT_EQ(tm.tm_year + 1900, 1995);
  EXPECT_EQ(tm.tm_mon + 1, 6);
  EXPECT_EQ(tm.tm_mday, 15);
}

TEST(Unpack, OneMemberByNameIgnoringCase) {
  for (const char* option : {"/n:second.txt", "/N:SECOND.TXT", "/N:Second.Txt"}) {
    SCOPED_TRACE(option);
    ScratchDir dir;
    Outcome r = Unpack({FixturePath("multi.pk@"), dir.path(), option});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"SECOND.TXT"});
    EXPECT_TRUE(ReadBytes(dir / "SECOND.TXT") == Fixture("multi/SECOND.TXT"));
  }
}

TEST(Unpack, NoMemberOfThatNameIsAnError) {
  ScratchDir dir;
  Outcome r = Unpack({FixturePath("multi.pk@"), dir.path(), "/N:FOURTH.TXT"});
  EXPECT_EQ(r.code, rc::kFileNotFound);
  EXPECT_NE(r.err.find("holds no member named FOURTH.TXT"), std::string::npos) << r.err;
  EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(Unpack, ShowListsAndWritesNothing) {
  ScratchDir dir;
  Outcome r = Unpack({FixturePath("multi.pk@"), dir.path(), "/SHOW"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Names(dir.path()).empty());
  EXPECT_EQ(r.out,
            "      1800  2001-02-03 04:05:06  ----A  \\OS2\\DLL\\FIRST.DLL\n"
            "      1250  2001-02-03 04:05:06  ----A  \\OS2\\SECOND.TXT\n"
            "      2560  2001-02-03 04:05:06  ----A  \\THIRD.BIN\n");
}

TEST(Unpack, ShowListsTheRealSizeWhereTheFieldSaysNotKnown) {
  // The size field holds 1 for a 1-byte file and for "not known" alike.
  const std::vector<uint8_t> one = Bytes("x"), empty, five = Bytes("12345");
  std::vector<NewMember> members(3);
  members[0] = {"\\ONE.TXT", one};
  members[1] = {"\\EMPTY.TXT", empty};
  members[2] = {"\\FIVE.TXT", five};
  std::vector<uint8_t> bytes = WritePack(members);
  // Mark the last member's size as not known, as some genuine packs do.
  const uint32_t lastOffset = Reader(bytes).members()[2].offset;
  for (int i = 0; i < 4; ++i) bytes[lastOffset + 16 + i] = i == 0 ? 1 : 0;
  ScratchDir dir;
  WriteBytes(dir / "sizes.pk@", bytes);
  Outcome r = Unpack({dir / "sizes.pk@", "/SHOW"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "         1                       ----A  \\ONE.TXT\n"
            "         0                       ----A  \\EMPTY.TXT\n"
            "         5                       ----A  \\FIVE.TXT\n");
}

// A member of unknown size larger than the decoder's window is counted
// across its window edges, and a damaged one is listed with "?".
TEST(Unpack, ShowCountsALargeMemberOfUnknownSize) {
  const std::vector<uint8_t> big = test_support::MixedData(3 * kLzwWindowMin + 777, 12);
  const std::vector<uint8_t> other = test_support::MixedData(kLzwWindowMin + 5, 13);
  std::vector<NewMember> members(2);
  members[0] = {"\\BIG.DAT", big};
  members[1] = {"\\BAD.DAT", other};
  std::vector<uint8_t> bytes = WritePack(members);
  const Reader reader(bytes);
  for (const Member& m : reader.members()) {
    for (int i = 0; i < 4; ++i) bytes[m.offset + 16 + i] = i == 0 ? 1 : 0;
  }
  const Member& bad = reader.members()[1];
  for (uint32_t i = bad.dataBegin + 10; i < bad.dataBegin + 40; ++i) bytes[i] = 0xFF;
  ScratchDir dir;
  WriteBytes(dir / "sizes.pk@", bytes);
  Outcome r = Unpack({dir / "sizes.pk@", "/SHOW"});
  ASSERT_EQ(r.code, 0) << r.err;
  char expected[160];
  std::snprintf(expected, sizeof expected,
                "%10zu                       ----A  \\BIG.DAT\n"
                "         ?                       ----A  \\BAD.DAT\n",
                big.size());
  EXPECT_EQ(r.out, expected);
}

TEST(Unpack, BareDriveNeedsARootOnTheHost) {
  ScratchDir dir;
  Outcome refused = Unpack({FixturePath("multi.pk@"), "C:"});
  EXPECT_EQ(refused.code, rc::kInvalidParameter);
  EXPECT_NE(refused.err.find("--root"), std::string::npos) << refused.err;

  Outcome r = Unpack({FixturePath("multi.pk@"), "c:"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(ReadBytes(dir / "OS2/DLL/FIRST.DLL") == Fixture("multi/FIRST.DLL"));
  EXPECT_TRUE(ReadBytes(dir / "OS2/SECOND.TXT") == Fixture("multi/SECOND.TXT"));
  EXPECT_TRUE(ReadBytes(dir / "THIRD.BIN") == Fixture("multi/THIRD.BIN"));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"OS2", "THIRD.BIN"}));
}

struct CommandError {
  const char* name;
  std::vector<std::string> args;
  int code;
  const char* message;
};

TEST(Unpack, CommandLineAndPlaceErrors) {
  ScratchDir dir;
  const std::string multi = FixturePath("multi.pk@");
  const std::vector<CommandError> cases = {
      {"no arguments", {}, rc::kInvalidParameter, "no pack file given"},
      {"three paths", {multi, dir.path(), "extra"}, rc::kInvalidParameter, "too many arguments"},
      {"empty /N:", {multi, dir.path(), "/N:"}, rc::kInvalidParameter, "/N: needs a file name"},
      {"/N: twice", {multi, dir.path(), "/N:A", "/n:B"}, rc::kInvalidParameter, "twice"},
      {"pack missing", {dir / "none.pk@", dir.path()}, rc::kFileNotFound, "none.pk@"},
      {"target missing", {multi, dir / "nowhere"}, rc::kPathNotFound, "does not exist"},
      {"target is a file", {multi, multi}, rc::kPathNotFound, "is not a directory"},
      {"pack is a directory", {dir.path(), dir.path()}, rc::kAccessDenied, "cannot read"},
  };
  for (const CommandError& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = Unpack(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("unpack: ", 0), 0u) << r.err;
    EXPECT_TRUE(Names(dir.path()).empty());
  }
}

TEST(Unpack, UsageErrorsShowTheUsage) {
  Outcome r = Unpack({});
  EXPECT_NE(r.err.find("usage: unpack PACKFILE [TARGET] [/N:name] [/SHOW]"), std::string::npos);
}

struct DamagedCase {
  const char* file;
  int code;
  const char* message;
};

TEST(Unpack, DamagedPacksLeaveNoFileBehind) {
  const std::vector<DamagedCase> cases = {
      {"bad-truncated.pk@", rc::kInvalidData, "damaged pack: next member offset past the end of the file"},
      {"bad-size.pk@", rc::kInvalidData, "does not match its data"},
      {"bad-corrupt.pk@", rc::kInvalidData, "damaged pack"},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchDir dir;
    Outcome r = Unpack({FixturePath(c.file), dir.path()});
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The damage is in the chain or the first member: nothing is written,
    // no temporary file stays.
    EXPECT_TRUE(Names(dir.path()).empty());
  }
}

TEST(Unpack, ADamagedSecondMemberLeavesTheFirstCompleteAndNoTornFile) {
  const std::vector<uint8_t> one = test_support::MixedData(50000, 1), two = test_support::MixedData(50000, 2);
  std::vector<NewMember> members(3);
  members[0] = {"\\ONE.DAT", one};
  members[1] = {"\\TWO.DAT", two};
  members[2] = {"\\THREE.DAT", one};
  std::vector<uint8_t> bytes = WritePack(members);
  Reader reader(bytes);
  const Member& second = reader.members()[1];
  // Damage the middle of the second member's data.
  std::vector<uint8_t> damaged = bytes;
  for (uint32_t i = second.dataBegin + 100; i < second.dataBegin + 130; ++i) damaged[i] = 0xFF;

  ScratchDir dir;
  WriteBytes(dir / "TWO.DAT", Bytes("old content"));  // an existing file stays as it was
  WriteBytes(dir / "pack.pk@", damaged);
  Outcome r = Unpack({dir / "pack.pk@", dir.path()});
  EXPECT_EQ(r.code, rc::kInvalidData);
  EXPECT_NE(r.err.find("TWO.DAT"), std::string::npos) << r.err;
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"ONE.DAT", "TWO.DAT", "pack.pk@"}));
  EXPECT_TRUE(ReadBytes(dir / "ONE.DAT") == one);
  EXPECT_EQ(ReadBytes(dir / "TWO.DAT"), Bytes("old content"));
}

TEST(Unpack, RefusedStoredPathsWriteNothing) {
  const std::vector<const char*> paths = {"\\..\\evil.txt", "\\A\\..\\..\\evil.txt", "\\.\\evil.txt",
                                          "C:\\evil.txt",   "/tmp/evil.txt",         "\\A\\ev|il.txt"};
  const std::vector<uint8_t> data = Bytes("evil");
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    std::vector<NewMember> members(2);
    members[0] = {"\\GOOD.TXT", data};
    members[1] = {path, data};
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "target").c_str(), 0777), 0);
    WriteBytes(dir / "pack.pk@", WritePack(members));
    for (const std::string& target : {dir / "target", std::string("C:")}) {
      Outcome r = Unpack({dir / "pack.pk@", target}, dir / "target");
      EXPECT_EQ(r.code, rc::kInvalidName);
      EXPECT_NE(r.err.find("is refused"), std::string::npos) << r.err;
      EXPECT_TRUE(Names(dir / "target").empty());
      EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"pack.pk@", "target"}));
    }
  }
}

TEST(Unpack, KeepsReadOnlyAndReplacesExistingWritableFiles) {
  const std::vector<uint8_t> data = Bytes("new content");
  std::vector<NewMember> members(2);
  members[0] = {"\\RO.TXT", data, 0x2A43, 0x20A3, kAttrArchived | kAttrReadOnly};
  members[1] = {"\\RW.TXT", data, 0x2A43, 0x20A3, kAttrArchived};
  ScratchDir dir;
  WriteBytes(dir / "pack.pk@", WritePack(members));
  ASSERT_EQ(mkdir((dir / "t").c_str(), 0777), 0);
  WriteBytes(dir / "t/RW.TXT", Bytes("old"));
  auto expectUnpacked = [&] {
    EXPECT_EQ(ReadBytes(dir / "t/RO.TXT"), data);
    EXPECT_EQ(ReadBytes(dir / "t/RW.TXT"), data);
    EXPECT_FALSE(Writable(dir / "t/RO.TXT"));
    EXPECT_TRUE(Writable(dir / "t/RW.TXT"));
    EXPECT_EQ(Names(dir / "t"), (std::set<std::string>{"RO.TXT", "RW.TXT"}));
  };
  Outcome r = Unpack({dir / "pack.pk@", dir / "t"});
  ASSERT_EQ(r.code, 0) << r.err;
  expectUnpacked();

  // A read-only file in the way stays, as it does for a delete or a copy,
  // until its attribute is cleared; nothing after it is written.
  WriteBytes(dir / "t/RW.TXT", Bytes("old"));
  Outcome refused = Unpack({dir / "pack.pk@", dir / "t"});
  EXPECT_EQ(refused.code, rc::kAccessDenied);
  EXPECT_NE(refused.err.find("read-only"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadBytes(dir / "t/RW.TXT"), Bytes("old"));
  EXPECT_EQ(Names(dir / "t"), (std::set<std::string>{"RO.TXT", "RW.TXT"}));

  ASSERT_EQ(chmod((dir / "t/RO.TXT").c_str(), 0644), 0);
  r = Unpack({dir / "pack.pk@", dir / "t"});
  ASSERT_EQ(r.code, 0) << r.err;
  expectUnpacked();
}

TEST(Unpack, AnotherVariantIsNamed) {
  ScratchDir dir;
  std::vector<uint8_t> bytes = Fixture("abab.pk@");
  bytes[2] = 0xFF;
  WriteBytes(dir / "old.pk@", bytes);
  Outcome r = Unpack({dir / "old.pk@", dir.path()});
  EXPECT_EQ(r.code, rc::kNotSupported);
  EXPECT_NE(r.err.find("unsupported PACK variant"), std::string::npos) << r.err;
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"old.pk@"});
}


// Members of several MiB are written while they are decoded: whole, with
// their stamp and attributes, over existing files; small ones beside them.
TEST(Unpack, LargeMembersAreWrittenWhole) {
  const std::vector<std::vector<uint8_t>> data = {
      test_support::MixedData((4 << 20) - 1, 3),        // just below the streaming size
      test_support::MixedData(4 << 20, 4),              // at it
      test_support::MixedData((7 << 20) + 12345, 5)};   // several parts, the last a partial one
  std::vector<NewMember> members(data.size());
  members[0] = {"\\BELOW.DAT", data[0], 0x2A43, 0x20A3, kAttrArchived};
  members[1] = {"\\AT.DAT", data[1], 0x2A43, 0x20A3, kAttrArchived | kAttrReadOnly};
  members[2] = {"\\ABOVE.DAT", data[2], 0x2A43, 0x20A3, kAttrArchived};
  ScratchDir dir;
  WriteBytes(dir / "pack.pk@", WritePack(members));
  ASSERT_EQ(mkdir((dir / "t").c_str(), 0777), 0);
  WriteBytes(dir / "t/ABOVE.DAT", Bytes("old"));
  for (int pass = 0; pass < 2; ++pass) {  // the second pass replaces them all
    SCOPED_TRACE(pass);
    // A read-only file is replaced only once its attribute is cleared.
    if (pass == 1) {
      ASSERT_EQ(chmod((dir / "t/AT.DAT").c_str(), 0644), 0);
    }
    Outcome r = Unpack({dir / "pack.pk@", dir / "t"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Names(dir / "t"), (std::set<std::string>{"ABOVE.DAT", "AT.DAT", "BELOW.DAT"}));
    for (size_t i = 0; i < members.size(); ++i) {
      const std::string path = dir / ("t/" + members[i].storedPath.substr(1));
      SCOPED_TRACE(path);
      EXPECT_TRUE(ReadBytes(path) == data[i]);
      ExpectLocalTime(path, 2001, 2, 3, 4, 5, 6);
      EXPECT_EQ(Writable(path), i != 1);
    }
  }
}

// Damage late in a large member, after much of it was written: the command
// fails, the existing file stays as it was and no temporary file is left.
TEST(Unpack, ADamagedLargeMemberLeavesNoTornFile) {
  const std::vector<uint8_t> data = test_support::MixedData(6 << 20, 6);
  std::vector<NewMember> members(1);
  members[0] = {"\\BIG.DAT", data};
  std::vector<uint8_t> bytes = WritePack(members);
  const Member m = Reader(bytes).members()[0];
  const uint32_t late = m.dataBegin + (m.dataEnd - m.dataBegin) * 3 / 4;
  for (uint32_t i = late; i < late + 30; ++i) bytes[i] = 0xFF;

  ScratchDir dir;
  WriteBytes(dir / "BIG.DAT", Bytes("old content"));
  WriteBytes(dir / "pack.pk@", bytes);
  Outcome r = Unpack({dir / "pack.pk@", dir.path()});
  EXPECT_EQ(r.code, rc::kInvalidData);
  EXPECT_NE(r.err.find("BIG.DAT"), std::string::npos) << r.err;
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"BIG.DAT", "pack.pk@"}));
  EXPECT_EQ(ReadBytes(dir / "BIG.DAT"), Bytes("old content"));
}

// Files are flushed and renamed in batches. A failure in the middle of a
// pack, in the first batch or a later one, leaves every member before it
// complete under its name, the failed one's target as it was, nothing of
// the members after it and no temporary file.
// Many members go through the worker threads (decoded ahead, written and
// flushed together); whatever fails, and wherever, the command stops there in
// pack order: every member before it is complete, none after it is written,
// and no temporary file stays.
TEST(Unpack, AFailureInTheMiddleOfABatchKeepsTheMembersBeforeIt) {
  enum Kind {
    kDamage,       // damaged data, found by a worker decoding ahead
    kDirectory,    // a directory stands where the file goes: its rename fails
    kWriteFails,   // the file outgrows the size limit: its write fails on a worker
  };
  struct Case {
    const char* name;
    size_t failAt;
    Kind kind;
    int code;
  };
  const std::vector<Case> cases = {
      {"damage in the first batch", 7, kDamage, rc::kInvalidData},
      {"damage in a later batch", 200, kDamage, rc::kInvalidData},
      {"rename over a directory", 150, kDirectory, rc::kAccessDenied},
      {"rename over a directory, first member", 0, kDirectory, rc::kAccessDenied},
      {"a write fails in a later batch", 170, kWriteFails, rc::kDiskFull},
      {"a write fails, first member", 0, kWriteFails, rc::kDiskFull},
  };
  constexpr size_t kMembers = 300;
  // The member that outgrows the limit is larger than the others, and still
  // small enough to be decoded whole by a worker.
  constexpr rlim_t kSizeLimit = 1 << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<uint8_t>> data;
    for (size_t i = 0; i < kMembers; ++i) {
      const size_t size = c.kind == kWriteFails && i == c.failAt ? 2 * kSizeLimit : 3000 + i;
      data.push_back(test_support::MixedData(size, static_cast<uint32_t>(i)));
    }
    std::vector<NewMember> members(kMembers);
    for (size_t i = 0; i < kMembers; ++i) members[i] = {"\\F" + std::to_string(i) + ".DAT", data[i]};
    std::vector<uint8_t> pack = WritePack(members);
    if (c.kind == kDamage) {
      const Member m = Reader(pack).members()[c.failAt];
      for (uint32_t i = m.dataBegin + 10; i < m.dataBegin + 40; ++i) pack[i] = 0xFF;
    }
    ScratchDir dir;
    WriteBytes(dir / "pack.pk@", pack);
    ASSERT_EQ(mkdir((dir / "t").c_str(), 0777), 0);
    const std::string failed = dir / ("t/F" + std::to_string(c.failAt) + ".DAT");
    if (c.kind == kDirectory) {
      ASSERT_EQ(mkdir(failed.c_str(), 0777), 0);
    }
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    if (c.kind == kWriteFails) {
      struct rlimit limited = old;
      limited.rlim_cur = kSizeLimit;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    Outcome r = Unpack({dir / "pack.pk@", dir / "t"});
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find("F" + std::to_string(c.failAt) + ".DAT"), std::string::npos) << r.err;
    std::set<std::string> expected;
    for (size_t i = 0; i < c.failAt; ++i) expected.insert("F" + std::to_string(i) + ".DAT");
    if (c.kind == kDirectory) expected.insert("F" + std::to_string(c.failAt) + ".DAT");
    EXPECT_EQ(Names(dir / "t"), expected);
    for (size_t i = 0; i < c.failAt; ++i) {
      EXPECT_TRUE(ReadBytes(dir / ("t/F" + std::to_string(i) + ".DAT")) == data[i]) << i;
    }
    if (c.kind == kDirectory) {
      EXPECT_TRUE(Names(failed).empty());
    }
  }
}

// Many members in one tree: each directory is made once and every member
// lands in it, the verbose lines in pack order.
TEST(Unpack, ManyMembersInATreeAndInOneFolder) {
  std::vector<std::vector<uint8_t>> data;
  std::vector<NewMember> members;
  for (size_t i = 0; i < 700; ++i) data.push_back(Bytes("file " + std::to_string(i)));
  for (size_t i = 0; i < 700; ++i) {
    const std::string dir = i < 400 ? "\\ONE" : "\\TWO\\SUB" + std::to_string(i % 3);
    members.push_back({dir + "\\N" + std::to_string(i), data[i]});
  }
  ScratchDir dir;
  WriteBytes(dir / "pack.pk@", WritePack(members));
  ASSERT_EQ(mkdir((dir / "root").c_str(), 0777), 0);
  HostPlace place(dir / "root");
  UnpackOutput output;
  output.out = std::tmpfile();
  output.err = std::tmpfile();
  output.verbose = true;
  ASSERT_EQ(RunUnpack({dir / "pack.pk@", "C:"}, place, output), 0);
  const std::string lines = Slurp(output.out);
  Slurp(output.err);
  EXPECT_EQ(Names(dir / "root/ONE").size(), 400u);
  EXPECT_EQ(Names(dir / "root/TWO"), (std::set<std::string>{"SUB0", "SUB1", "SUB2"}));
  size_t at = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    std::string path = members[i].storedPath.substr(1);
    for (char& ch : path) {
      if (ch == '\\') ch = '/';
    }
    EXPECT_EQ(ReadBytes(dir / ("root/" + path)), data[i]) << path;
    const size_t next = lines.find(members[i].storedPath + " -> ", at);
    ASSERT_NE(next, std::string::npos) << members[i].storedPath;
    at = next + 1;
  }
}

// A write that fails in the middle of a large member, on the writer's
// thread (in its first window, or in a later slice while earlier ones are
// queued and after an early flush): the command names the file, the members
// before it are complete, and neither the failed file nor a temporary file
// is left.
TEST(Unpack, AWriteFailureInALargeMemberLeavesTheEarlierMembersAndNoTemporaryFile) {
  const std::vector<uint8_t> small = test_support::MixedData(100000, 1), big = test_support::MixedData(10 << 20, 2);
  std::vector<NewMember> members(2);
  members[0] = {"\\SMALL.DAT", small};
  members[1] = {"\\BIG.DAT", big};
  ScratchDir dir;
  WriteBytes(dir / "pack.pk@", WritePack(members));
  // Files may grow to the limit only: a write past it fails with EFBIG.
  for (const rlim_t limit : {rlim_t{2} << 20, rlim_t{13} << 19}) {
    SCOPED_TRACE(limit);
    const std::string target = dir / ("t" + std::to_string(limit));
    ASSERT_EQ(mkdir(target.c_str(), 0777), 0);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit limited = old;
    limited.rlim_cur = limit;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Outcome r = Unpack({dir / "pack.pk@", target});
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r.code, rc::kDiskFull);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("BIG.DAT"), std::string::npos) << r.err;
    EXPECT_EQ(Names(target), std::set<std::string>{"SMALL.DAT"});
    EXPECT_TRUE(ReadBytes(target + "/SMALL.DAT") == small);
  }
}

}  // namespace
}  // namespace pack
