// Fuzz target: the headless back end's caret notation and screen size
// parser. Decoding any text must not fail; every text must read back as it
// was after encoding; the parsed screen size is positive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pm/headless/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string decoded = pm::DecodeCaret(text);
  if (decoded.size() > size) __builtin_trap();
  if (pm::DecodeCaret(pm::EncodeCaret(text)) != text) __builtin_trap();
  int w = 0, h = 0;
  if (pm::ParseScreenSize(text, w, h) && (w <= 0 || h <= 0)) __builtin_trap();
  return 0;
}
