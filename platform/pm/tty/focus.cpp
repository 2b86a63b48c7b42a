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
    const size_t i = forward ? (at + step) % n : (at + n - step % n) % n;
    if (const Window* w = Find(c[i]); w && TakesFocus(*w)) return c[i];
  }
  return NULLHANDLE;
}

HWND ValidFocus(const Window& frame, HWND focus) {
  if (const Window* w = Find(focus); w && w->parent == frame.handle && TakesFocus(*w)) return focus;
  if (focus != NULLHANDLE && Find(focus)) return NextTabStop(frame, focus, true);
  return FirstTabStop(frame);
}

LONG ListKeySelection(ListKey key, LONG selection, LONG count, int page) {
  if (count <= 0) return LIT_NONE;
  page = std::max(page, 1);
  if (selection < 0 || selection >= count) {
    // Nothing selected: the first Down, Space or Home takes the first entry.
    switch (key) {
      case ListKey::Down: case ListKey::Space: case ListKey::Home: return 0;
      case ListKey::End: return count - 1;
      default: return LIT_NONE;
    }
  }
  switch (key) {
    case ListKey::Up: return selection > 0 ? selection - 1 : LIT_NONE;
    case ListKey::Down: return selection + 1 < count ? selection + 1 : LIT_NONE;
    case ListKey::Home: return selection != 0 ? 0 : LIT_NONE;
    case ListKey::End: return selection != count - 1 ? count - 1 : LIT_NONE;
    case ListKey::PageUp: return selection > 0 ? std::max<LONG>(0, selection - page) : LIT_NONE;
    case ListKey::PageDown:
      return selection + 1 < count ? std::min<LONG>(count - 1, selection + page) : LIT_NONE;
    case ListKey::Space: return selection;  // picking it again is a selection too
  }
  return LIT_NONE;
}

}  // namespace pm::tty
