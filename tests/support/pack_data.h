// Test data for the PACK codec and container: the committed fixture packs
// and generated inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace test_support {

// A file of pack/tests/data (PACK_TEST_DATA comes with the test_support
// library).
inline std::vector<uint8_t> Fixture(const std::string& name) {
  return ReadBytes(std::string(PACK_TEST_DATA) + "/" + name);
}

// Deterministic pseudo-random bytes.
inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  uint32_t x = seed ? seed : 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

// Text, binary-like structure and runs, mixed: many table recycles.
inline std::vector<uint8_t> MixedData(size_t n, uint32_t seed) {
  static const char* const kWords[] = {
      "the ",     "install ", "directory ", "pack ",    "member ",      "VORBEX ",       "config ",
      "path\r\n", "OS/2 ",    "help ",      "0x1F3A, ", "return code ", "\tint i = 0;\n"};
  std::vector<uint8_t> out;
  out.reserve(n);
  uint32_t x = seed ? seed : 1;
  auto next = [&] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  while (out.size() < n) {
    uint32_t kind = next() % 10;
    if (kind < 6) {
      const char* w = kWords[next() % (sizeof kWords / sizeof *kWords)];
      while (*w && out.size() < n) out.push_back(static_cast<uint8_t>(*w++));
    } else if (kind < 8) {
      for (uint32_t i = next() % 64; i > 0 && out.size() < n; --i)
        out.push_back(static_cast<uint8_t>(next()));
    } else {
      uint8_t b = static_cast<uint8_t>(next());
      for (uint32_t i = next() % 300; i > 0 && out.size() < n; --i) out.push_back(b);
    }
  }
  return out;
}

}  // namespace test_support
