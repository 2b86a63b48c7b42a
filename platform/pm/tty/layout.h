// Where a dialog stands in a terminal: the template's rectangles (dialog
// units, from the lower left) scaled to character cells (from the upper
// left), the dialog centred. One-line controls (texts, entry fields,
// buttons, check boxes) take the row at the middle of their rectangle; group
// boxes, lists and multi-line fields keep their height. A static text may
// spill into free cells beside its rectangle so that a label is not cut
// where there is room for it.
#pragma once

#include <map>

#include "platform/pm/window.h"

namespace pm::tty {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int cx, int cy) const { return cx >= x && cx < x + w && cy >= y && cy < y + h; }
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
};

// The smallest terminal the dialog is laid out for; below it the back end
// shows a notice instead.
constexpr int kMinCols = 80;
constexpr int kMinRows = 24;

struct DialogLayout {
  Rect outer;  // all that is drawn: frame (when there is room) and title row
  Rect inner;  // where the controls stand
  bool framed = false;
  int titleRow = 0;               // the row of the title (the frame's top line when framed)
  std::map<HWND, Rect> controls;  // every visible control, in screen cells
};

// frame is a dialog of the table; its controls are read from the table.
// charWidth and charHeight are the font the dialog units were turned into
// pixels with.
DialogLayout LayOut(const Window& frame, int cols, int rows, int charWidth, int charHeight);

// True for the classes drawn on one row.
bool IsOneLine(const Window& w);

}  // namespace pm::tty
