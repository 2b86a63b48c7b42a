// Our icon format: the content of pointer resource 1 (RT_POINTER), drawn
// by the window back end in the title bar and the window list. All
// integers little endian:
//
//   "ICO1"  u16 count (1..8)
//   count images, each: u16 width, u16 height (1..256 each), then
//           width * height pixels of 4 bytes R G B A (A 0 transparent ..
//           255 opaque, not premultiplied), rows from the top, left to right
//
// Nothing may follow the last image. Images come largest first by
// convention; nothing depends on the order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace formats {

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// False for anything malformed (bad magic, count or size, short or long
// data); never reads out of bounds.
bool DecodeIcon(std::span<const uint8_t> bytes, std::vector<IconImage>& images);

std::vector<uint8_t> EncodeIcon(const std::vector<IconImage>& images);

// The image to draw at size x size pixels: the smallest at least that wide,
// else the widest. Null when there is none.
const IconImage* PickIconImage(const std::vector<IconImage>& images, int size);

}  // namespace formats
