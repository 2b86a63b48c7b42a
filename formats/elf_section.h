// The container of the resource table: an ELF section of its own, named
// ".os2res", in the executable. Only 64-bit little-endian ELF files (x86-64,
// AArch64) are read and written. The section is not allocated: it takes no
// address space and no program header, and the loader of the running
// program finds it through the section header table:
//
//   ELF header   e_shoff  offset of the section header table
//                e_shnum  count of entries (64 bytes each)
//                e_shstrndx  the section that holds the section names
//   ".os2res"    sh_type SHT_PROGBITS, sh_flags 0, sh_addr 0,
//                sh_offset/sh_size the table's bytes in the file
//
// strip, objcopy --strip-debug and strip --strip-unneeded keep such a
// section (they drop symbols, debugging sections and relocations only) and
// rewrite the section table with its new offset, so the resources survive
// them. sstrip-like tools that drop the section header table do not keep it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

constexpr char kResourceSection[] = ".os2res";

// NotElf: not a 64-bit little-endian ELF file. Damaged: the header, the
// section header table or the section names are out of bounds, or the
// section's bytes lie outside the file. Missing: a sound ELF file without
// the section. Found: bytes is the section's content, inside file.
enum class SectionStatus { NotElf, Damaged, Missing, Found };
SectionStatus FindSection(std::span<const uint8_t> file, std::string_view name,
                          std::span<const uint8_t>& bytes);

// The ELF file with section name holding content: the section is replaced
// when the file has it, otherwise added at the end of the section table (no
// other section's index moves). The bytes of every loaded segment stay where
// they are; the non-loaded sections after them (symbols, debugging data,
// names) are laid out again, then the new content, then the section header
// table. False with a reason in error when the file cannot take the section.
bool PutSection(std::span<const uint8_t> file, std::string_view name,
                std::span<const uint8_t> content, std::vector<uint8_t>& out, std::string& error);

}  // namespace formats
