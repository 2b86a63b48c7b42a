#include "platform/pm/fltk/icon_loader.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

#include <memory>
#include <vector>

#include "formats/icon.h"
#include "platform/cp/resources.h"

namespace pm::fltk {

using formats::IconImage;

bool SetWindowIcons(Fl_Window& window) {
  std::span<const uint8_t> bytes;
  if (os2::res::Find(0, RT_POINTER, 1, bytes) != NO_ERROR) return false;
  std::vector<IconImage> images;
  if (!formats::DecodeIcon(bytes, images) || images.empty()) return false;
  // FLTK copies the images it is given; these only need to live for the call.
  std::vector<std::unique_ptr<Fl_RGB_Image>> rgb;
  std::vector<const Fl_RGB_Image*> list;
  for (const IconImage& image : images) {
    rgb.push_back(std::make_unique<Fl_RGB_Image>(image.rgba.data(), image.width, image.height, 4));
    list.push_back(rgb.back().get());
  }
  window.icons(list.data(), static_cast<int>(list.size()));
  return true;
}

}  // namespace pm::fltk
