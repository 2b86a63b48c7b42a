#include "pack/lzw.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "pack/pack.h"

namespace pack {
namespace {

constexpr unsigned kCodeCount = 4096;
constexpr unsigned kFirstTableCode = 257;
// Every table string is shorter than this: each new entry is one byte
// longer than an existing one, and there are fewer than 4096 entries.
constexpr size_t kMaxString = kCodeCount + 1;
// Room behind the output so that a string can be copied in 16-byte steps.
constexpr size_t kSlack = 32;

[[noreturn]] void Corrupt(const std::string& what) {
  throw FormatError(ErrorKind::Damaged, "damaged pack: corrupt compressed data (" + what + ")");
}

[[noreturn]] void TooLong() {
  throw FormatError(ErrorKind::Damaged,
                    "damaged pack: decoded data is longer than the stated size");
}

// The childless table codes, in the order in which each became childless,
// as a doubly linked list over flat arrays (0 marks the end).
struct RecycleQueue {
  uint16_t next[kCodeCount];
  uint16_t prev[kCodeCount];
  uint16_t head;
  uint16_t tail;

  void Init() {
    for (unsigned c = kFirstTableCode; c < kCodeCount; ++c) {
      prev[c] = static_cast<uint16_t>(c == kFirstTableCode ? 0 : c - 1);
      next[c] = static_cast<uint16_t>(c + 1 == kCodeCount ? 0 : c + 1);
    }
    head = kFirstTableCode;
    tail = kCodeCount - 1;
  }
  void PopHead() {
    uint16_t c = head;
    head = next[c];
    if (head)
      prev[head] = 0;
    else
      tail = 0;
  }
  void Append(uint16_t c) {
    prev[c] = tail;
    next[c] = 0;
    if (tail)
      next[tail] = c;
    else
      head = c;
    tail = c;
  }
  void Remove(uint16_t c) {
    uint16_t p = prev[c], n = next[c];
    if (p)
      next[p] = n;
    else
      head = n;
    if (n)
      prev[n] = p;
    else
      tail = p;
  }
};

// Copies n bytes from an earlier part of the output to dst. The source lies
// wholly before dst; reading and writing in 16-byte blocks may touch up to 15
// bytes past either end, which the slack behind the output absorbs and later
// codes overwrite.
inline void CopyString(uint8_t* dst, const uint8_t* src, size_t n) {
  uint8_t block[16];
  size_t done = 0;
  do {
    std::memcpy(block, src + done, 16);
    std::memcpy(dst + done, block, 16);
    done += 16;
  } while (done < n);
}

// The decoder's table. A table string is always a run of bytes already
// written to the output (the previous code's string and the first byte of
// the code after it), so an entry is kept as an offset and a length and a
// code is decoded with one copy instead of a walk along its prefixes. The
// prefixes and child counts are still kept: they decide which entry is
// recycled next.
//
// The fields are grouped by use, not by entry: the recycle queue's links
// and the child counts, read and written at every step for codes all over
// the table, take 24 KiB, and a code's string 8 bytes (against 16 bytes for
// everything together: 98 ms against 116 for 16 MiB of real data).
struct QueueLinks {
  uint16_t next;  // the recycle queue, as in RecycleQueue
  uint16_t prev;
  uint16_t children;
};

struct DecoderEntry {
  uint32_t offset;  // where the string stands in the output
  // 0 for an empty entry, and for one made with itself as its prefix (its
  // string, read as the table defines it, would never end; its prefix then
  // names the entry itself): a code that names either is corrupt.
  uint16_t length;
  uint16_t prefix;
};

struct DecoderTable {
  QueueLinks links[kCodeCount];
  DecoderEntry e[kCodeCount];
  uint8_t last[kCodeCount];  // the string's last byte: with prefix, it rebuilds the string
  uint64_t rebuilt = 0;      // strings rebuilt (DecodeStats)

  // The queue then runs from kFirstTableCode to kCodeCount - 1. Code 0's
  // links are never read (0 ends the queue), so they take harmless writes.
  void Init() {
    for (unsigned c = 0; c < kCodeCount; ++c) {
      const bool byte = c != 0 && c < kFirstTableCode;
      e[c] = {0, static_cast<uint16_t>(byte ? 1 : 0), 0};
      // Code 0 is the prefix of every entry not yet made; a count so high
      // that it never reaches 0 spares each step a test.
      links[c].children = c == 0 ? UINT16_MAX : byte ? 1 : 0;
      links[c].prev = static_cast<uint16_t>(c <= kFirstTableCode ? 0 : c - 1);
      links[c].next = static_cast<uint16_t>(c < kFirstTableCode || c + 1 == kCodeCount ? 0 : c + 1);
      last[c] = static_cast<uint8_t>(byte ? c - 1 : 0);
    }
  }

