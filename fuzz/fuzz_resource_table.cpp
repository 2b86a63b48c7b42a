// Fuzz target: the reader of the resource table bound to an executable's
// end. Every entry of a table it accepts must lie inside the file, before
// the directory. Half the inputs get a correct directory checksum written
// into their trailer, so that the checks behind it are reached too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "common/le.h"
#include "formats/resource_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (size >= formats::kTrailerSize && (data[0] & 1)) {
    uint8_t* trailer = bytes.data() + size - formats::kTrailerSize;
    uint64_t dirOffset = le::Load64(trailer);
    uint64_t dirEnd = size - formats::kTrailerSize;
    if (dirOffset <= dirEnd) {
      uint32_t crc = formats::Crc32(std::span<const uint8_t>(bytes).subspan(dirOffset, dirEnd - dirOffset));
      le::Store32(trailer + 12, crc);
    }
  }
  formats::ResourceTable table;
  std::span<const uint8_t> file(bytes);
  if (formats::ReadTable(file, table) != formats::TableStatus::Valid) return 0;
  if (table.dataStart > size) __builtin_trap();
  uint64_t dirOffset = le::Load64(bytes.data() + size - formats::kTrailerSize);
  for (const formats::ResourceEntry& e : table.entries) {
    if (e.offset > dirOffset || e.size > dirOffset - e.offset) __builtin_trap();
    if (e.offset < table.dataStart) __builtin_trap();
    formats::Crc32(file.subspan(e.offset, e.size));
  }
  return 0;
}
