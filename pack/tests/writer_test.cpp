/*
 * Checks that packs come out byte for byte as expected and that three ways of writing one agree:
 * WritePack on a whole list, PackBuilder member by member, and PackFileWriter piece by piece into
 * a file. WritePack is the yardstick: its bytes are held against a fixture and against what Reader
 * decodes, and the other two writers are then held against its bytes. Members carry only spans, so
 * each test keeps the vectors behind them alive until the pack is written. The stored-path check
 * and the date and time conversion are tested on their own.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "pack/pack.h"
#include "tests/support/files.h"
#include "tests/support/pack_data.h"
#include "tests/support/scratch_dir.h"

namespace pack {
namespace {

using test_support::Bytes;
using test_support::Fixture;
using test_support::MixedData;

// Four bytes, lowest first: 29 00 00 00 gives 41. The last byte is made unsigned before its shift,
// since as an int a value of 0x80 or more would land in the sign bit. The caller keeps at + 3
// inside b.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(Writer, WritesTheHeaderLayout) {
  const std::vector<uint8_t> a = Bytes("ABABABA");
  std::vector<NewMember> members(2);
  members[0] = {"\\A.TXT", a, 0x1ECF, 0x63D6, kAttrArchived};
  members[1] = {"\\VORBEX\\VORBEX.EXE", {}, 0, 0, kAttrArchived | kAttrReadOnly};
  const std::vector<uint8_t> bytes = WritePack(members);

  // The first member is exactly the golden fixture.
  const std::vector<uint8_t> golden = test_support::Fixture("abab.pk@");
  // Fatal, since the rest depends on it: 41 is the length of the fixture and also the offset at
  // which the second member starts.
  ASSERT_EQ(golden.size(), 41u);
  std::vector<uint8_t> first(bytes.begin(), bytes.begin() + 41);
  EXPECT_EQ(Le32(first, 20), 41u);  // ours links to the second member
  // A lone member has a next offset of 0. As 41 fits in the field's lowest byte, clearing that one
  // byte is enough to make the two equal.
  first[20] = 0;
  EXPECT_EQ(first, golden);

  // The second: signature, attribute byte then three zeros, no EA block,
  // size 0, last (next 0), N with the NUL, the end code padded, no trailer.
  const size_t s = 41;
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + s, bytes.begin() + s + 4),
            (std::vector<uint8_t>{0xA5, 0x96, 0xFE, 0xFF}));
  EXPECT_EQ(bytes[s + 8], 0x21);
  EXPECT_EQ(bytes[s + 9] | bytes[s + 10] | bytes[s + 11], 0);
  EXPECT_EQ(Le32(bytes, s + 12), 0u);
  EXPECT_EQ(Le32(bytes, s + 16), 0u);
  EXPECT_EQ(Le32(bytes, s + 20), 0u);
  // The path has 18 characters, so 19 with its NUL, which therefore sits 18 bytes into the name.
  EXPECT_EQ(bytes[s + 24] | (bytes[s + 25] << 8), 19);
  EXPECT_EQ(bytes[s + 26 + 18], 0);
  // 26 bytes of fixed fields, 19 of name and 2 of end code: the second member takes 47 bytes and
  // the pack 88.
  EXPECT_EQ(bytes.size(), s + 26 + 19 + 2);
  EXPECT_EQ(bytes[bytes.size() - 2], 0);
  EXPECT_EQ(bytes[bytes.size() - 1], 0);
}

TEST(Writer, ReaderReadsBackWhatTheWriterWrote) {
  // The empty and the 1-byte member are the edge cases: a stated size of 1 also stands for a size
  // not known, so the reader must find the real end from the data.
  const std::vector<std::vector<uint8_t>> contents = {
      {}, {0x42}, std::vector<uint8_t>(100000, 0), MixedData(1200000, 9), test_support::RandomBytes(5000, 4)};
  std::vector<NewMember> members;
  for (size_t i = 0; i < contents.size(); ++i) {
    NewMember m;
    m.storedPath = "\\DIR" + std::to_string(i) + "\\FILE" + std::to_string(i) + ".DAT";
    m.data = contents[i];
    // Stamps and attributes vary with i, so that a field read from the wrong member shows up.
    m.dosDate = static_cast<uint16_t>(0x2A43 + i);
    m.dosTime = static_cast<uint16_t>(0x20A3 + i);
    m.attributes = static_cast<uint8_t>(i % 2 ? kAttrArchived | kAttrReadOnly : kAttrArchived);
    members.push_back(m);
  }
  WriteStats stats;
  const std::vector<uint8_t> bytes = WritePack(members, &stats);
  EXPECT_GT(stats.encode.codes, 0u);
  Reader reader(bytes);
  // Fatal, because the loop below indexes the reader's members by the count of those written.
  ASSERT_EQ(reader.members().size(), members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(i);
    const Member& m = reader.members()[i];
    EXPECT_EQ(m.storedPath, members[i].storedPath);
    EXPECT_EQ(m.dosDate, members[i].dosDate);
    EXPECT_EQ(m.dosTime, members[i].dosTime);
    EXPECT_EQ(m.attributes, members[i].attributes);
    EXPECT_EQ(m.eaOffset, 0u);
    EXPECT_TRUE(reader.ReadData(m) == contents[i]);
  }
}

TEST(Writer, BuilderWritesWhatWritePackWrites) {
  // Member by member, with each member's data dropped after it is added.
  const std::vector<uint8_t> bytes = Fixture("abab.pk@");
  const Reader reader(bytes);
  // The fixture's own data, date and time are reused so that the first member can match it exactly
  // at the end.
  const std::vector<uint8_t> abab = reader.ReadData(reader.members()[0]);
  PackBuilder builder;
  std::vector<NewMember> members;
  std::vector<std::vector<uint8_t>> kept;
  kept.reserve(3);  // the members' spans point into it
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> data = i == 1 ? MixedData(300000, 2) : abab;
    NewMember m;
    m.storedPath = i == 0 ? "\\A.TXT" : "\\D\\F" + std::to_string(i);
    m.dosDate = reader.members()[0].dosDate;
    m.dosTime = reader.members()[0].dosTime;
    m.data = data;
    builder.Add(m);
    kept.push_back(std::move(data));
    m.data = kept.back();
    members.push_back(m);
  }
  EXPECT_EQ(builder.Finish(), WritePack(members));
  // One member alone is the fixture, byte for byte.
  NewMember only = members[0];
  only.attributes = reader.members()[0].attributes;
  // The same builder again after Finish: the bytes match only if nothing of the first three
  // members was left in it.
  builder.Add(only);
  EXPECT_EQ(builder.Finish(), bytes);
}

TEST(Writer, FileWriterWritesWhatWritePackWrites) {
  // Large members drain the buffer between a header and the next member
  // (its next offset is then set in the file, not in the buffer); the data
  // come in pieces of every size; one member's size is known wrong when it
  // starts and holds what was given.
  const std::vector<std::vector<uint8_t>> data = {
      Bytes("ABABABA"), MixedData(1200000, 4), {}, Bytes("x"), test_support::RandomBytes(400000, 5),
      Bytes("SET PATH=C:\\OS2;\r\n")};
  test_support::ScratchDir dir;
  const std::string out = dir / "p.pk@";
  test_support::WriteBytes(out, Bytes("old pack"));
  std::vector<NewMember> members;
  PackFileWriter writer;
  ASSERT_EQ(writer.Create(out), 0);
  for (size_t i = 0; i < data.size(); ++i) {
    NewMember m;
    m.storedPath = "\\D\\F" + std::to_string(i);
    m.dosDate = static_cast<uint16_t>(0x1ECF + i);
    m.attributes = i == 3 ? kAttrArchived | kAttrReadOnly : kAttrArchived;
    m.data = data[i];
    members.push_back(m);
    // Member 3 is announced as 1000 bytes but gets 1. The comparison with WritePack at the end
    // holds only if the header states the real size by then.
    writer.BeginMember(m, i == 3 ? 1000 : data[i].size());
    // Pieces of 1, 4, 13, 40 bytes and so on, the last one cut to what is left: the 7 bytes of
    // member 0 go in as 1, 4 and 2. The offset moves on before n grows, or bytes would be skipped.
    // An empty member gets no AddData call at all.
    for (size_t at = 0, n = 1; at < data[i].size(); at += n, n = n * 3 + 1) {
      writer.AddData(std::span<const uint8_t>(data[i]).subspan(at, std::min(n, data[i].size() - at)));
    }
    writer.EndMember();
    EXPECT_EQ(writer.error(), 0);
    // Nothing under the target's name until the commit.
    EXPECT_EQ(test_support::ReadBytes(out), Bytes("old pack"));
  }
  WriteStats expectedStats;
  const std::vector<uint8_t> expected = WritePack(members, &expectedStats);
  // The count of codes must not depend on how the data was cut into pieces.
  EXPECT_EQ(writer.stats().encode.codes, expectedStats.encode.codes);
  ASSERT_EQ(writer.Commit(), 0);
  EXPECT_TRUE(test_support::ReadBytes(out) == expected);
  // The target alone is left: no temporary file outlives the commit.
  EXPECT_EQ(test_support::Names(dir.path()), (std::set<std::string>{"p.pk@"}));
}

TEST(Writer, AFileWriterDroppedBeforeItsCommitLeavesNothing) {
  test_support::ScratchDir dir;
  const std::vector<uint8_t> big = MixedData(900000, 6);
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an old pack" : "no pack");
    if (existing) test_support::WriteBytes(dir / "p.pk@", Bytes("old pack"));
    {
      // The inner block ends the writer's life without a commit, so its destructor has cleaned up
      // before the directory is looked at.
      PackFileWriter writer;
      ASSERT_EQ(writer.Create(dir / "p.pk@"), 0);
      NewMember m;
      m.storedPath = "\\BIG";
      writer.BeginMember(m, big.size());
      writer.AddData(big);  // more than the buffer: some of it is in the file
      writer.EndMember();
    }
    if (existing) {
      EXPECT_EQ(test_support::ReadBytes(dir / "p.pk@"), Bytes("old pack"));
      EXPECT_EQ(test_support::Names(dir.path()), (std::set<std::string>{"p.pk@"}));
    } else {
      EXPECT_TRUE(test_support::Names(dir.path()).empty());
    }
  }
  PackFileWriter nowhere;
  EXPECT_EQ(nowhere.Create(dir / "none/p.pk@"), ENOENT);
}

TEST(Writer, RefusesWhatCannotBeStored) {
  const std::vector<uint8_t> data = Bytes("x");
  // The length 4 keeps the NUL inside the second path; without it the string would end at \A. The
  // third has 301 characters.
  const std::vector<std::string> paths = {"", std::string("\\A\0B", 4), "\\" + std::string(300, 'a')};
  for (const std::string& path : paths) {
    std::vector<NewMember> members(1);
    members[0].storedPath = path;
    members[0].data = data;
    EXPECT_THROW(WritePack(members), std::invalid_argument) << path;
  }
}

// One row of the table: an accepted path with the parts it splits into, or a refused one with
// words its reason must contain.
struct PathCase {
  const char* stored;
  bool ok;
  std::vector<std::string> components;  // when ok
  const char* why;                      // part of the reason, when refused
};

TEST(StoredPath, ChecksEveryComponent) {
  // The place of a character decides the reason: a letter and colon are a drive only at the very
  // start, while in \C:\x they make a bad file name. One leading backslash may be there or not; a
  // second one, or one at the end, leaves an empty component.
  const std::vector<PathCase> cases = {
      {"\\VORBEX\\VORBEX.EXE", true, {"VORBEX", "VORBEX.EXE"}, ""},
      {"A.TXT", true, {"A.TXT"}, ""},
      {"\\OS2\\HELP\\vorbex.hlp", true, {"OS2", "HELP", "vorbex.hlp"}, ""},
      {"\\My Files\\read me.txt", true, {"My Files", "read me.txt"}, ""},
      {"\\..\\evil.txt", false, {}, "\"..\" component"},
      {"\\A\\..\\..\\evil.txt", false, {}, "\"..\" component"},
      {"..", false, {}, "\"..\" component"},
      {"\\.\\x", false, {}, "\".\" component"},
      {"C:\\x", false, {}, "drive"},
      {"c:x", false, {}, "drive"},
      {"\\C:\\x", false, {}, "not a valid file name"},
      {"/etc/passwd", false, {}, "host path"},
      {"\\A/B", false, {}, "host path"},
      {"\\\\server\\share", false, {}, "empty component"},
      {"\\A\\", false, {}, "empty component"},
      {"\\", false, {}, "empty component"},
      {"", false, {}, "no name"},
      {"\\A\\B*", false, {}, "not a valid file name"},
      {"\\A\\B\x01", false, {}, "not a valid file name"},
      {"\\A<B", false, {}, "not a valid file name"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.stored);
    std::vector<std::string> components;
    std::string why;
    EXPECT_EQ(CheckStoredPath(c.stored, components, why), c.ok) << why;
    if (c.ok) {
      EXPECT_EQ(components, c.components);
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

TEST(DosStamp, ConvertsBothWaysInLocalTime) {
  std::time_t when;
  // 0x2A43 is 21 years after 1980, month 2, day 3; 0x20A3 is hour 4, minute 5 and 3 units of two
  // seconds, so 04:05:06.
  ASSERT_TRUE(FromDosStamp(0x2A43, 0x20A3, when));
  std::tm tm{};
  localtime_r(&when, &tm);
  EXPECT_EQ(tm.tm_year + 1900, 2001);
  EXPECT_EQ(tm.tm_mon + 1, 2);
  EXPECT_EQ(tm.tm_mday, 3);
  EXPECT_EQ(tm.tm_hour, 4);
  EXPECT_EQ(tm.tm_min, 5);
  EXPECT_EQ(tm.tm_sec, 6);
  uint16_t date = 0, time = 0;
  ToDosStamp(when, date, time);
  EXPECT_EQ(date, 0x2A43);
  EXPECT_EQ(time, 0x20A3);

  EXPECT_FALSE(FromDosStamp(0, 0, when));           // no time stamp
  EXPECT_FALSE(FromDosStamp(0x2A40, 0x20A3, when));  // day 0
  ToDosStamp(0, date, time);                         // 1970: before DOS dates
  // Too early a time becomes the first DOS date, 1 January 1980: year bits 0, month 1, day 1.
  EXPECT_EQ(date, (1 << 5) | 1);
  EXPECT_EQ(time, 0);
}

}  // namespace
}  // namespace pack
