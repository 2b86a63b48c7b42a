#include "pack/lzw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pack/pack.h"
#include "tests/support/pack_data.h"

namespace pack {
namespace {

using test_support::Bytes;
using test_support::Fixture;
using test_support::MixedData;
using test_support::RandomBytes;

std::vector<uint8_t> Decode(const std::vector<uint8_t>& in, size_t limit = SIZE_MAX,
                            DecodeStats* stats = nullptr) {
  std::vector<uint8_t> out;
  LzwDecode(in, out, limit, stats);
  return out;
}

TEST(Lzw, GoldenVectorEncodesExactly) {
  EncodeStats stats;
  std::vector<uint8_t> packed = LzwEncode(Bytes("ABABABA"), &stats);
  EXPECT_EQ(packed, (std::vector<uint8_t>{0x04, 0x20, 0x43, 0x10, 0x11, 0x03, 0x00, 0x00}));
  EXPECT_EQ(stats.codes, 4u);
  EXPECT_EQ(Decode(packed), Bytes("ABABABA"));
}

struct RoundTrip {
  const char* name;
  std::vector<uint8_t> data;
};

std::vector<RoundTrip> RoundTrips() {
  std::vector<uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
  std::vector<uint8_t> allTwice = all;
  allTwice.insert(allTwice.end(), all.rbegin(), all.rend());
  std::string text;
  for (int i = 0; i < 400; ++i) {
    text += "SET PATH=C:\\OS2;C:\\VORBEX;line " + std::to_string(i * 7919 % 1000) + "\r\n";
  }
  return {
      {"empty", {}},
      {"one byte", {0x7F}},
      {"one zero byte", {0x00}},
      {"two bytes", {0xFF, 0x00}},
      {"long run of one byte", std::vector<uint8_t>(300000, 'x')},
      {"all 256 values", all},
      {"all 256 values forth and back", allTwice},
      {"text", Bytes(text)},
      {"random", RandomBytes(70000, 7)},
      {"mixed, over 1 MB", MixedData(1300000, 11)},
      {"random, over 1 MB", RandomBytes(1100000, 3)},
  };
}

TEST(Lzw, RoundTripsThroughEncoderAndDecoder) {
  for (const RoundTrip& c : RoundTrips()) {
    SCOPED_TRACE(c.name);
    EncodeStats encode;
    std::vector<uint8_t> packed = LzwEncode(c.data, &encode);
    DecodeStats decode;
    std::vector<uint8_t> back = Decode(packed, c.data.size(), &decode);
    EXPECT_EQ(back, c.data);
    EXPECT_EQ(decode.codes, encode.codes);
    // Our encoder never writes the self-prefix case.
    EXPECT_EQ(decode.selfPrefixSteps, 0u);
    // Codes are 12 bits: the end code and padding are all that is added.
    EXPECT_EQ(packed.size(), (encode.codes + 1) / 2 * 3 + ((encode.codes + 1) % 2 ? 2 : 0));
  }
}

TEST(Lzw, EncoderBacksOffInsteadOfWritingTheSelfPrefixCase) {
  // Data written by another encoder without the back-off hits the case; our
  // encoder meets the same table states and must step around them.
  const std::vector<uint8_t> edge = Fixture("edge.dat");
  const std::vector<std::vector<uint8_t>> inputs = {edge, MixedData(1300000, 11)};
  for (const auto& data : inputs) {
    EncodeStats encode;
    std::vector<uint8_t> packed = LzwEncode(data, &encode);
    EXPECT_GT(encode.backoffs, 0u);
    DecodeStats decode;
    EXPECT_EQ(Decode(packed, data.size(), &decode), data);
    EXPECT_EQ(decode.selfPrefixSteps, 0u);
  }
}

TEST(Lzw, EncodingDoesNotDependOnEarlierCalls) {
  // The encoder keeps its table between calls: what a large input leaves in
  // it must not change what a later one encodes to.
  const std::vector<uint8_t> small = Bytes("SET PATH=C:\\OS2;C:\\VORBEX;\r\nSET PATH=C:\\OS2;\r\n");
  const std::vector<uint8_t> fresh = LzwEncode(small);
  const std::vector<std::vector<uint8_t>> before = {MixedData(1300000, 11), RandomBytes(70000, 7),
                                                    Fixture("edge.dat"), small};
  for (const auto& other : before) {
    LzwEncode(other);
    EXPECT_EQ(LzwEncode(small), fresh);
  }
  // Appending gives the same codes after what the vector held.
  std::vector<uint8_t> appended = {1, 2, 3};
  LzwEncodeAppend(small, appended);
  ASSERT_EQ(appended.size(), fresh.size() + 3);
  EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), appended.begin() + 3));
}

