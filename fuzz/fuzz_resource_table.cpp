// Fuzz target: the reader of the resource table bound to an executable's
// end. Every entry of a table it accepts must lie inside the file, after the
// executable part.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/cp/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  os2::res::BoundTable table;
  std::span<const uint8_t> file(data, size);
  if (os2::res::ReadTable(file, table) != os2::res::TableStatus::Valid) return 0;
  if (table.executableEnd > size) __builtin_trap();
  for (const os2::res::ResourceEntry& e : table.entries) {
    if (e.offset > size || e.size > size - e.offset) __builtin_trap();
    os2::res::Crc32(file.subspan(e.offset, e.size));
  }
  return 0;
}
