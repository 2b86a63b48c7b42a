// Resources bound to an executable: the format the resource compiler writes
// and the running program reads. Layout at the end of the file:
//   ... executable ... | data of each resource | directory | trailer
// directory: count entries of ResourceEntry (little endian);
// trailer: ResourceTrailer, the last bytes of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/os2.h"

namespace os2::res {

constexpr char kTrailerMagic[8] = {'O', 'S', '2', 'R', 'E', 'S', '0', '1'};

struct ResourceEntry {   // 24 bytes on disk, little endian, fields in this order
  uint32_t type;
  uint32_t id;
  uint64_t offset;       // from the start of the file
  uint32_t size;
  uint32_t checksum;     // CRC-32 (IEEE) of the data
};

struct ResourceTrailer {  // 24 bytes on disk
  uint64_t directoryOffset;
  uint32_t count;
  uint32_t directoryChecksum;  // CRC-32 of the directory bytes
  char magic[8];
};

uint32_t Crc32(std::span<const uint8_t> data);

constexpr size_t kEntrySize = 24;
constexpr size_t kTrailerSize = 24;

// The resource table found at the end of a file's bytes, for the reader and
// for tools that rebind. None: no trailer magic at the end. Damaged: the
// magic is there but the directory is out of bounds, fails its checksum or
// names a resource twice. Valid: entries read; executableEnd is where the
// bound data begins (the size of the file before it was bound). The
// resources' own checksums are not checked here.
enum class TableStatus { None, Damaged, Valid };
struct BoundTable {
  uint64_t executableEnd = 0;
  std::vector<ResourceEntry> entries;
};
TableStatus ReadTable(std::span<const uint8_t> file, BoundTable& table);

// The running executable's resource (module 0). On success data points into
// a read-only mapping that lives until the process ends. A resource whose
// checksum fails is never returned (ERROR_CRC). A missing one gives
// ERROR_INVALID_PARAMETER, as the system answers for an id it does not hold.
APIRET Find(HMODULE module, ULONG type, ULONG id, std::span<const uint8_t>& data);

// For tests and tools: use this file instead of /proc/self/exe. Call before
// the first Find.
void SetExecutablePathForTesting(const std::string& path);

// For tests: a resource of module 0 that Find returns before looking at the
// executable (checksum not applied).
void AddResourceForTesting(ULONG type, ULONG id, std::vector<uint8_t> data);
void ClearResourcesForTesting();

}  // namespace os2::res
