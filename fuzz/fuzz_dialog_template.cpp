// Fuzz target: the binary dialog template decoder. A template it accepts
// must encode back to a template that decodes to the same thing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formats::DialogTemplate dlg;
  if (!formats::DecodeTemplate(std::span<const uint8_t>(data, size), dlg)) return 0;
  std::vector<uint8_t> again = formats::EncodeTemplate(dlg);
  formats::DialogTemplate second;
  if (!formats::DecodeTemplate(again, second)) __builtin_trap();
  if (formats::EncodeTemplate(second) != again) __builtin_trap();
  return 0;
}
