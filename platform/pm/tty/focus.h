// The keyboard rules of a dialog as Presentation Manager has them, for a
// back end that moves the keyboard itself: Tab and Shift+Tab go through the
// controls with WS_TABSTOP in template order, skipping what is hidden or
// disabled. (The keys inside a list, and Enter, are the window system's:
// platform/pm/keyboard.h.)
#pragma once

#include "platform/pm/window.h"

namespace pm::tty {

// A control that can have the keyboard.
bool TakesFocus(const Window& w);

// The first control of the dialog that takes the keyboard; null when none.
HWND FirstTabStop(const Window& frame);
// The next (or previous) one after from in template order, round the end;
// from itself when it is the only one, null when there is none.
HWND NextTabStop(const Window& frame, HWND from, bool forward);
// The keyboard's control: focus when it still takes the keyboard, else the
// next one after it, else the first.
HWND ValidFocus(const Window& frame, HWND focus);

}  // namespace pm::tty
