// Fuzz target: OS/2 path resolution on arbitrary strings, in an emulated
// system with a small tree on drive C: and a second drive D:. Whatever it
// resolves must lie inside the folder of the drive it names, with no "." or
// ".." left in the host path. (Z: is the host's root folder, as the system
// is seeded.)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp/system.h"
#include "fuzz/fuzz_system.h"

namespace {

void Seed(test_support::TempSystem& s) {
  s.WriteFile("C:\\Dir\\Sub\\file.txt", "x");
  s.WriteFile("C:\\Dir\\Other.dat", "y");
  s.LinkDrive('D', s.Base() + "/drive_d");
  s.WriteFile("D:\\Top\\a.b", "z");
  s.ChangeDir("C:\\Dir");
}

bool Inside(const std::string& host, const std::string& folder) {
  if (host.compare(0, folder.size(), folder) != 0) return false;
  return folder.back() == '/' || host.size() == folder.size() || host[folder.size()] == '/';
}

void Check(const os2::ResolvedPath& out) {
  if (out.full.size() < 3 || out.full[1] != ':' || out.full[2] != '\\') __builtin_trap();
  std::string folder;
  if (os2::DriveFolder(out.full[0], folder) != 0 || folder.empty()) __builtin_trap();
  if (!Inside(out.host, folder)) __builtin_trap();
  std::string rest = out.host.substr(folder.size()) + "/";
  if (rest.find("/./") != std::string::npos || rest.find("/../") != std::string::npos ||
      rest.find("//") != std::string::npos)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::System(fuzz_support::WorkingDir::kEmulated, Seed);
  std::string_view path(reinterpret_cast<const char*>(data), size);
  for (os2::Lookup lookup : {os2::Lookup::Existing, os2::Lookup::ParentExists}) {
    os2::ResolvedPath out;
    if (os2::ResolvePath(path, lookup, out) == 0) Check(out);
  }
  return 0;
}
