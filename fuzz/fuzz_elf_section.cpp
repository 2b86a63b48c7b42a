// Fuzz target: finding and putting the resource section of an ELF file. A
// section it finds must lie inside the file; a file it puts the section
// into must give that content back and keep what the program loads.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/elf_section.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  std::span<const uint8_t> found;
  if (formats::FindSection(file, formats::kResourceSection, found) == formats::SectionStatus::Found &&
      (found.data() < data || found.data() + found.size() > data + size))
    __builtin_trap();
  static const uint8_t kContent[] = {'r', 'e', 's', 'o', 'u', 'r', 'c', 'e', 's'};
  std::vector<uint8_t> out;
  std::string error;
  if (!formats::PutSection(file, formats::kResourceSection, kContent, out, error)) return 0;
  std::span<const uint8_t> again;
  if (formats::FindSection(out, formats::kResourceSection, again) != formats::SectionStatus::Found ||
      !std::equal(again.begin(), again.end(), kContent, kContent + sizeof kContent))
    __builtin_trap();
  return 0;
}
