// Binding resources to an executable: the resource table of
// formats/resource_table.h as the content of the executable's ELF section
// ".os2res" (formats/elf_section.h), which strip keeps.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/rc/script.h"

namespace rc {

// The executable's bytes with the resources bound. An executable that is
// already bound loses its old resources (rebinding replaces them); one whose
// table is damaged is refused (Error), as is a file that is not a 64-bit
// little-endian ELF file.
std::vector<uint8_t> Bind(std::span<const uint8_t> exe, const std::vector<Resource>& resources);

// The bytes of the table bound to exe (its section's content); empty when
// it has none. Error when exe is no ELF file or its section table is
// damaged.
std::span<const uint8_t> BoundTable(std::span<const uint8_t> exe);

// Executables are read whole, up to this size.
constexpr uint64_t kMaxExecutableSize = uint64_t{4} << 30;

// A regular file's bytes; Error naming the file when it is not one, is
// larger than kMaxExecutableSize or cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// Writes bytes to path through a temporary file in the same folder and a
// rename, so that path holds the old content or the whole new one. mode is
// the new file's permission bits.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, unsigned mode);

}  // namespace rc
