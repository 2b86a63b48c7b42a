// Helpers for the PACK tests: fixture files and a scratch folder per test.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace pack::testing {

// A file that can't be opened gives an empty vector, not an error, so callers check for empty
// where that matters. The stream buffer iterators take each byte as it is, white space included.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// PACK_TEST_DATA has to be defined by the build as a string naming the fixture folder.
inline std::vector<uint8_t> Fixture(const std::string& name) {
  return ReadBytes(std::string(PACK_TEST_DATA) + "/" + name);
}

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every name in a folder (hidden ones too).
inline std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  // Takes in subfolders by name but doesn't enter them, and throws if the folder can't be opened.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

using ScratchDir = test_support::ScratchDir;

// Deterministic pseudo-random bytes.
inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  // A state of 0 would stay 0 through every shift and xor, so seed 0 is replaced and gives the
  // same bytes as seed 1.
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
  static const char* const kWords[] = {"the ", "install ", "directory ", "pack ", "member ",
                                       "VORBEX ", "config ", "path\r\n", "OS/2 ", "help ",
                                       "0x1F3A, ", "return code ", "\tint i = 0;\n"};
  std::vector<uint8_t> out;
  out.reserve(n);
  uint32_t x = seed ? seed : 1;
  auto next = [&] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  // Six draws in ten add a word, two add up to 63 noisy bytes and two a run of up to 299 equal
  // bytes. Seed 1 draws 270369 first, so kind is 9; the next draws give byte 0x01 and length 261.
  // Each inner loop also stops at n, so the result is exactly n bytes long.
  while (out.size() < n) {
    uint32_t kind = next() % 10;
    if (kind < 6) {
      const char* w = kWords[next() % (sizeof kWords / sizeof *kWords)];
      while (*w && out.size() < n) out.push_back(static_cast<uint8_t>(*w++));
    } else if (kind < 8) {
      // The length is drawn once, before the bytes; changing the order of draws would change the
      // data for every seed.
      for (uint32_t i = next() % 64; i > 0 && out.size() < n; --i) out.push_back(static_cast<uint8_t>(next()));
    } else {
      uint8_t b = static_cast<uint8_t>(next());
      for (uint32_t i = next() % 300; i > 0 && out.size() < n; --i) out.push_back(b);
    }
  }
  return out;
}

}  // namespace pack::testing
