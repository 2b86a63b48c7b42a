// Modal message boxes of the FLTK back end.
#pragma once

#include <string_view>

#include "platform/os2.h"

class Fl_Window;

namespace pm::fltk {

// Box layout at 96 dpi, in pixels (every size scales with the screen, see
// Px): the buttons stand in one row, centred, kButtonGap apart, their lower
// edge kButtonBottom above the box's lower edge.
inline constexpr int kButtonWidth = 90;
inline constexpr int kButtonHeight = 28;
inline constexpr int kButtonGap = 10;
inline constexpr int kButtonBottom = 12;

// The width a title bar needs for this caption: the caption in a bold face
// of the dialog font's size (window managers draw titles in one), with room
// for an icon and three buttons at the ends of the bar.
int TitleBarWidth(std::string_view caption);

// Shows a modal box centred over `over` (on the screen when null), inside
// the screen's work area, and waits for the answer. Buttons follow
// pm::BoxButtons; the default (pm::DefaultBoxButton) starts with the
// focus; Enter presses the focused button, else the default one, and a
// button's first letter presses it. Without a window manager the box draws
// its caption in a band at its top. The box is as
// wide as its caption and text need (the text wrapped at words beyond a
// readable width). Escape and closing the box give pm::BoxAnswer(style,
// false): Cancel, No, or the only button. An answered box is off the
// screen, the window manager's frame too, when this returns.
ULONG RunBox(Fl_Window* over, std::string_view text, std::string_view caption, ULONG style);

}  // namespace pm::fltk
