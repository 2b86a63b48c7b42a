/*
 * Checks how a Reader takes a pack apart, from bytes in memory and from an open descriptor: paths,
 * sizes, dates, decoded data and extended attributes. Good packs come from fixtures; bad ones come
 * from fixtures too, from changed copies of a pack made by WritePack, or from RawMember. Damage to
 * the headers or to the chain of members must surface in the constructor, damage to a member's
 * data only in ReadData, so each kind has its own table of cases. A test that opens a descriptor
 * closes it itself, after the last read through its Reader.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "pack/pack.h"
#include "tests/support/pack_data.h"

namespace pack {
namespace {

// The bytes as an open file, for the reader that reads as it goes.
int MemFile(const std::vector<uint8_t>& bytes) {
  // The file has no name on disk and goes away with its last descriptor, so the caller owns the
  // result and has to close it.
  const int fd = memfd_create("pack", MFD_CLOEXEC);
  if (fd < 0) return fd;
  // An empty vector skips the write and still gives a valid empty file, which the "empty file"
  // case of RejectionRules needs. A short write counts as a failure. The file offset is left
  // behind the last byte, so a Reader can't expect to find it at 0.
  if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

using test_support::Bytes;
using test_support::Fixture;

// A row may stop early: the fields it leaves out keep the defaults that switch their checks off.
// The year decides for month and day too, and the hour for minute and second. Hour 0 is midnight
// and is checked, which is why the off value there is -1.
struct ExpectedMember {
  const char* storedPath;
  const char* content;  // fixture file with the original bytes
  int year = 0, month = 0, day = 0;  // 0: not checked
  int hour = -1, minute = -1, second = -1;  // -1: not checked
  int attributes = -1;
};

struct GoodPack {
  const char* file;
  std::vector<ExpectedMember> members;
};

TEST(Reader, GoodFixturesDecodeByteIdentical) {
  const std::vector<GoodPack> packs = {
      {"abab.pk@", {{"\\A.TXT", "abab.txt", 1995, 6, 15}}},
      {"edge.pk@", {{"\\N\\text60k.DAT", "edge.dat"}}},
      {"multi.pk@",
       {{"\\OS2\\DLL\\FIRST.DLL", "multi/FIRST.DLL", 2001, 2, 3, 4, 5, 6, 0x20},
        {"\\OS2\\SECOND.TXT", "multi/SECOND.TXT", 2001, 2, 3, 4, 5, 6, 0x20},
        {"\\THIRD.BIN", "multi/THIRD.BIN", 2001, 2, 3, 4, 5, 6, 0x20}}},
  };
  for (const GoodPack& p : packs) {
    SCOPED_TRACE(p.file);
    const std::vector<uint8_t> bytes = Fixture(p.file);
    ASSERT_FALSE(bytes.empty());
    Reader reader(bytes);
    ASSERT_EQ(reader.members().size(), p.members.size());
    // Read from a file as it goes: the same members, data and EAs.
    const int fd = MemFile(bytes);
    ASSERT_GE(fd, 0);
    Reader fromFile(fd);
    ASSERT_EQ(fromFile.members().size(), p.members.size());
    // The two readers are compared with each other here, and the in-memory one with the expected
    // values further down, so a mismatch shows whether the source of the bytes or the parsing is
    // at fault. Of the EAs only the number is compared.
    for (size_t i = 0; i < p.members.size(); ++i) {
      const Member& a = reader.members()[i];
      const Member& b = fromFile.members()[i];
      EXPECT_EQ(b.storedPath, a.storedPath);
      EXPECT_EQ(b.dataBegin, a.dataBegin);
      EXPECT_EQ(b.end, a.end);
      EXPECT_TRUE(fromFile.ReadData(b) == reader.ReadData(a));
      EXPECT_EQ(fromFile.ReadEas(b).size(), reader.ReadEas(a).size());
    }
    // ReadData and ReadEas on fromFile still use the descriptor, so it can't be closed before the
    // loop above is done.
    close(fd);
    for (size_t i = 0; i < p.members.size(); ++i) {
      const ExpectedMember& e = p.members[i];
      const Member& m = reader.members()[i];
      SCOPED_TRACE(e.storedPath);
      EXPECT_EQ(m.storedPath, e.storedPath);
      const std::vector<uint8_t> original = Fixture(e.content);
      // Fixture returns an empty vector for a file it can't open; this stops a missing file from
      // looking like a decoding error.
      ASSERT_FALSE(original.empty());
      EXPECT_EQ(m.statedSize, original.size());
      EXPECT_TRUE(reader.ReadData(m) == original);
      if (e.year) {
        // The date packs years since 1980 above bit 9, the month in bits 5 to 8 and the day in the
        // low five. 1995-06-15 is 15 * 512 + 6 * 32 + 15 = 7887.
        EXPECT_EQ(1980 + (m.dosDate >> 9), e.year);
        EXPECT_EQ((m.dosDate >> 5) & 15, e.month);
        EXPECT_EQ(m.dosDate & 31, e.day);
      }
      if (e.hour >= 0) {
        // Seconds are stored halved, so an expected odd second could never match. 04:05:06 is 4 *
        // 2048 + 5 * 32 + 3 = 8355, and the 3 doubles back to 6.
        EXPECT_EQ(m.dosTime >> 11, e.hour);
        EXPECT_EQ((m.dosTime >> 5) & 63, e.minute);
        EXPECT_EQ((m.dosTime & 31) * 2, e.second);
      }
      if (e.attributes >= 0) {
        EXPECT_EQ(m.attributes, e.attributes);
      }
    }
  }
}

// Guards the fixture as well as the decoder: if edge.pk@ were replaced by a pack without a
// self-prefix step, the byte comparison alone would still pass and the case would go untested.
TEST(Reader, EdgeFixtureHoldsTheSelfPrefixCase) {
  const std::vector<uint8_t> bytes = Fixture("edge.pk@");
  Reader reader(bytes);
  DecodeStats stats;
  std::vector<uint8_t> out;
  reader.ReadData(reader.members().at(0), out, &stats);
  EXPECT_GT(stats.selfPrefixSteps, 0u);
  EXPECT_TRUE(out == Fixture("edge.dat"));
}

TEST(Reader, ReadsTheEasOfTheMultiFixture) {
  const std::vector<uint8_t> bytes = Fixture("multi.pk@");
  Reader reader(bytes);
  const auto& members = reader.members();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_TRUE(reader.ReadEas(members[0]).empty());
  EXPECT_TRUE(reader.ReadEas(members[2]).empty());
  ASSERT_NE(members[1].eaOffset, 0u);
  // The EA block lies between the second member's data and the third member.
  EXPECT_EQ(members[1].dataEnd, members[1].eaOffset);
  // With the check above this leaves no gap: data, EA block and next header follow one another
  // directly.
  EXPECT_EQ(members[1].end, members[2].offset);

  std::vector<ExtendedAttribute> eas = reader.ReadEas(members[1]);
  ASSERT_EQ(eas.size(), 2u);
  std::string text;
  EXPECT_EQ(eas[0].name, ".LONGNAME");
  ASSERT_TRUE(EaText(eas[0], text));
  EXPECT_EQ(text, "My long name");
  EXPECT_EQ(eas[1].name, ".COMMENTS");
  ASSERT_TRUE(EaText(eas[1], text));
  EXPECT_EQ(text, "hello");
}

// One-member packs made by hand, for the rejection rules.
std::vector<uint8_t> RawMember(const std::string& path, const std::vector<uint8_t>& data,
                               uint32_t size, uint32_t next = 0) {
  // Lays out a 26-byte header, the path with its NUL, then the data. The bytes not set stay 0,
  // among them the EA offset at 12 and the high byte of the name length at 25, so a path can have
  // at most 254 characters. With next left at 0 the pack has this one member.
  std::vector<uint8_t> out;
  out.reserve(26 + path.size() + 1 + data.size());
  out.assign(26, 0);
  out[0] = 0xA5;
  out[1] = 0x96;
  out[2] = 0xFE;
  out[3] = 0xFF;
  // Numbers are little-endian: a size of 0x0102 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out[16 + i] = static_cast<uint8_t>(size >> (8 * i));
  for (int i = 0; i < 4; ++i) out[20 + i] = static_cast<uint8_t>(next >> (8 * i));
  out[24] = static_cast<uint8_t>(path.size() + 1);
  for (char c : path) out.push_back(static_cast<uint8_t>(c));
  out.push_back(0);
  for (uint8_t b : data) out.push_back(b);
  return out;
}

// Overwrites four bytes in place, low byte first, and never grows the vector, so at + 4 must not
// exceed its size. Header fields of a later member are reached by adding that member's offset.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Three members written by our writer: offsets 0, second, third.
struct Base {
  std::vector<uint8_t> one = Bytes("first member's data, first member's data");
  std::vector<uint8_t> two = Bytes("ABABABA");
  std::vector<uint8_t> three = Bytes("the third one");
  std::vector<uint8_t> bytes;
  uint32_t second = 0, third = 0;
  Base() {
    std::vector<NewMember> m(3);
    m[0].storedPath = "\\ONE.TXT";
    m[0].data = one;
    m[1].storedPath = "\\TWO.TXT";
    m[1].data = two;
    m[2].storedPath = "\\THREE.TXT";
    m[2].data = three;
    bytes = WritePack(m);
    // The offsets depend on how well the data packs, so they are read back from the result instead
    // of being written down here.
    Reader r(bytes);
    second = r.members()[1].offset;
    third = r.members()[2].offset;
  }
};

struct Rejection {
  const char* name;
  // Called when the case runs, so each case gets a fresh pack and a change can't leak into the
  // next one.
  std::function<std::vector<uint8_t>()> make;
  ErrorKind kind;
  const char* message;  // part of the error's text
};

TEST(Reader, RejectionRules) {
  const Base base;
  auto mutated = [&](std::function<void(std::vector<uint8_t>&)> change) {
    // The returned function outlives this call, so it must hold change by value; base may be held
    // by reference because it lives as long as the test.
    return [&base, change] {
      std::vector<uint8_t> b = base.bytes;
      change(b);
      return b;
    };
  };
  auto signature = [&](uint8_t b2, uint8_t b3, bool ftcomp) {
    // Copies b2, b3 and ftcomp for the same reason: they are gone once signature returns.
    return mutated([=](std::vector<uint8_t>& b) {
      b[2] = b2;
      b[3] = b3;
      // Offset 24 is where the name length and the name otherwise stand. FD FF counts as PACK2
      // only with this text there, and as no PACK file without it.
      if (ftcomp) std::memcpy(b.data() + 24, "FTCOMP", 6);
    });
  };
  // Several cases sit right at a limit. A next offset of size + 1 fails the range check, while one
  // equal to the size passes it and fails later, as a header cut short. An EA offset of second + 1
  // is one byte past the first member's end.
  const std::vector<Rejection> cases = {
      {"empty file", [] { return std::vector<uint8_t>{}; }, ErrorKind::Damaged, "not a PACK file"},
      {"short header", [&] { return std::vector<uint8_t>(base.bytes.begin(), base.bytes.begin() + 20); },
       ErrorKind::Damaged, "cut short"},
      {"bad signature", signature(0x12, 0x34, false), ErrorKind::Damaged, "not a PACK file"},
      {"older variant FF FF", signature(0xFF, 0xFF, false), ErrorKind::Unsupported,
       "unsupported PACK variant: an older single-file PACK (A5 96 FF FF)"},
      {"older variant 00 14", signature(0x00, 0x14, false), ErrorKind::Unsupported,
       "unsupported PACK variant: an older single-file PACK (A5 96 00 14)"},
      {"older variant 14 0A", signature(0x14, 0x0A, false), ErrorKind::Unsupported,
       "unsupported PACK variant: an older single-file PACK (A5 96 14 0A)"},
      {"PACK2", signature(0xFD, 0xFF, true), ErrorKind::Unsupported, "unsupported PACK variant: PACK2"},
      {"FD FF without FTCOMP", signature(0xFD, 0xFF, false), ErrorKind::Damaged, "not a PACK file"},
      {"second member without signature",
       mutated([&](std::vector<uint8_t>& b) { b[base.second] = 0x00; }), ErrorKind::Damaged,
       "does not begin with the PACK signature"},
      {"next offset points back",
       mutated([&](std::vector<uint8_t>& b) { Put32(b, base.second + 20, 5); }), ErrorKind::Damaged,
       "does not lie after it"},
      {"next offset points at itself",
       mutated([&](std::vector<uint8_t>& b) { Put32(b, base.second + 20, base.second); }),
       ErrorKind::Damaged, "does not lie after it"},
      {"next offset past the end",
       mutated([&](std::vector<uint8_t>& b) { Put32(b, 20, static_cast<uint32_t>(b.size() + 1)); }),
       ErrorKind::Damaged, "next member offset past the end of the file"},
      {"next offset at the very end",
       mutated([&](std::vector<uint8_t>& b) { Put32(b, 20, static_cast<uint32_t>(b.size())); }),
       ErrorKind::Damaged, "cut short"},
      {"name longer than the member",
       mutated([&](std::vector<uint8_t>& b) { b[24] = 0xFF; }), ErrorKind::Damaged,
       "run past the member's end"},
      {"EA offset before the data",
       mutated([&](std::vector<uint8_t>& b) { Put32(b, 12, 10); }), ErrorKind::Damaged,
       "lies outside the member"},
      {"EA offset past the member",
       mutated([&](std::vector<uint8_t>& b) { Put32(b, 12, base.second + 1); }), ErrorKind::Damaged,
       "lies outside the member"},
      {"truncated fixture", [] { return Fixture("bad-truncated.pk@"); }, ErrorKind::Damaged,
       "next member offset past the end of the file"},
  };
  for (const Rejection& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = c.make();
    // In memory and read from a file as it goes: the same rules.
    const int fd = MemFile(bytes);
    ASSERT_GE(fd, 0);
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "from a file" : "in memory");
      try {
        // Constructing the Reader has to be enough to throw; no member is read.
        if (fromFile) {
          Reader reader(fd);
        } else {
          Reader reader(bytes);
        }
        ADD_FAILURE() << "accepted";
      } catch (const FormatError& e) {
        EXPECT_EQ(e.kind(), c.kind);
        // Only part of the text is compared, so the message may carry details such as offsets
        // around it.
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      }
    }
    close(fd);
  }
}

struct DataRejection {
  const char* name;
  std::vector<uint8_t> bytes;
  size_t member;
  const char* message;
};

TEST(Reader, DataRejectionRules) {
  const Base base;
  std::vector<uint8_t> wrongSize = base.bytes;
  // The size field lies 16 bytes into a header. The second member decodes to the 7 bytes of
  // ABABABA, so 8 is one too many.
  Put32(wrongSize, base.second + 16, 8);
  std::vector<uint8_t> zeroSize = base.bytes;
  Put32(zeroSize, base.second + 16, 0);
  const std::vector<uint8_t> abab = {0x04, 0x20, 0x43, 0x10, 0x11, 0x03, 0x00, 0x00};
  const std::vector<DataRejection> cases = {
      {"size fixture", Fixture("bad-size.pk@"), 0, "does not match"},
      {"corrupt fixture", Fixture("bad-corrupt.pk@"), 0, "damaged pack"},
      {"stated size larger", wrongSize, 1, "does not match its data (8 bytes stated, 7 decoded)"},
      {"stated size 0 with data", zeroSize, 1, "longer than the stated size"},
      {"stated size smaller", RawMember("\\A", abab, 5), 0, "longer than the stated size"},
      {"empty-entry reference", RawMember("\\A", {0x04, 0x21, 0xF4, 0x00, 0x00}, 2), 0,
       "empty table entry"},
      {"first code not a byte code", RawMember("\\A", {0x12, 0xC0, 0x00}, 2), 0,
       "first code is not a byte code"},
  };
  for (const DataRejection& c : cases) {
    SCOPED_TRACE(c.name);
    // Stands outside the try: the headers of these packs are sound, and a throw from here would
    // fail the test instead of passing as the expected rejection.
    Reader reader(c.bytes);
    try {
      reader.ReadData(reader.members().at(c.member));
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Damaged);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Reader, SizeOneMeansUnknownAndIsNotChecked) {
  const std::vector<uint8_t> abab = {0x04, 0x20, 0x43, 0x10, 0x11, 0x03, 0x00, 0x00};
  // The data decodes to seven bytes, so any stated size other than 7 would be rejected if it were
  // checked.
  const std::vector<uint8_t> bytes = RawMember("\\A.TXT", abab, kSizeUnknown);
  Reader reader(bytes);
  EXPECT_FALSE(reader.members()[0].SizeKnown());
  EXPECT_EQ(reader.ReadData(reader.members()[0]), Bytes("ABABABA"));
}

TEST(Reader, NameEndsAtTheFirstNulOrTheFieldsEnd) {
  std::vector<uint8_t> bytes = RawMember("\\A.TXT", {0x04, 0x20, 0x00}, 1);
  // Replaces the dot. The length field still says 7, so the data stays where it was and only the
  // name gets shorter.
  bytes[26 + 2] = 0;  // "\A" NUL "TXT" NUL
  EXPECT_EQ(Reader(bytes).members()[0].storedPath, "\\A");
  // No NUL at all: the whole field.
  bytes = RawMember("\\B.TXT", {0x04, 0x20, 0x00}, 1);
  // The length and the NUL must go together: the field is now the six characters alone, and the
  // data begins right behind them with no terminator between.
  bytes[24] = 6;
  bytes.erase(bytes.begin() + 26 + 6);
  EXPECT_EQ(Reader(bytes).members()[0].storedPath, "\\B.TXT");
}

TEST(Reader, DamagedCopiesNeverCrash) {
  // Every byte of the multi fixture changed in turn, and every truncation:
  // each is read in full or rejected with a FormatError.
  const std::vector<uint8_t> good = Fixture("multi.pk@");
  ASSERT_FALSE(good.empty());
  int rejected = 0;
  // Counts a copy once at most, as the first FormatError ends its reading. Any other exception
  // isn't caught here and fails the test.
  auto readAll = [&](const std::vector<uint8_t>& bytes) {
    try {
      Reader reader(bytes);
      for (const Member& m : reader.members()) {
        reader.ReadData(m);
        reader.ReadEas(m);
      }
    } catch (const FormatError&) {
      ++rejected;
    }
  };
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> bytes = good;
    bytes[i] ^= 0xFF;
    readAll(bytes);
    // Starts from the good byte again, not the flipped one; 0xFF wraps to 0, so the value differs
    // from the original in every case.
    bytes[i] = static_cast<uint8_t>(good[i] + 1);
    readAll(bytes);
  }
  // Lengths 0, 7, 14 and so on, always short of the whole file.
  for (size_t n = 0; n < good.size(); n += 7) {
    readAll(std::vector<uint8_t>(good.begin(), good.begin() + n));
  }
  // Each byte is damaged in two ways, so this asks that more than about half of all copies are
  // noticed. Not all can be, since a changed date, for one, still reads well.
  EXPECT_GT(rejected, static_cast<int>(good.size()));
}

// A name field longer than the reader's first read of a header, read from
// a file: the name ends at its first NUL, the data follows the field.
TEST(Reader, ALongNameFieldIsReadFromAFile) {
  std::vector<uint8_t> bytes = Fixture("abab.pk@");
  const uint16_t n = static_cast<uint16_t>(bytes[24] | (bytes[25] << 8));
  // The zeros go in behind the existing name field, which pushes the data back by 600 bytes; the
  // length below must grow by the same amount or the data would be looked for inside the padding.
  bytes.insert(bytes.begin() + kHeaderSize + n, 600, 0);
  // A length of 7 would become 607, or 0x025F, stored as 5F 02.
  bytes[24] = static_cast<uint8_t>((n + 600) & 0xFF);
  bytes[25] = static_cast<uint8_t>((n + 600) >> 8);
  const int fd = MemFile(bytes);
  ASSERT_GE(fd, 0);
  Reader reader(fd);
  ASSERT_EQ(reader.members().size(), 1u);
  EXPECT_EQ(reader.members()[0].storedPath, "\\A.TXT");
  EXPECT_EQ(reader.ReadData(reader.members()[0]), Bytes("ABABABA"));
  close(fd);
}

}  // namespace
}  // namespace pack
