/*
 * Checks the small shared helpers: case folding, little-endian integers, host paths, complete
 * writes and descriptor ownership. The string and byte helpers are compared with fixed values. The
 * I/O and ownership tests use real descriptors (a memory file, a pipe, /dev/null), so that the
 * host itself confirms what was written or closed.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ascii.h"
#include "common/host_io.h"
#include "common/host_path.h"
#include "common/le.h"
#include "common/unique_fd.h"

namespace {

TEST(Ascii, FoldsOnlyTheLettersAToZ) {
  EXPECT_EQ(ascii::Upper('a'), 'A');
  EXPECT_EQ(ascii::Upper('z'), 'Z');
  EXPECT_EQ(ascii::Lower('Q'), 'q');
  // Neighbours of the letter ranges and code page bytes stay as they are.
  for (char c : {'@', '[', '`', '{', '1', '\\'}) {
    EXPECT_EQ(ascii::Upper(c), c) << c;
    EXPECT_EQ(ascii::Lower(c), c) << c;
  }
  // As a signed char this byte is negative, so it also shows that the range checks leave such
  // values alone.
  const char high = static_cast<char>(0xE4);  // a code page letter
  EXPECT_EQ(ascii::Upper(high), high);
  EXPECT_EQ(ascii::Lower(high), high);
}

TEST(Ascii, ComparesIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"CONFIG.SYS", "config.sys", 0},
      {"", "", 0},
      {"abc", "ABD", -1},
      {"ABD", "abc", 1},
      {"AB", "abc", -1},   // a prefix sorts first
      {"_", "a", 1},       // upper-cased, the letters sort before '_' (0x5F)
      {"\xE4", "\xC4", 1},  // bytes above 0x7F are not folded and compare unsigned
      {"\xE4", "a", 1},
  };
  for (const Case& c : cases) {
    int got = ascii::CompareIgnoreCase(c.a, c.b);
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(ascii::EqualIgnoreCase(c.a, c.b), c.order == 0) << c.a << " / " << c.b;
  }
  // '_' is 0x5F, between 'Z' (0x5A) and 'a' (0x61), so the choice of fold decides on which side of
  // the letters it falls.
  EXPECT_LT(ascii::CompareIgnoreCase("_", "a", ascii::Lower), 0) << "folded to lower case, '_' sorts first";
  EXPECT_EQ(ascii::CompareIgnoreCase("Abc", "aBC", ascii::Lower), 0);
  EXPECT_TRUE(ascii::StartsWithIgnoreCase("SET PATH=x", "set "));
  EXPECT_FALSE(ascii::StartsWithIgnoreCase("SE", "set"));
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the C
  // and a of Case would become part of it.
  std::string s = "Mixed\xE4" "Case";
  ascii::UpperInPlace(s);
  EXPECT_EQ(s, "MIXED\xE4" "CASE");
  EXPECT_EQ(ascii::Lowered("DeskTop"), "desktop");
}

TEST(LittleEndian, StoresAndLoadsEachWidth) {
  std::vector<uint8_t> out;
  le::Append16(out, 0xBEEF);
  le::Append32(out, 0x89ABCDEFu);
  le::Append64(out, 0x0102030405060708ull);
  // 2 + 4 + 8 bytes, placed at offsets 0, 2 and 6. The test stops here on a mismatch, since the
  // lines below index up to byte 13.
  ASSERT_EQ(out.size(), 14u);
  EXPECT_EQ(out[0], 0xEF);
  EXPECT_EQ(out[1], 0xBE);
  EXPECT_EQ(out[2], 0xEF);
  EXPECT_EQ(out[5], 0x89);
  EXPECT_EQ(out[6], 0x08);
  EXPECT_EQ(out[13], 0x01);
  EXPECT_EQ(le::Load16(out.data()), 0xBEEF);
  EXPECT_EQ(le::Load32(out.data() + 2), 0x89ABCDEFu);
  EXPECT_EQ(le::Load64(out.data() + 6), 0x0102030405060708ull);
  // The same places are overwritten with new values, with the top bit set in the two wider ones,
  // where a sign error would show.
  le::Store16(out.data(), 0x1234);
  le::Store32(out.data() + 2, 0xFFFFFFFEu);
  le::Store64(out.data() + 6, 0x8000000000000001ull);
  EXPECT_EQ(le::Load16(out.data()), 0x1234);
  EXPECT_EQ(le::Load32(out.data() + 2), 0xFFFFFFFEu);
  EXPECT_EQ(le::Load64(out.data() + 6), 0x8000000000000001ull);
}

TEST(HostPath, JoinsWithOneSlash) {
  EXPECT_EQ(host_path::Join("/a", "b"), "/a/b");
  EXPECT_EQ(host_path::Join("/a/", "b"), "/a/b");
  EXPECT_EQ(host_path::Join("/", "b"), "/b");
  // An empty folder gives a path from the root, not a relative one.
  EXPECT_EQ(host_path::Join("", "b"), "/b");
  EXPECT_EQ(host_path::Parent("/a/b"), "/a");
  EXPECT_EQ(host_path::Parent("/b"), "/");
  EXPECT_EQ(host_path::Parent("b"), ".");
}

TEST(HostIo, WritesEveryByte) {
  UniqueFd file(memfd_create("host-io-test", MFD_CLOEXEC));
  ASSERT_TRUE(file);
  std::vector<uint8_t> data(300000);
  // i * 7 alone repeats every 256 bytes; adding i / 251 shifts the pattern along, so a block
  // written twice or out of place is noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  ASSERT_EQ(host_io::WriteAll(file.get(), data.data(), data.size()), 0);
  // One byte more than was written, so that a file that came out too long gives a larger count
  // from pread.
  std::vector<uint8_t> back(data.size() + 1);
  EXPECT_EQ(pread(file.get(), back.data(), back.size(), 0), static_cast<ssize_t>(data.size()));
  back.pop_back();
  EXPECT_EQ(back, data);
}

TEST(HostIo, ReturnsTheErrnoOfTheFailedWrite) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd reader(ends[0]), writer(ends[1]);
  EXPECT_EQ(host_io::WriteAll(reader.get(), "x", 1), EBADF) << "the read end takes no writes";
  // A descriptor of -1 fails in the same way, and the error comes back as the return value.
  EXPECT_EQ(host_io::WriteAll(-1, "x", 1), EBADF);
  EXPECT_EQ(host_io::WriteAll(-1, "", 0), 0) << "nothing to write is done at once";
}

TEST(UniqueFd, ClosesWhatItOwns) {
  int raw = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    UniqueFd fd(raw);
    EXPECT_TRUE(fd);
    UniqueFd moved(std::move(fd));
    // The moved-from owner must be empty, or both destructors would close the same number.
    EXPECT_FALSE(fd);
    EXPECT_EQ(moved.get(), raw);
  }
  // fcntl fails on a number that is no longer open, which shows the close without touching another
  // file.
  EXPECT_EQ(fcntl(raw, F_GETFD), -1) << "closed when its owner went";
  int again = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(again, 0);
  UniqueFd kept(again);
  int released = kept.Release();
  EXPECT_FALSE(kept);
  // close succeeds only if Release left the descriptor open, and kept, now empty, will not close
  // it again.
  EXPECT_EQ(close(released), 0) << "Release hands the descriptor over still open";
}

}  // namespace
