// The benchmark's data: deterministic, mixed like an installer's payload
// (text, binary records, noise, runs), in 64 KiB stretches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack::bench {

inline std::vector<uint8_t> MixedData(size_t size) {
  static const char* const kWords[] = {
      "the", "of", "and", "to", "in", "is", "file", "directory", "install", "program", "help",
      "return", "code", "value", "window", "dialog", "message", "profile", "system", "path",
      "config", "drive", "object", "folder", "error", "status", "list", "entry", "command",
      "unpack", "resource", "string", "buffer", "length", "number", "option", "default",
      "selected", "available", "maintenance", "documentation", "sample", "project", "source",
      "structure", "function", "parameter", "Presentation", "Manager", "Workplace", "Shell"};
  constexpr size_t kWordCount = sizeof kWords / sizeof *kWords;
  uint64_t x = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  std::vector<uint8_t> out;
  out.reserve(size);
  auto put = [&](uint8_t b) {
    if (out.size() < size) out.push_back(b);
  };
  uint32_t counter = 1000;
  for (size_t stretch = 0; out.size() < size; ++stretch) {
    const size_t end = std::min(size, out.size() + 65536);
    const unsigned kind = static_cast<unsigned>(stretch % 20);
    if (kind < 8) {
      // Text: words of a skewed distribution, lines with CR LF.
      size_t column = 0;
      while (out.size() < end) {
        const uint64_t r = next();
        const size_t w = (r % kWordCount) * ((r >> 20) % kWordCount) / kWordCount;
        for (const char* p = kWords[w]; *p; ++p) put(static_cast<uint8_t>(*p));
        column += 8;
        if (column > 70) {
          put('\r');
          put('\n');
          column = 0;
        } else {
          put(' ');
        }
      }
    } else if (kind < 15) {
      // Binary records: counters, flags, small numbers, zero padding.
      while (out.size() < end) {
        const uint64_t r = next();
        ++counter;
        for (int i = 0; i < 4; ++i) put(static_cast<uint8_t>(counter >> (8 * i)));
        put(static_cast<uint8_t>(r & 7));
        put(static_cast<uint8_t>((r >> 3) & 1 ? 0xFF : 0x00));
        for (int i = 0; i < 2; ++i) put(static_cast<uint8_t>((r >> (8 + 8 * i)) & 0x3F));
        for (int i = 0; i < 8; ++i) put(0);
      }
    } else if (kind < 17) {
      // Noise: compressed or encrypted parts of a payload.
      while (out.size() < end) put(static_cast<uint8_t>(next() >> 32));
    } else {
      // Runs: bitmaps, fill, tables of one value.
      while (out.size() < end) {
        const uint64_t r = next();
        const uint8_t b = static_cast<uint8_t>(r);
        for (size_t i = (r >> 8) % 2000; i > 0; --i) put(b);
      }
    }
  }
  return out;
}

}  // namespace pack::bench
