// Drawing a dialog of the window table into the terminal, with what the
// table does not hold: which control has the keyboard, the cursor of an
// entry field and how far each control is scrolled.
#pragma once

#include <map>
#include <string>

#include "platform/pm/tty/layout.h"
#include "platform/pm/tty/terminal.h"

namespace pm::tty {

struct ControlView {
  int cursor = 0;  // entry field: the cursor, in characters
  int first = 0;   // entry field: first character shown; list: first entry; MLE: first line
  int column = 0;  // list: first column shown (horizontal scrolling)
  LONG shownSelection = LIT_NONE - 1;  // list: the selection last brought into view
  int lines = 0;                       // MLE: lines of the wrapped text at the last drawing
  int page = 1;                        // list, MLE: entries or lines shown at once
};

struct DialogState {
  HWND focus = NULLHANDLE;
  std::map<HWND, ControlView> views;
};

// Draws the dialog's frame, title and controls. With cursor, the entry
// field that has the keyboard shows the terminal's cursor.
void DrawDialog(Terminal& t, const Window& frame, const DialogLayout& layout, DialogState& state,
                bool cursor);

// Instead of the dialog, when the terminal is smaller than it needs.
void DrawTooSmall(Terminal& t);

// The list entry or MLE line at a cell of the control, for clicks.
int RowInside(const Window& w, const Rect& r, int y);
// A list or multi-line field draws a frame when it has the height for one.
bool Framed(const Window& w, const Rect& r);

}  // namespace pm::tty
