// Fuzz target: the reader of the resource table bound to an executable's
// end. Every entry of a table it accepts must lie inside the file, before
// the directory. Half the inputs get a correct directory checksum written
// into their trailer, so that the checks behind it are reached too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/cp/resources.h"

namespace {

uint64_t Le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (size >= os2::res::kTrailerSize && (data[0] & 1)) {
    uint8_t* trailer = bytes.data() + size - os2::res::kTrailerSize;
    uint64_t dirOffset = Le64(trailer);
    uint64_t dirEnd = size - os2::res::kTrailerSize;
    if (dirOffset <= dirEnd) {
      uint32_t crc = os2::res::Crc32(std::span<const uint8_t>(bytes).subspan(dirOffset, dirEnd - dirOffset));
      for (int i = 0; i < 4; ++i) trailer[12 + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
  }
  os2::res::BoundTable table;
  std::span<const uint8_t> file(bytes);
  if (os2::res::ReadTable(file, table) != os2::res::TableStatus::Valid) return 0;
  if (table.executableEnd > size) __builtin_trap();
  uint64_t dirOffset = Le64(bytes.data() + size - os2::res::kTrailerSize);
  for (const os2::res::ResourceEntry& e : table.entries) {
    if (e.offset > dirOffset || e.size > dirOffset - e.offset) __builtin_trap();
    if (e.offset < table.executableEnd) __builtin_trap();
    os2::res::Crc32(file.subspan(e.offset, e.size));
  }
  return 0;
}
