// The resource table: the resources of an executable with their checksums,
// as rc writes it and DosGetResource reads it. The table is a run of bytes
// that ends with its trailer; an executable carries it as the content of
// its ELF section ".os2res" (formats/elf_section.h). All integers little
// endian; offsets count from the first byte of the run the table is read
// from (the section's content):
//
//   data     the bytes of each resource, one after the other
//   entries  count entries of 24 bytes, in the order written:
//              u32 type  u32 id  u64 offset  u32 size
//              u32 checksum (CRC-32, IEEE, of the resource's bytes)
//   trailer  24 bytes, the last of the run:
//              u64 offset of the first entry  u32 count
//              u32 CRC-32 of the entries' bytes  "OS2RES01"
//
// A resource lies wholly before the entries; no type and id appear twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace formats {

constexpr char kTrailerMagic[8] = {'O', 'S', '2', 'R', 'E', 'S', '0', '1'};
constexpr size_t kEntrySize = 24;
constexpr size_t kTrailerSize = 24;

struct ResourceEntry {
  uint32_t type;
  uint32_t id;
  uint64_t offset;
  uint32_t size;
  uint32_t checksum;
};

uint32_t Crc32(std::span<const uint8_t> data);

// None: no trailer magic at the end. Damaged: the magic is there but the
// entries are out of bounds, fail their checksum or name a resource twice.
// Valid: entries read; dataStart is where the first resource's bytes begin
// (the size of what stands before the table in the run). The resources' own
// checksums are not checked here: the reader checks each when it is asked
// for, so that one damaged resource does not hide the others.
enum class TableStatus { None, Damaged, Valid };
struct ResourceTable {
  uint64_t dataStart = 0;
  std::vector<ResourceEntry> entries;
};
TableStatus ReadTable(std::span<const uint8_t> bytes, ResourceTable& table);

struct TableResource {
  uint32_t type = 0;
  uint32_t id = 0;
  std::span<const uint8_t> data;  // at most 4 GiB - 1
};

// Appends a table of the resources, in this order, to out; offsets count
// from out's first byte. The caller has refused duplicates and resources of
// 4 GiB or more.
void AppendTable(std::vector<uint8_t>& out, std::span<const TableResource> resources);

}  // namespace formats
