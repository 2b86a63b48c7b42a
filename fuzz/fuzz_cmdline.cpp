// Fuzz target: the command interpreter's command-line splitter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cmd/builtins.h"

// Splits the input as one command line and traps if the words together outgrow it: splitting may
// drop characters but must not add any.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = os2::cmd::SplitCommandLine(line);
  size_t total = 0;
  for (const std::string& w : words) total += w.size();
  if (total > size) __builtin_trap();
  return 0;
}