TEST(Lzw, EncoderWritesTheFixturesCompressedDataByteForByte) {
  // Each member's data region as the fixture holds it, up to its EAs.
  for (const char* name : {"abab.pk@", "multi.pk@"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = Fixture(name);
    Reader reader(bytes);
    for (const Member& m : reader.members()) {
      SCOPED_TRACE(m.storedPath);
      const std::vector<uint8_t> region(bytes.begin() + m.dataBegin, bytes.begin() + m.dataEnd);
      EXPECT_EQ(LzwEncode(reader.ReadData(m)), region);
    }
  }
}

// The codes of an LzwEncoder, and the largest piece it handed over at once.
struct Collected : LzwOutput {
  std::vector<uint8_t> bytes;
  size_t largest = 0;
  void Write(std::span<const uint8_t> piece) override {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    largest = std::max(largest, piece.size());
  }
};

// data given to one encoder in pieces of the sizes in turn (0 included).
std::vector<uint8_t> EncodeInPieces(const std::vector<uint8_t>& data,
                                    const std::vector<size_t>& sizes, EncodeStats* stats = nullptr) {
  Collected out;
  LzwEncoder encoder(out);
  size_t at = 0;
  for (size_t i = 0; at < data.size(); ++i) {
    const size_t n = std::min(sizes[i % sizes.size()], data.size() - at);
    encoder.Add(std::span<const uint8_t>(data.data() + at, n));
    at += n;
  }
  encoder.Finish(stats);
  EXPECT_LE(out.largest, kLzwEncodeBuffer);
  return out.bytes;
}

TEST(Lzw, StreamedEncodingGivesTheWholeBuffersBytesWhereverThePiecesEnd) {
  // The piece sizes the pack program reads in, and sizes that end pieces
  // inside matches, at back-offs (every byte a piece) and at every point.
  constexpr size_t kPiece = size_t{128} << 10;
  const std::vector<uint8_t> mixed = MixedData(5 * kPiece + 77, 5);
  const std::vector<uint8_t> edge = Fixture("edge.dat");
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::vector<size_t> pieces;
  };
  std::vector<Case> cases;
  for (size_t n : {size_t{0}, size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece, mixed.size()}) {
    cases.push_back({"mixed, pieces as pack reads", {mixed.begin(), mixed.begin() + n}, {kPiece}});
  }
  cases.push_back({"mixed, odd pieces and empty ones", mixed, {1, 0, 2, 4095, 0, 65536, 3}});
  cases.push_back({"the back-off fixture, a byte a piece", edge, {1}});
  cases.push_back({"mixed, a byte a piece", {mixed.begin(), mixed.begin() + 400000}, {1}});
  cases.push_back({"one long run, a byte a piece", std::vector<uint8_t>(70000, 'x'), {1}});
  cases.push_back({"random, pieces of 7", RandomBytes(200000, 9), {7}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.data.size()) + " bytes");
    EncodeStats whole, streamed;
    const std::vector<uint8_t> expected = LzwEncode(c.data, &whole);
    EXPECT_EQ(EncodeInPieces(c.data, c.pieces, &streamed), expected);
    EXPECT_EQ(streamed.codes, whole.codes);
    EXPECT_EQ(streamed.backoffs, whole.backoffs);
  }
  // Two pieces split at every point of a short input with repeats.
  const std::vector<uint8_t> abab = Bytes("ABABABABAAAABBBABABABABCABCABC");
  const std::vector<uint8_t> expected = LzwEncode(abab);
  for (size_t split = 0; split <= abab.size(); ++split) {
    EXPECT_EQ(EncodeInPieces(abab, {split, abab.size()}), expected) << "split at " << split;
  }
}

