// Modal message boxes of the FLTK back end.
#pragma once

#include <string_view>

#include "platform/os2.h"

class Fl_Window;

namespace pm::fltk {

// Box layout in pixels, fixed so that a test can click a button by its
// position: the buttons stand in one row, centred, kButtonGap apart, their
// lower edge kButtonBottom above the box's lower edge.
inline constexpr int kButtonWidth = 90;
inline constexpr int kButtonHeight = 28;
inline constexpr int kButtonGap = 10;
inline constexpr int kButtonBottom = 12;

// Shows a modal box centred over `over` (on the screen when null) and waits
// for the answer. Buttons and icon follow the MB_* style; Escape and closing
// the box give pm::BoxAnswer(style, false): Cancel, No, or the only button.
ULONG RunBox(Fl_Window* over, std::string_view text, std::string_view caption, ULONG style);

}  // namespace pm::fltk