  // The recycle queue's ends live in the decoder's locals (0 when empty),
  // so that the byte stores into the output cannot be taken to change them.
  void Append(unsigned c, unsigned& head, unsigned& tail) {
    links[c].prev = static_cast<uint16_t>(tail);
    links[c].next = 0;
    if (tail)
      links[tail].next = static_cast<uint16_t>(c);
    else
      head = c;
    tail = c;
  }
  void Remove(unsigned c, unsigned& head, unsigned& tail) {
    const unsigned before = links[c].prev, after = links[c].next;
    if (before)
      links[before].next = static_cast<uint16_t>(after);
    else
      head = after;
    if (after)
      links[after].prev = static_cast<uint16_t>(before);
    else
      tail = before;
  }

  // Takes s, the head of the recycle queue, as the new entry after prev: s
  // leaves the queue and its old prefix loses a child; prev gains one (and
  // leaves the queue when it had none); s, childless, joins its end. Its
  // string is set once the code's string is written. True when prev is s
  // itself: legal, but the entry's string can never be read.
  [[gnu::always_inline]] bool Recycle(unsigned s, unsigned prev, unsigned& head, unsigned& tail) {
    head = links[s].next;
    if (head) [[likely]] {
      links[head].prev = 0;
    } else {
      tail = 0;
    }
    // Neither an entry never made (prefix 0, whose count never reaches 0)
    // nor one made as its own prefix (a count of 0, set again below) needs
    // a test.
    const unsigned q = e[s].prefix;
    if (--links[q].children == 0 && q >= kFirstTableCode) Append(q, head, tail);
    e[s].prefix = static_cast<uint16_t>(prev);
    const bool selfPrefix = s == prev;
    if (!selfPrefix && links[prev].children == 0) {
      // A table code (a byte code's count never falls below 1).
      Remove(prev, head, tail);
    }
    ++links[prev].children;
    links[s].children = 0;
    Append(s, head, tail);
    return selfPrefix;
  }
};

// Output positions are kept in 32 bits: a pack states sizes in 32 bits.
constexpr size_t kMaxLimit = UINT32_MAX - kMaxString - kSlack;

}  // namespace

static_assert(kLzwDecodeRoom == kMaxString + kSlack);
// The previous string must stay in a new window, and a window must hold more
// than what it starts with and one string.
static_assert(kLzwWindowKeep >= kMaxString && kLzwWindowMin >= 2 * kLzwWindowKeep + kLzwDecodeRoom);

namespace {

// Where the decoder writes: o holds the output positions [base, base + size).
struct OutputBuffer {
  uint8_t* o;
  size_t size;
  uint32_t base;
};

// A table string whose place in the output has left the window: it is
// rebuilt backwards from the entry's last byte and its prefixes, until a
// prefix whose string is still in the window gives the rest in one copy.
// Out of line, and counted in the table: the common path stays as lean as
// it was (a count kept beside the others cost every step 8 %).
[[gnu::noinline]] void RebuildString(DecoderTable& t, unsigned code, uint8_t* dst, uint32_t len,
                                     const OutputBuffer& out) {
  ++t.rebuilt;
  uint32_t i = len;
  unsigned x = code;
  while (i > 0) {
    if (x < kFirstTableCode) {
      if (i != 1 || x == 0) Corrupt("a string does not match its prefixes");
      dst[0] = static_cast<uint8_t>(x - 1);
      return;
    }
    // Each prefix is one byte shorter, so the walk ends within len steps.
    if (t.e[x].length != i) Corrupt("a string does not match its prefixes");
    if (t.e[x].offset >= out.base) {
      std::memmove(dst, out.o + (t.e[x].offset - out.base), i);
      return;
    }
    dst[--i] = t.last[x];
    x = t.e[x].prefix;
  }
}

// The whole input as one piece.
struct WholeInput {
  std::span<const uint8_t> in;
  bool given = false;
  bool Next(const uint8_t*& p, size_t& n) {
    if (given) return false;
    given = true;
    p = in.data();
    n = in.size();
    return true;
  }
};

// Codes are 12 bits, two in every three bytes: the first and the second of
// the pair that starts at p.
inline unsigned FirstOfPair(const uint8_t* p) {
  return (static_cast<unsigned>(p[0]) << 4) | (p[1] >> 4);
}
inline unsigned SecondOfPair(const uint8_t* p) {
  return ((static_cast<unsigned>(p[1]) & 15) << 8) | p[2];
}

// Reads the first code of the input, which makes no table entry; 0 when
// the data ends before one, or with it. A last code alone takes two bytes.
// When it came in a pair, paired is set and second is the pair's other code.
template <class Input>
unsigned ReadFirstCode(Input& input, const uint8_t*& p, const uint8_t*& end, unsigned& second,
                       bool& paired) {
  for (;;) {
    if (end - p >= 3) {
      second = SecondOfPair(p);
      paired = true;
      const unsigned code = FirstOfPair(p);
      p += 3;
      return code;
    }
    if (end - p == 2) {
      const unsigned code = FirstOfPair(p);
      p = end;
      return code;
    }
    size_t n = 0;
    if (p != end || !input.Next(p, n)) return 0;
    end = p + n;
  }
}

// The decoder. input.Next(p, n) gives the next piece of the compressed data
// (every piece but the last a whole number of code pairs, 3 bytes each) and
// is false at its end; more(pos, out) is called when a string might not fit
// behind position pos and must leave out with room for one more string
// behind pos and the position before it (where the previous string starts,
// at most kMaxString back) still in it. Returns the decoded length.
template <class Input, class More>
size_t Decode(Input& input, OutputBuffer& out, size_t limit, More more, DecodeStats* stats,
              const DecodeProgress* progress = nullptr) {
  size_t mark = progress && *progress ? kDecodeProgressStep : SIZE_MAX;
  // Not zeroed first: Init sets every field.
  // On the stack (60 KiB), not zeroed first: Init sets every field. Its
  // fields are then addressed from the stack pointer, which leaves one more
  // register to the loop (98 ms against 113 for 16 MiB of real data).
  DecoderTable t;
  t.Init();
  uint64_t codes = 0;
  uint64_t selfPrefixSteps = 0;

  // The state lives in locals, so that the byte stores into the output
  // cannot be taken to change it.
  const uint8_t* p = nullptr;  // the input [p, end)
  const uint8_t* end = nullptr;
  unsigned head = kFirstTableCode;  // the recycle queue's ends, 0 when empty
  unsigned tail = kCodeCount - 1;
  unsigned prev = 0;     // P, the code before
  uint32_t prevPos = 0;  // where P's string was written
  uint32_t prevLen = 0;
  uint32_t pos = 0;  // where the next string goes
  // w[x - base] is position x: the window [base, base + size).
  uint8_t* w = out.o;
  uint32_t base = out.base;
  size_t size = out.size;
  // at(x) is the output at position x, from one register instead of two.
  uintptr_t wb = reinterpret_cast<uintptr_t>(w) - base;
  auto at = [&](uint32_t x) { return reinterpret_cast<uint8_t*>(wb + x); };
  // While the string written at pos ends at or before fastEnd, it is within
  // the limit, it fits in the window with the copy's slack, and no progress
  // is due: one test instead of three.
  size_t fastEnd = 0;
  auto setFastEnd = [&] { fastEnd = std::min({limit, size_t{base} + size - kSlack, mark}); };
  setFastEnd();
  auto nextPiece = [&] {
    size_t n = 0;
    if (!input.Next(p, n)) return false;
    end = p + n;
    return true;
  };

  // One code after the first, not the end code: the table's update, then
  // the code's string.
  auto step = [&](unsigned code) __attribute__((always_inline)) {
    ++codes;
    const unsigned s = head;
    if (s == 0) [[unlikely]] Corrupt("the table has no entry to recycle");
    const uint32_t newLen = prevLen + 1;
    uint32_t len = newLen;
    if (code != s) [[likely]] {
      len = t.e[code].length;
      if (len == 0) [[unlikely]] {
        Corrupt(t.e[code].prefix == code ? "a code refers to an entry that is its own prefix"
                                         : "a code refers to an empty table entry");
      }
    } else if (s == prev) {
      Corrupt("a code refers to an entry that is its own prefix");
    }

    // Recycle s as P's string plus one byte.
    if (t.Recycle(s, prev, head, tail)) [[unlikely]]
      ++selfPrefixSteps;

    // Write the string of the code.
    if (size_t{pos} + len > fastEnd) [[unlikely]] {
      if (len > limit - pos) TooLong();
      // Never true (a string is at most one byte longer than its pinned
      // prefix), but the buffer's room rests on it.
      if (len > kMaxString) Corrupt("a string is longer than the table allows");
      if (pos - base + kMaxString + kSlack > size) {
        more(pos, out);
        w = out.o;
        base = out.base;
        size = out.size;
        wb = reinterpret_cast<uintptr_t>(w) - base;
      }
      if (pos >= mark && progress) {
        (*progress)(pos);
        mark = pos + kDecodeProgressStep;
      }
      setFastEnd();
    }
    uint8_t* const dst = at(pos);
    if (code == s) [[unlikely]] {
      // P's string, then P's first byte; the copy's source ends where it starts.
      CopyString(dst, at(prevPos), prevLen);
      dst[prevLen] = *at(prevPos);
    } else if (code < kFirstTableCode) {
      dst[0] = static_cast<uint8_t>(code - 1);
    } else {
      const uint32_t from = t.e[code].offset;
      if (from >= base) [[likely]] {
        CopyString(dst, at(from), len);
      } else {
        RebuildString(t, code, dst, len, out);
      }
      // The string now stands here too, likely still in the cache when the
      // code comes again.
      t.e[code].offset = pos;
    }
    t.e[s].length = static_cast<uint16_t>(s == prev ? 0 : newLen);
    t.e[s].offset = prevPos;
    t.last[s] = dst[0];  // X, the first byte of this code's string

    prev = code;
    prevPos = pos;
    prevLen = len;
    pos += len;
  };

  unsigned second = 0;
  bool paired = false;  // the first code came with a second
  if (const unsigned first = ReadFirstCode(input, p, end, second, paired)) {
    ++codes;
    if (first >= kFirstTableCode) Corrupt("the first code is not a byte code");
    if (limit < 1) TooLong();
    w[0] = static_cast<uint8_t>(first - 1);
    prev = first;
    prevLen = 1;
    pos = 1;
  }
  if (prev != 0 && !(paired && second == 0)) {
    if (paired) step(second);
    for (;;) {
      if (end - p >= 3) [[likely]] {
        const unsigned a = FirstOfPair(p);
        const unsigned b = SecondOfPair(p);
        p += 3;
        if (a == 0) [[unlikely]] break;
        step(a);
        if (b == 0) [[unlikely]] break;
        step(b);
      } else if (end - p == 2) {
        const unsigned a = FirstOfPair(p);
        p = end;
        if (a == 0) break;
        step(a);
      } else if (p == end && nextPiece()) {
      } else {
        break;
      }
    }
  }
  if (pos >= mark && progress) (*progress)(pos);
  if (stats) *stats = {codes, selfPrefixSteps, t.rebuilt};
  return pos;
}

}  // namespace

void LzwDecode(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t limit,
               DecodeStats* stats) {
  limit = std::min(limit, kMaxLimit);
  // A guess at the decoded size that a hostile size field cannot inflate:
  // the limit when it is plausible for this input, else a few times the input.
  const size_t plausible = in.size() < (SIZE_MAX / 64) ? in.size() * 64 : SIZE_MAX;
  const size_t expected = limit <= plausible ? limit : std::min(limit, in.size() * 4 + 4096);
  // Room for one more string than expected, so that output of the expected
  // size never makes the buffer grow.
  out.clear();
  out.resize(expected + kMaxString + kSlack);
  auto grow = [&out](uint32_t pos, OutputBuffer& buffer) {
    out.resize(std::max<size_t>(size_t{pos} + kMaxString + kSlack, out.size() * 2));
    buffer = {out.data(), out.size(), 0};
  };
  WholeInput whole{in};
  OutputBuffer buffer{out.data(), out.size(), 0};
  out.resize(Decode(whole, buffer, limit, grow, stats));
}

size_t LzwDecodeInto(std::span<const uint8_t> in, std::span<uint8_t> buffer, DecodeStats* stats,
                     const DecodeProgress& progress) {
  if (buffer.size() < kLzwDecodeRoom) {
    throw std::invalid_argument("LzwDecodeInto: the buffer has no room behind the data");
  }
  const size_t limit = std::min(buffer.size() - kLzwDecodeRoom, kMaxLimit);
  // The limit leaves a whole string and the slack free behind any position
  // the decoder writes at, so the buffer never has to grow.
  auto cannotGrow = [](uint32_t, OutputBuffer&) {
    throw std::logic_error("LzwDecodeInto: the fixed buffer was to grow");
  };
  WholeInput whole{in};
  OutputBuffer fixed{buffer.data(), buffer.size(), 0};
  return Decode(whole, fixed, limit, cannotGrow, stats, &progress);
}

size_t LzwDecodeWindowed(LzwInput& input, std::span<uint8_t> first, LzwWindow& window, size_t limit,
                         DecodeStats* stats) {
  if (first.size() < kLzwWindowMin) {
    throw std::invalid_argument("LzwDecodeWindowed: the buffer is smaller than a window");
  }
  limit = std::min(limit, kMaxLimit);
  struct Pieces {
    LzwInput& input;
    bool Next(const uint8_t*& p, size_t& n) {
      const std::span<const uint8_t> piece = input.Next();
      if (piece.empty()) return false;
      p = piece.data();
      n = piece.size();
      return true;
    }
  } pieces{input};
  uint32_t handed = 0;  // the positions before it were handed to the window
  auto slide = [&](uint32_t pos, OutputBuffer& out) {
    const std::span<uint8_t> next =
        window.Full(std::span<const uint8_t>(out.o + (handed - out.base), pos - handed));
    if (next.size() < kLzwWindowMin) {
      throw std::invalid_argument("LzwDecodeWindowed: the next buffer is smaller than a window");
    }
    handed = pos;
    // The latest output stays, so that recent strings are copied, not rebuilt.
    const uint32_t keep = std::min<uint32_t>(kLzwWindowKeep, pos - out.base);
    std::memmove(next.data(), out.o + (pos - keep - out.base), keep);
    out = {next.data(), next.size(), pos - keep};
  };
  OutputBuffer out{first.data(), first.size(), 0};
  const size_t decoded = Decode(pieces, out, limit, slide, stats);
  window.Done(std::span<const uint8_t>(out.o + (handed - out.base), decoded - handed));
  return decoded;
}

struct LzwEncoderTable {
  uint16_t prefix[kCodeCount];
  uint8_t last[kCodeCount];
  uint16_t children[kCodeCount];
  RecycleQueue queue;
  // (prefix code, next byte) -> code; 0 when the table has no such string.
  // Every key that is set names the entry whose prefix and last byte it is
  // (a recycled entry's old key is cleared when it still names it), so the
  // map is emptied by clearing the keys of the entries, not all 2 MiB.
  uint16_t child[kCodeCount * 256];

