// Resources of the running executable (module 0), read from the resource
// table (formats/resource_table.h) bound to it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/os2.h"

namespace os2::res {

// The running executable's resource (module 0). On success data points into
// a read-only mapping that lives until the process ends. A resource whose
// checksum fails is never returned (ERROR_CRC). A missing one gives
// ERROR_INVALID_PARAMETER, as the system answers for an id it does not hold.
APIRET Find(HMODULE module, ULONG type, ULONG id, std::span<const uint8_t>& data);

// For tests: a resource of module 0 that Find returns before looking at the
// executable (checksum not applied).
void AddResourceForTesting(ULONG type, ULONG id, std::vector<uint8_t> data);
void ClearResourcesForTesting();

}  // namespace os2::res