TEST(Lzw, AnEncoderStartsAfreshAfterFinishAndTwoAtOnceKeepApart) {
  const std::vector<uint8_t> a = MixedData(300000, 21), b = RandomBytes(90000, 22);
  Collected out;
  LzwEncoder encoder(out);
  encoder.Add(a);
  encoder.Finish();
  const size_t first = out.bytes.size();
  encoder.Finish();  // empty data: the end code alone
  encoder.Add(b);
  encoder.Finish();
  std::vector<uint8_t> expected = LzwEncode(a);
  LzwEncodeAppend({}, expected);
  LzwEncodeAppend(b, expected);
  EXPECT_EQ(first, LzwEncode(a).size());
  EXPECT_EQ(out.bytes, expected);

  // Interleaved on one thread: each must keep its own table.
  Collected one, two;
  {
    LzwEncoder x(one), y(two);
    for (size_t at = 0; at < b.size(); at += 1000) {
      x.Add(std::span<const uint8_t>(a.data() + at, 1000));
      y.Add(std::span<const uint8_t>(b.data() + at, std::min<size_t>(1000, b.size() - at)));
    }
    x.Finish();
    y.Finish();
  }
  EXPECT_EQ(one.bytes, LzwEncode(std::vector<uint8_t>(a.begin(), a.begin() + 90000)));
  EXPECT_EQ(two.bytes, LzwEncode(b));
}

struct Corrupt {
  const char* name;
  std::vector<uint8_t> stream;
  size_t limit;
  const char* message;  // part of the error's text
};

TEST(Lzw, CorruptStreamsAreErrors) {
  const std::vector<Corrupt> cases = {
      // 300 first: no table entry exists yet.
      {"first code is a table code", {0x12, 0xC0, 0x00}, SIZE_MAX, "first code is not a byte code"},
      // 'A', then 500 while only 257 is about to be made.
      {"code refers to an empty entry", {0x04, 0x21, 0xF4, 0x00, 0x00}, SIZE_MAX, "empty table entry"},
      {"longer than allowed", {0x04, 0x20, 0x43, 0x10, 0x11, 0x03, 0x00, 0x00}, 6, "longer than the stated size"},
      {"one byte when none is allowed", {0x04, 0x20, 0x00}, 0, "longer than the stated size"},
  };
  for (const Corrupt& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out;
    try {
      LzwDecode(c.stream, out, c.limit);
      ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Damaged);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Codes packed two in three bytes, the end code added.
std::vector<uint8_t> PackCodes(std::vector<unsigned> codes) {
  codes.push_back(0);
  std::vector<uint8_t> out;
  for (size_t i = 0; i < codes.size(); i += 2) {
    const unsigned a = codes[i], b = i + 1 < codes.size() ? codes[i + 1] : 0;
    out.push_back(static_cast<uint8_t>(a >> 4));
    out.push_back(static_cast<uint8_t>(((a & 15) << 4) | (b >> 8)));
    if (i + 1 < codes.size()) out.push_back(static_cast<uint8_t>(b & 255));
  }
  return out;
}

// 'A' 3839 times recycles every table entry once, each as "AA", and leaves
// 257 at the head again; 257 then makes it the previous code when it is
// recycled, so it becomes its own prefix. Decoding that is legal; naming
// 257 afterwards is not, whether in the same step or later.
TEST(Lzw, AnEntryMadeAsItsOwnPrefixDecodesAndCannotBeNamed) {
  std::vector<unsigned> codes(3839, 0x42);
  codes.push_back(257);
  std::vector<unsigned> legal = codes;
  legal.push_back(0x42);
  DecodeStats stats;
  EXPECT_EQ(Decode(PackCodes(legal), SIZE_MAX, &stats), std::vector<uint8_t>(3842, 'A'));
  EXPECT_EQ(stats.selfPrefixSteps, 1u);
  EXPECT_EQ(stats.codes, legal.size());

  std::vector<unsigned> sameStep = codes, later = legal;
  sameStep.push_back(257);
  later.push_back(257);
  for (const auto& bad : {sameStep, later}) {
    std::vector<uint8_t> out;
    try {
      LzwDecode(PackCodes(bad), out, SIZE_MAX);
      ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find("an entry that is its own prefix"), std::string::npos)
          << e.what();
    }
  }
}

TEST(Lzw, StopsAtTheEndCodeOrWhenTheInputRunsOut) {
  // After the end code anything may follow.
  EXPECT_EQ(Decode({0x04, 0x20, 0x43, 0x10, 0x11, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF}),
            Bytes("ABABABA"));
  // No end code: decoding stops when a whole code no longer fits.
  EXPECT_EQ(Decode({0x04, 0x20, 0x43, 0x10, 0x11, 0x03}), Bytes("ABABABA"));
  EXPECT_EQ(Decode({0x04, 0x20, 0x43, 0x10, 0x11}), Bytes("ABAB"));
  EXPECT_EQ(Decode({0x04, 0x20, 0x43, 0x10}), Bytes("AB"));
  EXPECT_EQ(Decode({0x04}), Bytes(""));
  EXPECT_EQ(Decode({}), Bytes(""));
  EXPECT_EQ(Decode({0x00, 0x04, 0x20}), Bytes(""));
}

TEST(Lzw, NoInputCrashesOrOverrunsTheLimit) {
  // Random streams and damaged copies of a real one: each either decodes
  // within its limit or is an error.
  std::vector<uint8_t> good = LzwEncode(MixedData(20000, 5));
  int errors = 0, decoded = 0;
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    std::vector<uint8_t> stream;
    if (seed % 2) {
      stream = RandomBytes(1 + seed * 7 % 3000, seed);
      // Start with a byte code so that the decoder gets going.
      stream[0] = 0x04;
      if (stream.size() > 1) stream[1] &= 0x1F;
    } else {
      stream = good;
      std::vector<uint8_t> noise = RandomBytes(4, seed);
      stream[(seed * 131) % stream.size()] ^= static_cast<uint8_t>(noise[0] | 1);
      stream[(seed * 977) % stream.size()] ^= noise[1];
    }
    const size_t limit = seed % 3 ? SIZE_MAX : 5000;
    std::vector<uint8_t> out;
    try {
      LzwDecode(stream, out, limit);
      EXPECT_LE(out.size(), limit);
      ++decoded;
    } catch (const FormatError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Damaged);
      ++errors;
    }
  }
  // Both outcomes occur, so the loop really exercised the error paths.
  EXPECT_GT(errors, 0);
  EXPECT_GT(decoded, 0);
}


