// The window icon: pointer resource 1 of the running executable.
#pragma once

class Fl_Window;

namespace pm::fltk {

// Gives the window every image of the icon. False (and no icon) when the
// executable carries none or it cannot be decoded.
bool SetWindowIcons(Fl_Window& window);

}  // namespace pm::fltk
