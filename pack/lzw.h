// The PACK codec: 12-bit LZW whose table never resets; when it is full the
// oldest childless entry is recycled. Codes are 12 bits, most significant
// bit first; code 0 ends the data, 1-256 are the bytes 0-255, 257-4095 are
// table strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace pack {

struct DecodeStats {
  uint64_t codes = 0;  // codes read, the end code not counted
  // Steps in which the recycled entry was the previous code itself (legal,
  // but never written by our encoder).
  uint64_t selfPrefixSteps = 0;
  // Strings rebuilt from the table because their bytes had left the window
  // (LzwDecodeWindowed only).
  uint64_t rebuilt = 0;
};

struct EncodeStats {
  uint64_t codes = 0;  // codes written, the end code not counted
  // Times the longest match was the head of the recycle queue and its
  // prefix was written instead, so that a decoder never meets the
  // self-prefix case in our output.
  uint64_t backoffs = 0;
};

// Decodes one compressed region into out (replacing its content). Stops at
// code 0 or when fewer bytes remain than the next code needs; bytes after
// the end code are ignored. More than limit decoded bytes is an error (the
// limit is capped a little below 4 GiB: a pack states sizes in 32 bits).
// Corrupt data throws FormatError (pack/pack.h) with a message in plain
// words; no input makes it loop, overrun a buffer or crash.
void LzwDecode(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t limit,
               DecodeStats* stats = nullptr);

// The room a fixed output buffer needs behind the decoded data.
constexpr size_t kLzwDecodeRoom = 4097 + 32;

// Told, about every kDecodeProgressStep bytes, how many bytes are decoded:
// those before that position are final and never written again.
using DecodeProgress = std::function<void(size_t decoded)>;
constexpr size_t kDecodeProgressStep = size_t{1} << 20;

// Decodes one compressed region into a fixed buffer, as LzwDecode with a
// limit of buffer.size() - kLzwDecodeRoom; returns the decoded length. The
// whole buffer may be written to. A buffer smaller than kLzwDecodeRoom throws
// std::invalid_argument.
size_t LzwDecodeInto(std::span<const uint8_t> in, std::span<uint8_t> buffer,
                     DecodeStats* stats = nullptr, const DecodeProgress& progress = {});

// Decoding in constant memory: the compressed data comes in pieces and the
// decoded data goes out through buffers of a fixed size. A table string
// whose bytes have left the buffer is rebuilt from the table (each entry
// keeps its prefix and last byte), so no input makes the memory grow.
class LzwInput {
 public:
  virtual ~LzwInput() = default;
  // The next piece of the compressed data, empty at its end. Every piece
  // but the last holds whole pairs of codes (a multiple of 3 bytes); a piece
  // stays valid until the next call.
  virtual std::span<const uint8_t> Next() = 0;
};

class LzwWindow {
 public:
  virtual ~LzwWindow() = default;
  // The buffer is full: final holds the decoded bytes not handed over
  // before, all of them final. Returns the buffer to go on in, of at least
  // kLzwWindowMin bytes; it may be the same buffer (final is then read
  // before the buffer is written to again).
  virtual std::span<uint8_t> Full(std::span<const uint8_t> final) = 0;
  // The end of the data: the rest of the decoded bytes. Not called when
  // decoding fails.
  virtual void Done(std::span<const uint8_t> rest) = 0;
};

// The smallest buffer for LzwDecodeWindowed, and how much of the latest
// output each new buffer starts with.
constexpr size_t kLzwWindowKeep = size_t{64} << 10;
constexpr size_t kLzwWindowMin = size_t{256} << 10;

// Decodes the pieces of one compressed region through the window, starting
// in first; returns the decoded length. Errors as for LzwDecode; a buffer
// smaller than kLzwWindowMin throws std::invalid_argument.
size_t LzwDecodeWindowed(LzwInput& input, std::span<uint8_t> first, LzwWindow& window, size_t limit,
                         DecodeStats* stats = nullptr);

// Encodes data, the end code and padding included.
std::vector<uint8_t> LzwEncode(std::span<const uint8_t> data, EncodeStats* stats = nullptr);
// The same, appended to out.
void LzwEncodeAppend(std::span<const uint8_t> data, std::vector<uint8_t>& out,
                     EncodeStats* stats = nullptr);

// Where an LzwEncoder's codes go, a piece at a time; a piece is valid only
// during the call.
class LzwOutput {
 public:
  virtual ~LzwOutput() = default;
  virtual void Write(std::span<const uint8_t> piece) = 0;
};

struct LzwEncoderTable;

// Encoding in constant memory: the data comes in pieces of any size (empty
// ones too), and the codes go out through a buffer of kLzwEncodeBuffer
// bytes. The codes are exactly those LzwEncode gives for all the pieces
// together: a match that reaches the end of a piece goes on in the next.
// Not copyable; at most one encoder at a time per thread shares the table
// kept between calls, any other has its own.
class LzwEncoder {
 public:
  explicit LzwEncoder(LzwOutput& output);
  ~LzwEncoder();
  LzwEncoder(const LzwEncoder&) = delete;
  LzwEncoder& operator=(const LzwEncoder&) = delete;

  void Add(std::span<const uint8_t> piece);
  // The last code, the end code and padding; hands the rest of the buffer
  // to the output. The encoder then starts afresh: what is added next is
  // encoded as new data.
  void Finish(EncodeStats* stats = nullptr);

 private:
  void Start();  // empties the table before the first code
  void Put(unsigned code);
  void Update(unsigned code, unsigned x);
  void Drain();

  LzwOutput& output_;
  LzwEncoderTable* table_;
  bool sharedTable_;
  bool started_ = false;
  unsigned code_ = 0;  // the match so far, 0 before the first byte
  unsigned held_ = 0;  // a code waiting for the second of its pair
  bool pending_ = false;
  std::unique_ptr<uint8_t[]> buffer_;  // kLzwEncodeBuffer bytes
  size_t used_ = 0;
  EncodeStats stats_;
};

// The encoder's output buffer.
constexpr size_t kLzwEncodeBuffer = size_t{64} << 10;

}  // namespace pack
