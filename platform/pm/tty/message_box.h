// A message box in the terminal: centred over the dialog, as wide as its
// caption and text need (the text wrapped), its kind (error, warning ...) in
// words in the title and in the title's colour, and its buttons. Modal: it
// takes every key until it is answered.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/os2.h"
#include "platform/pm/tty/terminal.h"

namespace pm::tty {

// "Error", "Warning", "Information", "Question", or empty.
const wchar_t* BoxKind(ULONG style);

// Runs the box until it is answered: Enter or Space presses the focused
// button (the first, or the one MB_DEFBUTTON2/3 names), Tab and the arrows
// move between buttons, a button's first letter presses it, a click on a
// button presses it, Escape closes the box. A hung-up terminal closes it at
// once. drawBelow draws what the box stands over. Returns the MBID_*.
ULONG RunBox(Terminal& t, const std::function<void()>& drawBelow, std::string_view text,
             std::string_view caption, ULONG style);

}  // namespace pm::tty
