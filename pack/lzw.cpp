#include "pack/lzw.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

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
  throw FormatError(ErrorKind::Damaged, "damaged pack: decoded data is longer than the stated size");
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
    if (head) prev[head] = 0; else tail = 0;
  }
  void Append(uint16_t c) {
    prev[c] = tail;
    next[c] = 0;
    if (tail) next[tail] = c; else head = c;
    tail = c;
  }
  void Remove(uint16_t c) {
    uint16_t p = prev[c], n = next[c];
    if (p) next[p] = n; else head = n;
    if (n) prev[n] = p; else tail = p;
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
struct DecoderTable {
  uint16_t prefix[kCodeCount];
  uint16_t children[kCodeCount];
  uint32_t length[kCodeCount];
  size_t offset[kCodeCount];
  // The entry was made with itself as its prefix: its string, read as the
  // table defines it, would never end, so a code that names it is corrupt.
  bool looped[kCodeCount];
  RecycleQueue queue;

  void Init() {
    for (unsigned c = 0; c < kCodeCount; ++c) {
      prefix[c] = 0;
      children[c] = c != 0 && c < kFirstTableCode ? 1 : 0;
      length[c] = c != 0 && c < kFirstTableCode ? 1 : 0;
      offset[c] = 0;
      looped[c] = false;
    }
    queue.Init();
  }
};

class OutputBuffer {
 public:
  OutputBuffer(std::vector<uint8_t>& out, size_t expected) : out_(out) {
    out_.clear();
    out_.resize(expected + kSlack);
  }
  uint8_t* Ensure(size_t end) {
    if (end + kSlack > out_.size()) {
      size_t grown = std::max(end + kSlack, out_.size() * 2);
      out_.resize(grown);
    }
    return out_.data();
  }
  void Finish(size_t size) { out_.resize(size); }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace

void LzwDecode(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t limit,
               DecodeStats* stats) {
  // A guess at the decoded size that a hostile size field cannot inflate:
  // the limit when it is plausible for this input, else a few times the input.
  size_t plausible = in.size() < (SIZE_MAX / 64) ? in.size() * 64 : SIZE_MAX;
  size_t expected = limit <= plausible ? limit : std::min(limit, in.size() * 4 + 4096);
  OutputBuffer buffer(out, expected);

  auto table = std::make_unique<DecoderTable>();
  table->Init();
  DecoderTable& t = *table;
  DecodeStats local;

  const uint8_t* p = in.data();
  const size_t n = in.size();
  size_t at = 0;         // next byte of input
  bool halfRead = false;  // the next code is the second of a pair
  auto nextCode = [&](unsigned& code) -> bool {
    if (!halfRead) {
      if (n - at < 2) return false;
      code = (static_cast<unsigned>(p[at]) << 4) | (p[at + 1] >> 4);
      halfRead = true;
    } else {
      if (n - at < 3) return false;
      code = ((static_cast<unsigned>(p[at + 1]) & 15) << 8) | p[at + 2];
      at += 3;
      halfRead = false;
    }
    return true;
  };

  unsigned code;
  if (!nextCode(code) || code == 0) {
    buffer.Finish(0);
    if (stats) *stats = local;
    return;
  }
  if (code >= kFirstTableCode) Corrupt("the first code is not a byte code");
  if (limit < 1) TooLong();
  uint8_t* o = buffer.Ensure(1);
  o[0] = static_cast<uint8_t>(code - 1);
  local.codes = 1;

  unsigned prev = code;   // P
  size_t prevPos = 0;     // where P's string was written
  uint32_t prevLen = 1;
  size_t pos = 1;

  while (nextCode(code) && code != 0) {
    ++local.codes;
    const unsigned s = t.queue.head;
    if (s == 0) Corrupt("the table has no entry to recycle");
    if (code != s) {
      if (t.length[code] == 0) Corrupt("a code refers to an empty table entry");
      if (t.looped[code]) Corrupt("a code refers to an entry that is its own prefix");
    } else if (s == prev) {
      Corrupt("a code refers to an entry that is its own prefix");
    }

    // Recycle s as P's string plus one byte.
    t.queue.PopHead();
    const unsigned q = t.prefix[s];
    if (q != 0 && q != s) {
      if (--t.children[q] == 0 && q >= kFirstTableCode) t.queue.Append(static_cast<uint16_t>(q));
    }
    t.prefix[s] = static_cast<uint16_t>(prev);
    t.looped[s] = s == prev;
    if (s == prev) ++local.selfPrefixSteps;
    if (prev >= kFirstTableCode && prev != s && t.children[prev] == 0) {
      t.queue.Remove(static_cast<uint16_t>(prev));
    }
    ++t.children[prev];
    t.children[s] = 0;
    t.queue.Append(static_cast<uint16_t>(s));
    const uint32_t newLen = prevLen + 1;

    // Write the string of the code.
    uint32_t len;
    if (code == s) {
      len = newLen;
      if (len > limit - pos) TooLong();
      o = buffer.Ensure(pos + kMaxString);
      // P's string, then P's first byte; the copy's source ends where it starts.
      CopyString(o + pos, o + prevPos, prevLen);
      o[pos + prevLen] = o[prevPos];
    } else {
      len = t.length[code];
      if (len > limit - pos) TooLong();
      o = buffer.Ensure(pos + kMaxString);
      if (code < kFirstTableCode) {
        o[pos] = static_cast<uint8_t>(code - 1);
      } else {
        CopyString(o + pos, o + t.offset[code], len);
      }
    }
    t.length[s] = newLen;
    t.offset[s] = prevPos;

    prev = code;
    prevPos = pos;
    prevLen = len;
    pos += len;
  }
  buffer.Finish(pos);
  if (stats) *stats = local;
}

namespace {

class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(unsigned code) {
    if (!pending_) {
      held_ = code;
      pending_ = true;
    } else {
      out_.push_back(static_cast<uint8_t>(held_ >> 4));
      out_.push_back(static_cast<uint8_t>(((held_ & 15) << 4) | (code >> 8)));
      out_.push_back(static_cast<uint8_t>(code & 255));
      pending_ = false;
    }
  }
  void Flush() {
    if (pending_) {
      out_.push_back(static_cast<uint8_t>(held_ >> 4));
      out_.push_back(static_cast<uint8_t>((held_ & 15) << 4));
      pending_ = false;
    }
  }

 private:
  std::vector<uint8_t>& out_;
  unsigned held_ = 0;
  bool pending_ = false;
};

struct EncoderTable {
  uint16_t prefix[kCodeCount];
  uint8_t last[kCodeCount];
  uint16_t children[kCodeCount];
  RecycleQueue queue;
  // (prefix code, next byte) -> code; 0 when the table has no such string.
  uint16_t child[kCodeCount * 256];

  void Init() {
    for (unsigned c = 0; c < kCodeCount; ++c) {
      prefix[c] = 0;
      last[c] = 0;
      children[c] = c != 0 && c < kFirstTableCode ? 1 : 0;
    }
    std::memset(child, 0, sizeof child);
    queue.Init();
  }
};

}  // namespace

std::vector<uint8_t> LzwEncode(std::span<const uint8_t> data, EncodeStats* stats) {
  std::vector<uint8_t> out;
  out.reserve(data.size() / 2 + 16);
  CodeWriter writer(out);
  EncodeStats local;

  auto table = std::make_unique<EncoderTable>();
  table->Init();
  EncoderTable& t = *table;

  const uint8_t* in = data.data();
  const size_t n = data.size();
  size_t pos = 0;
  while (pos < n) {
    unsigned code = in[pos] + 1u;
    size_t len = 1;
    while (pos + len < n) {
      unsigned next = t.child[(code << 8) | in[pos + len]];
      if (next == 0) break;
      code = next;
      ++len;
    }
    if (pos + len < n && code == t.queue.head) {
      // The update after this code would recycle the code itself.
      code = t.prefix[code];
      --len;
      ++local.backoffs;
    }
    writer.Put(code);
    ++local.codes;
    pos += len;
    if (pos >= n) break;

    // The same update as the decoder's, with the next input byte as X.
    const unsigned x = in[pos];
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
  writer.Put(0);
  writer.Flush();
  if (stats) *stats = local;
  return out;
}

}  // namespace pack
