// Fuzz target: the PACK reader on arbitrary bytes -- the member chain, every
// member's data and EA block, and the stored-path check the unpack engine
// applies before it writes anything.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pack/pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  try {
    pack::Reader reader(file);
    for (const pack::Member& member : reader.members()) {
      std::vector<std::string> components;
      std::string why;
      if (pack::CheckStoredPath(member.storedPath, components, why)) {
        for (const std::string& c : components) {
          if (!pack::ValidFileName(c) || c == "." || c == "..") __builtin_trap();
        }
      }
      try {
        std::vector<uint8_t> out;
        pack::DecodeStats stats;
        reader.ReadData(member, out, &stats);
      } catch (const pack::FormatError&) {
      }
      try {
        for (const pack::ExtendedAttribute& ea : reader.ReadEas(member)) {
          std::string text;
          pack::EaText(ea, text);
        }
      } catch (const pack::FormatError&) {
      }
    }
  } catch (const pack::FormatError&) {
  }
  return 0;
}
