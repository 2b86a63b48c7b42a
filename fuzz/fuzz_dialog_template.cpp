// Fuzz target: the binary dialog template decoder. A template it accepts
// must encode back to a template that decodes to the same thing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pm/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pm::DialogTemplate dlg;
  if (!pm::DecodeTemplate(std::span<const uint8_t>(data, size), dlg)) return 0;
  std::vector<uint8_t> again = pm::EncodeTemplate(dlg);
  pm::DialogTemplate second;
  if (!pm::DecodeTemplate(again, second)) __builtin_trap();
  if (pm::EncodeTemplate(second) != again) __builtin_trap();
  return 0;
}