  // The table starts zeroed (value-initialised); Init after a use empties it.
  void Init() {
    for (unsigned c = kFirstTableCode; c < kCodeCount; ++c) {
      if (prefix[c] != 0) child[(unsigned{prefix[c]} << 8) | last[c]] = 0;
    }
    for (unsigned c = 0; c < kCodeCount; ++c) {
      prefix[c] = 0;
      last[c] = 0;
      children[c] = c != 0 && c < kFirstTableCode ? 1 : 0;
    }
    queue.Init();
  }
};

namespace {

// One table per thread, kept between calls: packing many small files must
// not allocate and zero 2 MiB for each. Taken by one encoder at a time.
struct KeptTable {
  std::unique_ptr<LzwEncoderTable> table = std::make_unique<LzwEncoderTable>();
  bool taken = false;
};
KeptTable& ThreadTable() {
  thread_local KeptTable kept;
  return kept;
}

// Room in the buffer for the codes of one step (at most two: a backed-off
// match's prefix is written in the step before the next match's).
constexpr size_t kCodeRoom = 3;

}  // namespace

LzwEncoder::LzwEncoder(LzwOutput& output) : output_(output) {
  KeptTable& kept = ThreadTable();
  sharedTable_ = !kept.taken;
  if (sharedTable_) {
    kept.taken = true;
    table_ = kept.table.get();
  } else {
    table_ = new LzwEncoderTable();
  }
  buffer_.reset(new uint8_t[kLzwEncodeBuffer]);
}

LzwEncoder::~LzwEncoder() {
  if (sharedTable_) {
    ThreadTable().taken = false;
  } else {
    delete table_;
  }
}

void LzwEncoder::Drain() {
  output_.Write(std::span<const uint8_t>(buffer_.get(), used_));
  used_ = 0;
}

inline void LzwEncoder::Put(unsigned code) {
  if (!pending_) {
    held_ = code;
    pending_ = true;
    return;
  }
  if (used_ + kCodeRoom > kLzwEncodeBuffer) [[unlikely]] Drain();
  uint8_t* o = buffer_.get() + used_;
  o[0] = static_cast<uint8_t>(held_ >> 4);
  o[1] = static_cast<uint8_t>(((held_ & 15) << 4) | (code >> 8));
  o[2] = static_cast<uint8_t>(code & 255);
  used_ += 3;
  pending_ = false;
}

// The same update as the decoder's after code, with x, the first byte of
// the next code's string.
inline void LzwEncoder::Update(unsigned code, unsigned x) {
  LzwEncoderTable& t = *table_;
  const unsigned s = t.queue.head;
  t.queue.PopHead();
  const unsigned q = t.prefix[s];
  if (q != 0) {
    uint16_t& key = t.child[(q << 8) | t.last[s]];
    if (key == s) key = 0;
    if (--t.children[q] == 0 && q >= kFirstTableCode) t.queue.Append(static_cast<uint16_t>(q));
  }
  t.prefix[s] = static_cast<uint16_t>(code);
  t.last[s] = static_cast<uint8_t>(x);
  t.child[(code << 8) | x] = static_cast<uint16_t>(s);
  if (code >= kFirstTableCode && t.children[code] == 0) t.queue.Remove(static_cast<uint16_t>(code));
  ++t.children[code];
  t.children[s] = 0;
  t.queue.Append(static_cast<uint16_t>(s));
}

void LzwEncoder::Add(std::span<const uint8_t> piece) {
  const uint8_t* p = piece.data();
  const uint8_t* const end = p + piece.size();
  if (p == end) return;
  Start();
  LzwEncoderTable& t = *table_;
  unsigned code = code_;
  if (code == 0) code = *p++ + 1u;
  while (p < end) {
    // The longest match: the input's next byte extends it while the table
    // has the longer string.
    const unsigned b = *p;
    const unsigned next = t.child[(code << 8) | b];
    if (next != 0) {
      code = next;
      ++p;
      continue;
    }
    // The match ends before b.
    ++stats_.codes;
    if (code == t.queue.head) {
      // The update after this code would recycle the code itself: its
      // prefix is written instead, and its last byte begins the next match.
      const unsigned x = t.last[code];
      code = t.prefix[code];
      ++stats_.backoffs;
      Put(code);
      Update(code, x);
      code = x + 1;
      continue;  // b again, after x
    }
    Put(code);
    Update(code, b);
    code = b + 1;
    ++p;
  }
  code_ = code;
}

void LzwEncoder::Start() {
  if (started_) return;
  table_->Init();
  started_ = true;
}

void LzwEncoder::Finish(EncodeStats* stats) {
  Start();
  if (code_ != 0) {
    Put(code_);
    ++stats_.codes;
    code_ = 0;
  }
  Put(0);
  if (pending_) {
    if (used_ + kCodeRoom > kLzwEncodeBuffer) Drain();
    buffer_[used_++] = static_cast<uint8_t>(held_ >> 4);
    buffer_[used_++] = static_cast<uint8_t>((held_ & 15) << 4);
    pending_ = false;
  }
  Drain();
  if (stats) *stats = stats_;
  stats_ = {};
  started_ = false;
}

std::vector<uint8_t> LzwEncode(std::span<const uint8_t> data, EncodeStats* stats) {
  std::vector<uint8_t> out;
  out.reserve(data.size() / 2 + 16);
  LzwEncodeAppend(data, out, stats);
  return out;
}

void LzwEncodeAppend(std::span<const uint8_t> data, std::vector<uint8_t>& out, EncodeStats* stats) {
  struct Append : LzwOutput {
    std::vector<uint8_t>& out;
    explicit Append(std::vector<uint8_t>& o) : out(o) {}
    void Write(std::span<const uint8_t> piece) override {
      out.insert(out.end(), piece.begin(), piece.end());
    }
  } append(out);
  LzwEncoder encoder(append);
  encoder.Add(data);
  encoder.Finish(stats);
}

}  // namespace pack
