// The pack and unpack programs as a build or a person runs them.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "tests/support/pack_data.h"
#include "tests/support/scratch_dir.h"
#include "tools/tests/run_tool.h"

namespace pack {
namespace {

using test_support::Bytes;
using test_support::Fixture;
using test_support::Names;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::WriteBytes;

using tools_test::Outcome;

// Copies byte for byte, so NUL and code-page bytes survive and the tests can search a whole pack
// as a string.
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Without SOURCE_DATE_EPOCH, whatever the test runs under, unless env sets it.
Outcome Pack(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
  // env is a copy, so the extra entry stays out of the caller's list. The bare name goes last,
  // after any SOURCE_DATE_EPOCH=... the caller passed, and that earlier entry has to win or the
  // epoch test would run without its epoch.
  env.push_back("SOURCE_DATE_EPOCH");
  return tools_test::RunTool(PACK_TOOL, args, env);
}
Outcome Unpack(const std::vector<std::string>& args) { return tools_test::RunTool(UNPACK_TOOL, args); }

// Sets access and modification time alike, in whole seconds. A failed ASSERT here leaves only this
// helper: the test is marked failed but runs on.
void SetTime(const std::string& path, std::time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Gives 0 when the file cannot be examined, so a missing file fails a comparison with a real date
// instead of needing its own check.
std::time_t Mtime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Reads the owner's write bit instead of trying to open the file, since root could open a
// read-only file for writing anyway. A missing file also gives false, so check separately that the
// file exists.
bool Writable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

// Takes the calendar month, 1 to 12, and the full year; February 2001 becomes tm_mon 1 and tm_year
// 101. The -1 lets mktime work out whether daylight saving applies on that date.
std::time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

TEST(PackTool, PacksFilesWithStoredDirectoryNameStampAndAttribute) {
  ScratchDir dir;
  const std::vector<uint8_t> exe = test_support::MixedData(200000, 3), help = Bytes("help text\r\n");
  WriteBytes(dir / "VORBEX.EXE", exe);
  WriteBytes(dir / "help.txt", help);
  WriteBytes(dir / "README", Bytes("read me"));
  // Without SOURCE_DATE_EPOCH the pack stamps are local clock readings, so the file times are set
  // from local time too. Both seconds values are even because a DOS time counts in steps of two
  // seconds; an odd one would not survive the round trip.
  SetTime(dir / "VORBEX.EXE", LocalTime(2001, 2, 3, 4, 5, 6));
  SetTime(dir / "help.txt", LocalTime(1995, 6, 15, 12, 30, 58));
  // Taking away the write permission is what should turn up as the read-only attribute of the
  // second member.
  ASSERT_EQ(chmod((dir / "help.txt").c_str(), 0444), 0);

  // Options act by position. --dir holds for the files after it until the next --dir, while --as
  // renames just the next file, so README keeps its own name. The first plain argument is the
  // pack, even with --dir in front of it.
  Outcome r = Pack({"--dir", "\\VORBEX", dir / "execute.pk@", dir / "VORBEX.EXE", "--as",
                    "vorbex.hlp", dir / "help.txt", "--dir", "\\", dir / "README"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Written whole: no temporary file beside it.
  EXPECT_EQ(Names(dir.path()),
            (std::set<std::string>{"VORBEX.EXE", "help.txt", "README", "execute.pk@"}));

  const std::vector<uint8_t> bytes = ReadBytes(dir / "execute.pk@");
  Reader reader(bytes);
  ASSERT_EQ(reader.members().size(), 3u);
  const Member& a = reader.members()[0];
  const Member& b = reader.members()[1];
  const Member& c = reader.members()[2];
  EXPECT_EQ(a.storedPath, "\\VORBEX\\VORBEX.EXE");
  EXPECT_EQ(b.storedPath, "\\VORBEX\\vorbex.hlp");
  EXPECT_EQ(c.storedPath, "\\README");
  // The date packs years since 1980, month and day: (21 << 9) | (2 << 5) | 3 is 0x2A43. The time
  // packs hour, minute and half the seconds: (4 << 11) | (5 << 5) | 3 is 0x20A3.
  EXPECT_EQ(a.dosDate, 0x2A43);
  EXPECT_EQ(a.dosTime, 0x20A3);
  EXPECT_EQ(a.attributes, kAttrArchived);
  EXPECT_EQ(b.attributes, kAttrArchived | kAttrReadOnly);
  // 58 seconds are stored as 29.
  EXPECT_EQ(b.dosTime, (12 << 11) | (30 << 5) | 29);
  EXPECT_TRUE(reader.ReadData(a) == exe);
  EXPECT_TRUE(reader.ReadData(b) == help);

  // And back through the unpack program.
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0777), 0);
  Outcome u = Unpack({dir / "execute.pk@", dir / "out"});
  ASSERT_EQ(u.code, 0) << u.err;
  EXPECT_EQ(Names(dir / "out"), (std::set<std::string>{"VORBEX.EXE", "vorbex.hlp", "README"}));
  EXPECT_TRUE(ReadBytes(dir / "out/VORBEX.EXE") == exe);
  EXPECT_EQ(Mtime(dir / "out/VORBEX.EXE"), LocalTime(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(Mtime(dir / "out/vorbex.hlp"), LocalTime(1995, 6, 15, 12, 30, 58));
  EXPECT_FALSE(Writable(dir / "out/vorbex.hlp"));
  EXPECT_NE(u.out.find("\\VORBEX\\vorbex.hlp"), std::string::npos) << u.out;
}

// A build under one SOURCE_DATE_EPOCH gives one pack whenever its files
// were checked out and in whatever time zone it runs: later times are
// clamped to it, and stamps are in UTC.
TEST(PackTool, SourceDateEpochGivesTheSameBytesWhateverTheFilesTimes) {
  const std::time_t epoch = 1748779200;  // 2025-06-01 12:00:00 UTC
  const std::string epochVar = "SOURCE_DATE_EPOCH=" + std::to_string(epoch);
  const std::vector<uint8_t> data = test_support::MixedData(5000, 9);
  ScratchDir one, two;
  for (const ScratchDir* d : {&one, &two}) {
    WriteBytes(*d / "a.bin", data);
    WriteBytes(*d / "b.txt", Bytes("text\r\n"));
  }
  // All four times lie after the epoch, by as little as one second and as much as 400 days, and
  // differ between the two folders. Only clamping each of them to the epoch can make the packs
  // equal.
  SetTime(one / "a.bin", epoch + 1);
  SetTime(one / "b.txt", epoch + 86400 * 400);
  SetTime(two / "a.bin", epoch + 3600 * 7 + 1);
  SetTime(two / "b.txt", epoch + 59);

  Outcome r1 = Pack({one / "p.pk@", one / "a.bin", one / "b.txt"}, {epochVar, "TZ=UTC0"});
  // In the POSIX form of TZ, JST-9 means nine hours ahead of UTC. A stamp in local time would read
  // 21:00 here and 12:00 in the first run, and the bytes would differ.
  Outcome r2 = Pack({two / "p.pk@", two / "a.bin", two / "b.txt"}, {epochVar, "TZ=JST-9"});
  ASSERT_EQ(r1.code, 0) << r1.err;
  ASSERT_EQ(r2.code, 0) << r2.err;
  const std::vector<uint8_t> bytes = ReadBytes(one / "p.pk@");
  EXPECT_TRUE(bytes == ReadBytes(two / "p.pk@"));
  Reader reader(bytes);
  ASSERT_EQ(reader.members().size(), 2u);
  for (const Member& m : reader.members()) {
    SCOPED_TRACE(m.storedPath);
    EXPECT_EQ(m.dosDate, ((2025 - 1980) << 9) | (6 << 5) | 1);
    EXPECT_EQ(m.dosTime, 12 << 11);
  }

  // A file older than the epoch keeps its own time, in UTC.
  SetTime(one / "b.txt", 981173106);  // 2001-02-03 04:05:06 UTC
  // In this zone the local hour would be 13, so the 4 expected below shows that the stamp is in
  // UTC even when no clamping takes place.
  Outcome older = Pack({one / "q.pk@", one / "b.txt"}, {epochVar, "TZ=JST-9"});
  ASSERT_EQ(older.code, 0) << older.err;
  Reader q(ReadBytes(one / "q.pk@"));
  EXPECT_EQ(q.members()[0].dosDate, ((2001 - 1980) << 9) | (2 << 5) | 3);
  EXPECT_EQ(q.members()[0].dosTime, (4 << 11) | (5 << 5) | 3);

  // A word, a negative number and digits with a letter behind them are each refused with exit code
  // 1, and no pack is made; the tool does not fall back to the files' own times.
  for (const char* bad : {"SOURCE_DATE_EPOCH=soon", "SOURCE_DATE_EPOCH=-5", "SOURCE_DATE_EPOCH=12x"}) {
    SCOPED_TRACE(bad);
    Outcome r = Pack({two / "bad.pk@", two / "a.bin"}, {bad});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("pack: SOURCE_DATE_EPOCH is not a number of seconds"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(two / "bad.pk@"));
  }
}

// One row of a failure table, used for both programs. The message is looked for as a part of the
// error output, so a row pins only the words it gives.
struct ToolError {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the scratch folder
  int code;
  const char* message;
};

TEST(PackTool, FailuresSayWhatWentWrongAndLeaveTheOldPack) {
  ScratchDir dir;
  WriteBytes(dir / "a.txt", Bytes("a"));
  WriteBytes(dir / "old.pk@", Bytes("old pack"));
  const std::string out = dir / "old.pk@", a = dir / "a.txt";
  // Code 2 marks a command line that cannot be carried out as written, and the loop then wants the
  // usage text too; code 1 marks a job that failed. In the row with the same name twice, a.txt and
  // A.TXT clash because stored names are compared without regard to case.
  const std::vector<ToolError> cases = {
      {"nothing", {}, 2, "no pack file given"},
      {"no file", {out}, 2, "no file to pack given"},
      {"unknown option", {"--fast", out, a}, 2, "unknown option --fast"},
      {"--dir without value", {out, a, "--dir"}, 2, "--dir needs a value"},
      {"--as at the end", {out, a, "--as", "x"}, 2, "--as is not followed by a file"},
      {"missing file", {out, dir / "none.txt"}, 1, "cannot read"},
      {"a directory", {out, dir.path()}, 1, "is a directory"},
      {"bad stored name", {"--as", "a|b", out, a}, 1, "not a valid file name"},
      {"dot-dot directory", {"--dir", "\\..\\X", out, a}, 1, "\"..\" component"},
      {"twice the same name", {out, a, "--as", "A.TXT", a}, 1, "two files would be stored as \\A.TXT"},
      // Its size says empty, its reading gives bytes: a file that changed.
      {"a file that is not what its size says", {out, a, "/proc/self/stat"}, 1,
       "cannot read /proc/self/stat: it changed while it was read"},
      {"no folder for the pack", {dir / "none/p.pk@", a}, 1, "cannot write"},
  };
  for (const ToolError& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = Pack(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.code == 2) {
      EXPECT_NE(r.err.find("usage: pack"), std::string::npos);
    }
    // Checked after each row, also those that fail late: the old pack keeps its bytes, and the
    // list of names shows that no partial or temporary file stays behind.
    EXPECT_EQ(ReadBytes(out), Bytes("old pack"));
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"a.txt", "old.pk@"}));
  }
  // Help that was asked for goes to standard output with code 0, whereas the usage text after a
  // mistake goes to the error output.
  Outcome help = Pack({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: pack"), std::string::npos);
}

TEST(UnpackTool, HelpUsageAndErrors) {
  ScratchDir dir;
  const std::string multi = std::string(PACK_TEST_DATA) + "/multi.pk@";
  Outcome help = Unpack({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: unpack"), std::string::npos);
  EXPECT_NE(help.out.find("--root"), std::string::npos);

  // The codes differ from those of pack: 87 is a wrong command line, 2 a pack or member that is
  // not there, and 13 a pack that is damaged.
  const std::vector<ToolError> cases = {
      {"nothing", {}, 87, "no pack file given"},
      {"unknown option", {"--fast", multi}, 87, "unknown option --fast"},
      {"drive without root", {multi, "C:"}, 87, "--root"},
      {"pack missing", {dir / "none.pk@", dir.path()}, 2, "none.pk@"},
      {"no such member", {multi, dir.path(), "/n:x.dll"}, 2, "holds no member named x.dll"},
      {"damaged", {std::string(PACK_TEST_DATA) + "/bad-truncated.pk@", dir.path()}, 13,
       "damaged pack: next member offset past the end of the file"},
  };
  for (const ToolError& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = Unpack(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // No failure may leave anything in the target folder, not even members that come before the
    // damage.
    EXPECT_TRUE(Names(dir.path()).empty());
  }
}

TEST(UnpackTool, RootStandsForTheDrive) {
  ScratchDir dir;
  const std::string multi = std::string(PACK_TEST_DATA) + "/multi.pk@";
  // A drive as the target recreates the stored directories, here below the --root folder, so
  // FIRST.DLL ends up in OS2/DLL. A plain folder as the target would take the files flat.
  Outcome r = Unpack({"--root", dir.path(), "--quiet", multi, "C:"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(ReadBytes(dir / "OS2/DLL/FIRST.DLL") == Fixture("multi/FIRST.DLL"));
  EXPECT_TRUE(ReadBytes(dir / "THIRD.BIN") == Fixture("multi/THIRD.BIN"));

  // /SHOW lists the stored paths and needs no target.
  Outcome show = Unpack({multi, "/SHOW"});
  EXPECT_EQ(show.code, 0);
  EXPECT_NE(show.out.find("\\OS2\\SECOND.TXT"), std::string::npos);
}

// Stored names are code-page text (850 here); the tools speak UTF-8 with
// the host. The fixture was made by hand from the format: its names hold
// Ü (9A), é (82) and ß (E1).
TEST(CodepageNames, UnpackMakesUtf8NamesAndShowsThem) {
  const std::string names = std::string(PACK_TEST_DATA) + "/names850.pk@";
  ScratchDir dir;
  Outcome r = Unpack({"--root", dir.path(), "--quiet", names, "C:"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"PRÜFUNG", "Café.txt", "Straße.txt"}));
  EXPECT_EQ(Text(ReadBytes(dir / "PRÜFUNG/MÜLLER.TXT")), "ABABABA");

  Outcome show = Unpack({names, "/SHOW"});
  ASSERT_EQ(show.code, 0) << show.err;
  // The leading spaces and the line end are part of the search, so the path has to fill its line
  // exactly.
  for (const char* shown : {"  \\PRÜFUNG\\MÜLLER.TXT\n", "  \\Café.txt\n", "  \\Straße.txt\n"}) {
    EXPECT_NE(show.out.find(shown), std::string::npos) << show.out;
  }
  // /N: in UTF-8, its case ignored through the code page.
  ScratchDir one;
  // É and é are different bytes in the code page and in UTF-8, so folding ASCII letters alone
  // would find nothing. The output shows the stored spelling, not the one typed.
  Outcome named = Unpack({names, one.path(), "/N:CAFÉ.TXT"});
  ASSERT_EQ(named.code, 0) << named.err;
  EXPECT_EQ(named.out, "\\Café.txt -> " + (one / "Café.txt") + "\n");
  EXPECT_EQ(Names(one.path()), std::set<std::string>{"Café.txt"});
  // A name the code page cannot write names no member.
  Outcome none = Unpack({names, one.path(), "/N:Caf€.txt"});
  EXPECT_EQ(none.code, 2);
  EXPECT_NE(none.err.find("no member named Caf€.txt"), std::string::npos) << none.err;
}

TEST(CodepageNames, PackStoresCodePageNamesAndRefusesWhatThePageLacks) {
  ScratchDir dir;
  WriteBytes(dir / "Grüße.txt", Bytes("hallo"));
  WriteBytes(dir / "Łódź.txt", Bytes("x"));
  WriteBytes(dir / "GRÜSSE.txt", Bytes("y"));
  const std::string out = dir / "out.pk@";
  Outcome r = Pack({out, "--dir", "\\Prüfung", dir / "Grüße.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<uint8_t> bytes = ReadBytes(out);
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // breaks, the f of "fung" and the e of "e.txt" would become part of the number. In code page
  // 850, ü is 81 and ß is E1.
  const std::string stored = "\\Pr\x81" "fung\\Gr\x81\xe1" "e.txt";
  // The added NUL makes the match end where the stored name ends, so a longer name would not pass.
  EXPECT_NE(Text(bytes).find(stored + '\0'), std::string::npos) << "no 850 name in the pack";
  EXPECT_EQ(Text(bytes).find("\xc3"), std::string::npos) << "a UTF-8 byte in the pack";
  // Back to the host: the same UTF-8 names.
  ScratchDir back;
  Outcome u = Unpack({"--root", back.path(), "--quiet", out, "C:"});
  ASSERT_EQ(u.code, 0) << u.err;
  EXPECT_EQ(Text(ReadBytes(back / "Prüfung/Grüße.txt")), "hallo");

  // The first three rows bring in the foreign letter by the three ways a stored path is made: the
  // file's own name, --as and --dir. The last has only names the page can write, which clash once
  // case is ignored.
  struct Refused {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{out, dir / "Łódź.txt"}, "code page 850 has no \"Ł\""},
      {{out, "--as", "Caf€.txt", dir / "Grüße.txt"}, "code page 850 has no \"€\""},
      {{out, "--dir", "\\Ωmega", dir / "Grüße.txt"}, "code page 850 has no \"Ω\""},
      // Ü and ü are one letter to the system.
      {{out, "--as", "grüsse.txt", dir / "Grüße.txt", dir / "GRÜSSE.txt"}, "two files would be stored as"},
  };
  for (const Refused& c : refused) {
    Outcome o = Pack(c.args);
    EXPECT_EQ(o.code, 1) << c.says;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
  // One comparison after the loop covers all the rows, since each of them named the same good pack
  // as its output.
  EXPECT_TRUE(ReadBytes(out) == bytes) << "a refused pack replaced the old one";
}

}  // namespace
}  // namespace pack