// Decoding into a fixed buffer: the same bytes as LzwDecode, the stated size
// as the limit, and progress that only ever names final bytes.
TEST(Lzw, DecodesIntoAFixedBufferWithProgress) {
  const std::vector<uint8_t> data = MixedData(3 * kDecodeProgressStep + 54321, 7);
  const std::vector<uint8_t> packed = LzwEncode(data);

  std::vector<uint8_t> buffer(data.size() + kLzwDecodeRoom);
  std::vector<size_t> told;
  bool final = true;
  auto progress = [&](size_t decoded) {
    told.push_back(decoded);
    // What is named decoded must be the data already, as a writer reads it.
    final = final && decoded <= data.size() &&
            std::equal(data.begin(), data.begin() + decoded, buffer.begin());
  };
  ASSERT_EQ(LzwDecodeInto(packed, buffer, nullptr, progress), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
  EXPECT_TRUE(final);
  ASSERT_EQ(told.size(), 3u);
  for (size_t i = 0; i < told.size(); ++i) {
    EXPECT_GE(told[i], (i + 1) * kDecodeProgressStep);
    EXPECT_LT(told[i], (i + 1) * kDecodeProgressStep + 4096);
  }

  // One byte less than the data: too long for the buffer, an error.
  std::vector<uint8_t> small(data.size() - 1 + kLzwDecodeRoom);
  EXPECT_THROW(LzwDecodeInto(packed, small), FormatError);
  // No room behind the data at all is a caller's mistake.
  std::vector<uint8_t> tiny(kLzwDecodeRoom - 1);
  EXPECT_THROW(LzwDecodeInto(packed, tiny), std::invalid_argument);
  // An empty stream fits a buffer of only the room.
  std::vector<uint8_t> room(kLzwDecodeRoom);
  EXPECT_EQ(LzwDecodeInto(LzwEncode({}), room), 0u);
}

// Pieces of the compressed data, each of a given size (a multiple of 3).
class PieceInput : public LzwInput {
 public:
  PieceInput(const std::vector<uint8_t>& data, size_t piece) : data_(data), piece_(piece) {}
  std::span<const uint8_t> Next() override {
    const size_t n = std::min(piece_, data_.size() - at_);
    std::span<const uint8_t> out(data_.data() + at_, n);
    at_ += n;
    return out;
  }

 private:
  const std::vector<uint8_t>& data_;
  size_t piece_;
  size_t at_ = 0;
};

// Collects what the decoder hands over; goes on in the same buffer, or in
// the other of two, whose old content it spoils first so that the decoder
// cannot lean on it.
class CollectingWindow : public LzwWindow {
 public:
  CollectingWindow(size_t size, bool alternate) : a_(size), b_(size), alternate_(alternate) {}
  std::span<uint8_t> first() { return a_; }
  std::span<uint8_t> Full(std::span<const uint8_t> final) override {
    out.insert(out.end(), final.begin(), final.end());
    ++fulls;
    if (!alternate_) return a_;
    std::vector<uint8_t>& next = fulls % 2 ? b_ : a_;
    std::fill(next.begin(), next.end(), 0xA5);
    return next;
  }
  void Done(std::span<const uint8_t> rest) override {
    out.insert(out.end(), rest.begin(), rest.end());
    done = true;
  }
  std::vector<uint8_t> out;
  size_t fulls = 0;
  bool done = false;

 private:
  std::vector<uint8_t> a_, b_;
  bool alternate_;
};

// Decoding through a small window gives what decoding whole gives, across
// many window edges, with strings rebuilt from the table once their bytes
// have left the window, and with the input in pieces of any whole number of
// code pairs.
TEST(Lzw, WindowedDecodingMatchesWholeDecodingAcrossWindowEdges) {
  std::string text;
  for (int i = 0; i < 60000; ++i) text += "word" + std::to_string(i * 7919 % 300) + (i % 13 ? " " : "\r\n");
  const std::vector<RoundTrip> cases = {
      {"mixed", MixedData(3 << 20, 21)},
      {"text", Bytes(text)},
      {"random", RandomBytes(700000, 5)},
      {"long run", std::vector<uint8_t>(2 << 20, 'x')},
      {"edge fixture", Fixture("edge.dat")},
      {"empty", {}},
  };
  uint64_t rebuilt = 0;
  for (const RoundTrip& c : cases) {
    const std::vector<uint8_t> packed = c.name == std::string("edge fixture") ? [] {
      const std::vector<uint8_t> bytes = Fixture("edge.pk@");
      const Member m = Reader(bytes).members()[0];
      return std::vector<uint8_t>(bytes.begin() + m.dataBegin, bytes.begin() + m.dataEnd);
    }() : LzwEncode(c.data);
    for (const size_t piece : {size_t{3}, size_t{3000}, size_t{1} << 30}) {
      for (const bool alternate : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece) +
                     (alternate ? ", two buffers" : ", one buffer"));
        if (piece == 3 && c.data.size() > 100000) continue;  // slow, and the same as 3000
        PieceInput input(packed, piece);
        CollectingWindow window(kLzwWindowMin, alternate);
        DecodeStats stats;
        EXPECT_EQ(LzwDecodeWindowed(input, window.first(), window, c.data.size(), &stats), c.data.size());
        EXPECT_TRUE(window.done);
        EXPECT_TRUE(window.out == c.data);
        EXPECT_EQ(window.fulls > 0, c.data.size() > kLzwWindowMin);
        rebuilt += stats.rebuilt;
      }
    }
  }
  // The rebuilding path was taken.
  EXPECT_GT(rebuilt, 0u);
}

