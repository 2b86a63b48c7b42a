// Fuzz target: the C runtime's text streams. The input's first byte picks
// the fgets counts; the rest is the file. Read back in text mode, the lines
// must be the file with every CR LF turned into LF and a final Ctrl-Z
// dropped; in binary mode, the file as it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_system.h"
#include "fuzz/scratch.h"
#include "platform/os2.h"

namespace {

std::string ReadAll(const char* mode, uint8_t pick, size_t fileSize, bool& ok) {
  ok = true;
  std::FILE* f = os2_fopen("C:\\F.TXT", mode);
  if (f == nullptr) {
    ok = false;
    return {};
  }
  static const int kCounts[] = {1, 2, 3, 4, 7, 64, 4095};
  std::string all;
  std::vector<char> buf(4096 + 16);
  // A count of 1 reads nothing, so there may be more turns than bytes.
  for (size_t turn = 0; turn < 2 * fileSize + 16; ++turn) {
    int count = kCounts[(pick + turn) % (sizeof kCounts / sizeof kCounts[0])];
    std::memset(buf.data(), 0x55, buf.size());
    char* got = std::fgets(buf.data(), count, f);
    if (got == nullptr) break;
    size_t len = std::strlen(buf.data());
    if (len >= static_cast<size_t>(count)) __builtin_trap();
    all.append(buf.data(), len);
  }
  if (std::fgets(buf.data(), 64, f) != nullptr) __builtin_trap();  // must be at the end
  std::fclose(f);
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The emulated system's working directory is not needed here.
  test_support::TempSystem& system =
      fuzz_support::System(fuzz_support::WorkingDir::kHost,
                           [](test_support::TempSystem& s) { s.WriteFile("C:\\F.TXT", ""); });
  uint8_t pick = data[0];
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzz_support::Overwrite(system.Host("C:\\F.TXT"), data + 1, size - 1);

  bool ok = false;
  std::string text = ReadAll("r", pick, file.size(), ok);
  if (!ok) __builtin_trap();
  std::string binary = ReadAll("rb", pick, file.size(), ok);
  if (!ok) __builtin_trap();

  // Lines holding a NUL cannot be compared through fgets.
  if (file.find('\0') != std::string::npos) return 0;
  if (binary != file) __builtin_trap();
  std::string expected;
  std::string body = file;
  if (!body.empty() && body.back() == '\x1a') body.pop_back();
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
    expected += body[i];
  }
  if (text != expected) __builtin_trap();
  return 0;
}
