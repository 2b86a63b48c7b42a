/*
 * Picks the control that Tab, Shift+Tab or a change in the dialog gives the keyboard to; it
 * returns a handle and moves nothing itself.
 */
#include "platform/pm/tty/focus.h"

#include <algorithm>

namespace pm::tty {

bool TakesFocus(const Window& w) {
  return w.visible && w.enabled && (w.style & WS_TABSTOP) && w.cls != WindowClass::Static &&
         w.cls != WindowClass::Frame;
}

HWND FirstTabStop(const Window& frame) {
  for (HWND child : frame.children) {
    if (const Window* w = Find(child); w && TakesFocus(*w)) return child;
  }
  return NULLHANDLE;
}

HWND NextTabStop(const Window& frame, HWND from, bool forward) {
  const auto& c = frame.children;
  const size_t n = c.size();
  if (n == 0) return NULLHANDLE;
  size_t at = size_t(std::find(c.begin(), c.end(), from) - c.begin());
  if (at == n) at = forward ? n - 1 : 0;  // from no control: start at the first
  for (size_t step = 1; step <= n; ++step) {
    // Adding n first keeps the unsigned index from wrapping: with n = 4 and at = 0, one step back
    // gives 3. Step n tries the starting control last.
    const size_t i = forward ? (at + step) % n : (at + n - step % n) % n;
    if (const Window* w = Find(c[i]); w && TakesFocus(*w)) return c[i];
  }
  return NULLHANDLE;
}

HWND ValidFocus(const Window& frame, HWND focus) {
  if (const Window* w = Find(focus); w && w->parent == frame.handle && TakesFocus(*w)) return focus;
  // A focus whose window is gone has no place in the order.
  if (focus != NULLHANDLE && Find(focus)) return NextTabStop(frame, focus, true);
  return FirstTabStop(frame);
}

}  // namespace pm::tty
