/*
 * Turns keystrokes into the same user actions a mouse would cause. List keys go through a pure
 * index calculation, and only a real move, or Space, is passed on to UserSelectIndex; Enter is
 * resolved to one push button and handed to UserPress. The message box helpers share one button
 * order: the indexes that the default and letter lookups return count positions in the vector from
 * BoxButtons. No state is kept here between calls.
 */
#include "platform/pm/keyboard.h"

#include <algorithm>
#include <cwctype>

#include "platform/pm/internal.h"

namespace pm {

// A selection outside 0 to count - 1 counts as none. Moves are clamped, not wrapped: with 5
// entries, selection 3 and page 10, Page Down gives min(4, 13) = 4 and Page Up max(0, -7) = 0.
LONG ListKeyTarget(LONG count, LONG selection, ListKey key, LONG page) {
  if (count <= 0) return LIT_NONE;
  page = std::max<LONG>(1, page);
  const LONG last = count - 1;
  if (selection < 0 || selection > last) {
    switch (key) {
      case ListKey::Down:
      case ListKey::PageDown:
      case ListKey::Space:
      case ListKey::Home: return 0;
      case ListKey::End: return last;
      case ListKey::Up:
      case ListKey::PageUp: return LIT_NONE;
    }
    return LIT_NONE;
  }
  switch (key) {
    case ListKey::Up: return std::max<LONG>(0, selection - 1);
    case ListKey::Down: return std::min(last, selection + 1);
    case ListKey::PageUp: return std::max<LONG>(0, selection - page);
    case ListKey::PageDown: return std::min(last, selection + page);
    case ListKey::Home: return 0;
    case ListKey::End: return last;
    case ListKey::Space: return selection;
  }
  return LIT_NONE;
}

InputResult UserListKey(HWND list, ListKey key, LONG page) {
  const Window* w = Find(list);
  if (!w || w->cls != WindowClass::ListBox) return InputResult::NoSuchControl;
  const LONG target = ListKeyTarget(LONG(w->items.size()), w->selection, key, page);
  // Up at the top, Down at the bottom: nothing moves and nobody is told.
  if (target == LIT_NONE || (target == w->selection && key != ListKey::Space)) {
    // UserSelectIndex is not reached on this path, so the list's state is checked here; a hidden
    // list is reported as Disabled too.
    const internal::Record* r = internal::FindRecord(list);
    return r && internal::IsShowing(r->w) && r->w.enabled ? InputResult::Done
                                                          : InputResult::Disabled;
  }
  return UserSelectIndex(list, target);
}

InputResult UserEnter(HWND dialog, HWND focus) {
  const Window* d = Find(dialog);
  if (!d) return InputResult::NoSuchControl;
  // Only a direct child of the dialog qualifies. A focused button that is disabled or hidden fails
  // this, and Enter falls back to the first usable BS_DEFAULT child.
  auto usable = [&](const Window* b) {
    return b && b->parent == dialog && internal::IsPushButton(*b) && b->enabled &&
           internal::IsShowing(*b);
  };
  HWND target = 0;
  if (const Window* f = Find(focus); usable(f)) {
    target = focus;
  } else {
    for (HWND child : d->children) {
      const Window* b = Find(child);
      if (usable(b) && (b->style & BS_DEFAULT)) {
        target = child;
        break;
      }
    }
  }
  if (!target) return InputResult::NoSuchControl;
  return UserPress(dialog, Find(target)->id);
}

std::vector<BoxButton> BoxButtons(ULONG style) {
  switch (style & 0x000Fu) {
    case MB_OKCANCEL: return {{"OK", MBID_OK}, {"Cancel", MBID_CANCEL}};
    case MB_RETRYCANCEL: return {{"Retry", MBID_RETRY}, {"Cancel", MBID_CANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{"Abort", MBID_ABORT}, {"Retry", MBID_RETRY}, {"Ignore", MBID_IGNORE}};
    case MB_YESNO: return {{"Yes", MBID_YES}, {"No", MBID_NO}};
    case MB_YESNOCANCEL: return {{"Yes", MBID_YES}, {"No", MBID_NO}, {"Cancel", MBID_CANCEL}};
    case MB_CANCEL: return {{"Cancel", MBID_CANCEL}};
    case MB_ENTER: return {{"Enter", MBID_ENTER}};
    case MB_ENTERCANCEL: return {{"Enter", MBID_ENTER}, {"Cancel", MBID_CANCEL}};
    // An unlisted value in the low four bits still gets a button, so the box can be answered.
    default: return {{"OK", MBID_OK}};
  }
}

size_t DefaultBoxButton(ULONG style, size_t count) {
  // Keeps count - 1 below from wrapping around. With two buttons, MB_DEFBUTTON3 gives min(2, 1) =
  // 1.
  if (count == 0) return 0;
  size_t index = 0;
  if ((style & (MB_DEFBUTTON2 | MB_DEFBUTTON3)) == MB_DEFBUTTON2) index = 1;
  if ((style & (MB_DEFBUTTON2 | MB_DEFBUTTON3)) == MB_DEFBUTTON3) index = 2;
  return std::min(index, count - 1);
}

int BoxButtonOfLetter(const std::vector<BoxButton>& buttons, char32_t ch) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (std::towlower(wint_t(buttons[i].label[0])) == std::towlower(wint_t(ch))) return int(i);
  }
  return -1;
}

}  // namespace pm
