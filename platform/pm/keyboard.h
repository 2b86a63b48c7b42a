// Keyboard rules of the window system that every back end with a keyboard
// shares (the window, the terminal); the headless back end has no keys.
//
// - List box: with nothing selected the first Down, Space or Home selects
//   the first entry and End the last; after that Up and Down move the
//   selection by one entry, Page Up and Page Down by a page, Home and End to
//   the ends, and Space selects the current entry again. Each selection is
//   LM_SELECTITEM, so the owner hears LN_SELECT as for a click.
// - Enter: a push button with the focus is the default while it has it, so
//   Enter presses it; with the focus elsewhere Enter presses the dialog's
//   BS_DEFAULT push button, when it has one that is usable.
// - Message boxes: the buttons of an MB_* style, in their order. The
//   default starts with the focus: the first, or the one MB_DEFBUTTON2 or
//   MB_DEFBUTTON3 names (the last when the box has fewer). A key that is a
//   button's first letter (either case) presses that button.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/os2.h"
#include "platform/pm/window.h"

namespace pm {

enum class ListKey { Up, Down, PageUp, PageDown, Home, End, Space };

// The index a key selects in a list of count entries whose selection is
// selection (LIT_NONE for none), page entries to a page; LIT_NONE when the
// key selects nothing (an empty list, Up with nothing selected).
LONG ListKeyTarget(LONG count, LONG selection, ListKey key, LONG page);

// The user pressed key in list box list. Done also when the key selects
// nothing (the list does not change then).
InputResult UserListKey(HWND list, ListKey key, LONG page);

// The user pressed Enter in dialog with the keyboard focus on focus (0 when
// no control has it). NoSuchControl when Enter has nothing to press.
InputResult UserEnter(HWND dialog, HWND focus);

struct BoxButton {
  const char* label;
  ULONG answer;  // MBID_*
};
std::vector<BoxButton> BoxButtons(ULONG style);

// The index of the default button among count buttons of a box of style.
size_t DefaultBoxButton(ULONG style, size_t count);

// The index of the button whose label starts with the character ch
// (ignoring case), or -1 when none does.
int BoxButtonOfLetter(const std::vector<BoxButton>& buttons, char32_t ch);

}  // namespace pm
