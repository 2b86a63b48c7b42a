// rc --check: whether a bound installer holds everything it loads and every
// member a step of the install relies on, and the version an installer
// carries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rc {

// One line for each missing or damaged piece, naming the resource (type and
// id) and, inside a pack, the member; empty when the installer is
// complete. Throws Error when exe is no executable that can carry
// resources.
std::vector<std::string> CheckInstaller(std::span<const uint8_t> exe);

// The installer's version (its ".vorbex.version" section); none for an
// executable that is not a Vorbex installer.
std::optional<std::string> InstallerVersion(std::span<const uint8_t> exe);

}  // namespace rc
