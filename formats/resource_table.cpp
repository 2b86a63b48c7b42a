/*
 * Writes a resource table behind whatever out already holds, and reads one back from the end of a
 * run of bytes. Reading starts at the trailer, which leads to the entries; their checksum must
 * match before any is parsed. Both directions spell out the same field offsets, so a layout change
 * must be made in both.
 */
#include "formats/resource_table.h"

#include <array>
#include <cstring>
#include <set>
#include <utility>

#include "common/le.h"

namespace formats {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(std::span<const uint8_t> data) {
  // Starting from all ones makes leading zero bytes count; empty data gives 0.
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : data) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

TableStatus ReadTable(std::span<const uint8_t> bytes, ResourceTable& table) {
  table = {};
  if (bytes.size() < kTrailerSize) return TableStatus::None;
  const uint8_t* trailer = bytes.data() + bytes.size() - kTrailerSize;
  if (std::memcmp(trailer + 16, kTrailerMagic, sizeof kTrailerMagic) != 0) return TableStatus::None;
  uint64_t dirOffset = le::Load64(trailer);
  uint32_t count = le::Load32(trailer + 8);
  uint32_t dirChecksum = le::Load32(trailer + 12);
  // Two entries take 48 bytes; a gap of 50 also divides to 2, so the remainder is tested too.
  uint64_t dirEnd = bytes.size() - kTrailerSize;
  // The entries stand right before the trailer.
  if (dirOffset > dirEnd || (dirEnd - dirOffset) / kEntrySize != count ||
      (dirEnd - dirOffset) % kEntrySize != 0)
    return TableStatus::Damaged;
  std::span<const uint8_t> dir = bytes.subspan(dirOffset, dirEnd - dirOffset);
  if (Crc32(dir) != dirChecksum) return TableStatus::Damaged;
  // Without entries this stays, and dataStart is then dirOffset.
  uint64_t start = dirOffset;
  std::set<std::pair<uint32_t, uint32_t>> seen;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = dir.data() + size_t(i) * kEntrySize;
    ResourceEntry e{le::Load32(p), le::Load32(p + 4), le::Load64(p + 8), le::Load32(p + 16),
                    le::Load32(p + 20)};
    // Subtracting, not adding, keeps a huge offset from wrapping; an empty resource may sit right
    // at dirOffset.
    if (e.offset > dirOffset || e.size > dirOffset - e.offset) return TableStatus::Damaged;
    if (!seen.insert({e.type, e.id}).second) return TableStatus::Damaged;
    if (e.offset < start) start = e.offset;
    table.entries.push_back(e);
  }
  table.dataStart = start;
  return TableStatus::Valid;
}

void AppendTable(std::vector<uint8_t>& out, std::span<const TableResource> resources) {
  std::vector<uint8_t> dir;
  dir.reserve(resources.size() * kEntrySize);
  for (const TableResource& r : resources) {
    // With 100 bytes already in out, resources of 10 and 5 bytes get offsets 100 and 110, and the
    // entries start at 115.
    uint64_t offset = out.size();
    out.insert(out.end(), r.data.begin(), r.data.end());
    le::Append32(dir, r.type);
    le::Append32(dir, r.id);
    le::Append64(dir, offset);
    le::Append32(dir, uint32_t(r.data.size()));
    le::Append32(dir, Crc32(r.data));
  }
  uint64_t dirOffset = out.size();
  out.insert(out.end(), dir.begin(), dir.end());
  le::Append64(out, dirOffset);
  le::Append32(out, uint32_t(resources.size()));
  le::Append32(out, Crc32(dir));
  out.insert(out.end(), kTrailerMagic, kTrailerMagic + sizeof kTrailerMagic);
}

}  // namespace formats
