// Fuzz target: the LZW decoder on arbitrary bytes, and for one input in
// eight (first byte a multiple of 8) an encode/decode round trip of the same
// bytes, whose output must equal the input, and the same bytes encoded in
// pieces (their sizes taken from the input), whose codes must be the same. The encoder sets up a 2 MiB
// table per call, which would otherwise dominate the run time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pack/lzw.h"
#include "pack/pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  std::vector<uint8_t> out;
  try {
    pack::LzwDecode(in, out, 1u << 20);
  } catch (const pack::FormatError&) {
  }

  if (size == 0 || (data[0] & 7) != 0) return 0;
  std::vector<uint8_t> packed = pack::LzwEncode(in);
  std::vector<uint8_t> back;
  pack::LzwDecode(packed, back, size);
  if (back.size() != size || !std::equal(back.begin(), back.end(), data)) __builtin_trap();

  struct Collected : pack::LzwOutput {
    std::vector<uint8_t> bytes;
    void Write(std::span<const uint8_t> piece) override {
      bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
  } streamed;
  pack::LzwEncoder encoder(streamed);
  for (size_t at = 0, i = 0; at < size; ++i) {
    const size_t n = std::min<size_t>(data[i % size] % 23, size - at);
    encoder.Add(in.subspan(at, n));
    at += n;
    if (n == 0 && i > size) encoder.Add(in.subspan(at++, 1));  // never stuck on zero sizes
  }
  encoder.Finish();
  if (streamed.bytes != packed) __builtin_trap();
  return 0;
}
