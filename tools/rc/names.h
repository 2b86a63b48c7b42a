// The system names a resource script may use (styles, classes, colours,
// resource types), with the values platform/os2.h gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rc {

std::optional<int64_t> SystemName(std::string_view name);

}  // namespace rc