// Damage is found through the window as it is found whole: the same error,
// and Done is never called.
TEST(Lzw, WindowedDecodingRejectsWhatWholeDecodingRejects) {
  std::vector<uint8_t> packed = LzwEncode(MixedData(2 << 20, 8));
  for (size_t i = packed.size() * 3 / 4; i < packed.size() * 3 / 4 + 30; ++i) packed[i] = 0xFF;
  std::string whole;
  try {
    Decode(packed);
  } catch (const FormatError& e) {
    whole = e.what();
  }
  ASSERT_FALSE(whole.empty());
  PieceInput input(packed, 3000);
  CollectingWindow window(kLzwWindowMin, true);
  try {
    LzwDecodeWindowed(input, window.first(), window, SIZE_MAX);
    ADD_FAILURE() << "no error";
  } catch (const FormatError& e) {
    EXPECT_EQ(std::string(e.what()), whole);
  }
  EXPECT_FALSE(window.done);
  // Too much data for the limit, and a buffer smaller than a window.
  const std::vector<uint8_t> good = LzwEncode(MixedData(1 << 20, 9));
  PieceInput again(good, 3000);
  CollectingWindow limited(kLzwWindowMin, false);
  EXPECT_THROW(LzwDecodeWindowed(again, limited.first(), limited, (1 << 20) - 1), FormatError);
  std::vector<uint8_t> small(kLzwWindowMin - 1);
  EXPECT_THROW(LzwDecodeWindowed(again, small, limited, SIZE_MAX), std::invalid_argument);
}

}  // namespace
}  // namespace pack
