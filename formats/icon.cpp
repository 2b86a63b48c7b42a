/*
 * Decodes icon bytes into IconImage pixels, encodes them back and picks the image for a drawing
 * size; decoding checks each length before it copies and hands over the images only once the whole
 * input has passed.
 */
#include "formats/icon.h"

#include <cstring>

#include "common/le.h"

namespace formats {
namespace {

constexpr char kMagic[4] = {'I', 'C', 'O', '1'};
constexpr int kMaxImages = 8;
constexpr int kMaxSide = 256;

}  // namespace

bool DecodeIcon(std::span<const uint8_t> bytes, std::vector<IconImage>& images) {
  images.clear();
  if (bytes.size() < 6 || std::memcmp(bytes.data(), kMagic, 4) != 0) return false;
  int count = le::Load16(bytes.data() + 4);
  if (count < 1 || count > kMaxImages) return false;
  // Collected apart from images, so that a failure at a later image leaves the caller's vector
  // empty, not half filled.
  std::vector<IconImage> decoded;
  size_t at = 6;
  for (int i = 0; i < count; ++i) {
    // at never passes bytes.size(), so the subtraction cannot wrap.
    if (bytes.size() - at < 4) return false;
    IconImage img;
    img.width = le::Load16(bytes.data() + at);
    img.height = le::Load16(bytes.data() + at + 2);
    at += 4;
    if (img.width < 1 || img.width > kMaxSide || img.height < 1 || img.height > kMaxSide)
      return false;
    size_t n = size_t(img.width) * size_t(img.height) * 4;
    if (bytes.size() - at < n) return false;
    img.rgba.assign(bytes.begin() + at, bytes.begin() + at + n);
    at += n;
    decoded.push_back(std::move(img));
  }
  if (at != bytes.size()) return false;
  images = std::move(decoded);
  return true;
}

std::vector<uint8_t> EncodeIcon(const std::vector<IconImage>& images) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  le::Append16(out, uint16_t(images.size()));
  for (const auto& img : images) {
    le::Append16(out, uint16_t(img.width));
    le::Append16(out, uint16_t(img.height));
    out.insert(out.end(), img.rgba.begin(), img.rgba.end());
  }
  return out;
}

const IconImage* PickIconImage(const std::vector<IconImage>& images, int size) {
  const IconImage* best = nullptr;
  const IconImage* widest = nullptr;
  // With widths 48, 32 and 16, size 20 picks 32 and size 64 falls back to 48; of equal widths the
  // first wins.
  for (const auto& img : images) {
    if (!widest || img.width > widest->width) widest = &img;
    if (img.width >= size && (!best || img.width < best->width)) best = &img;
  }
  return best ? best : widest;
}

}  // namespace formats
