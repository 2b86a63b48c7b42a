// Fuzz target: the icon decoder. An icon it accepts must encode back to the
// same bytes, and picking an image must give one of the decoded images.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<formats::IconImage> images;
  if (!formats::DecodeIcon(std::span<const uint8_t>(data, size), images)) return 0;
  for (const formats::IconImage& image : images) {
    if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) __builtin_trap();
  }
  std::vector<uint8_t> again = formats::EncodeIcon(images);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  for (int want : {16, 20, 32, 40, 1000}) {
    const formats::IconImage* picked = formats::PickIconImage(images, want);
    if (picked == nullptr || picked < images.data() || picked >= images.data() + images.size())
      __builtin_trap();
  }
  return 0;
}
