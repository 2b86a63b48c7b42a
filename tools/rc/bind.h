// Binding resources to an executable: the resource table of
// formats/resource_table.h appended to the executable's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/rc/script.h"

namespace rc {

// The executable's bytes with the resources bound. An executable that is
// already bound loses its old resources first (rebinding replaces them);
// one whose table is damaged is refused (Error), since where its own bytes
// end cannot be known.
std::vector<uint8_t> Bind(std::span<const uint8_t> exe, const std::vector<Resource>& resources);

std::vector<uint8_t> ReadWholeFile(const std::string& path);

// Writes bytes to path through a temporary file in the same folder and a
// rename, so that path holds the old content or the whole new one. mode is
// the new file's permission bits.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, unsigned mode);

}  // namespace rc
