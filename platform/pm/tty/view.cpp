/*
 * Draws a dialog and its controls into terminal cells from the window table, the layout's
 * rectangles and the DialogState the back end keeps. DrawDialog paints the face and title, then
 * hands each placed child its rectangle and its ControlView. Drawing also writes to that view: it
 * brings cursor and scroll positions back into range and records page and line counts. The back
 * end's key and click handling reads these, so it works with the numbers of the last drawing.
 */
#include "platform/pm/tty/view.h"

#include <algorithm>
#include <vector>

#include "platform/pm/tty/text.h"

namespace pm::tty {
namespace {

// The low four bits of the style are one number, the kind of control, so they are masked and
// compared whole, not tested bit by bit.
bool IsGroupBox(const Window& w) {
  return w.cls == WindowClass::Static && (w.style & 0x000Fu) == SS_GROUPBOX;
}
bool IsCheckBox(const Window& w) {
  const ULONG kind = w.style & 0x000Fu;
  return w.cls == WindowClass::Button && (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX);
}

long Colour(const Window& w) { return ForegroundColorIndex(w).value_or(CLR_DEFAULT); }

// Text aligned in a row of width columns.
void PutAligned(Terminal& t, const Rect& r, std::wstring_view text, ULONG style, Look look,
                long colour) {
  // Cutting first keeps cols within r.w, so the centred start cannot fall left of r. With neither
  // style bit the text starts at the left edge; DT_CENTER wins over DT_RIGHT.
  std::wstring_view shown = Fit(text, r.w);
  const int cols = Columns(shown);
  int x = r.x;
  if (style & DT_RIGHT) x = r.Right() - cols;
  if (style & DT_CENTER) x = r.x + (r.w - cols) / 2;
  t.Put(x, r.y, shown, r.w, look, colour);
}

void DrawGroupBox(Terminal& t, const Window& w, const Rect& r) {
  t.Frame(r, w.enabled ? Look::Dialog : Look::Disabled);
  // The caption overwrites the frame's top line and leaves two cells of it at each side; a width
  // of 4 would leave no cell for text.
  if (w.text.empty() || r.w < 5) return;
  const std::wstring caption = L" " + Decode(w.text) + L" ";
  t.Put(r.x + 2, r.y, Fit(caption, r.w - 4), r.w - 4, w.enabled ? Look::Dialog : Look::Disabled,
        Colour(w));
}

void DrawEntryField(Terminal& t, const Window& w, const Rect& r, ControlView& v, bool focused,
                    bool cursor) {
  const std::wstring text = Decode(w.text);
  const int length = int(text.size());
  // The text may have become shorter since the last drawing, and a click right of the text sets a
  // cursor beyond its end.
  v.cursor = std::clamp(v.cursor, 0, length);
  // The cursor stays in view, one cell kept free after the text for it.
  if (v.cursor < v.first) v.first = v.cursor;
  // first and cursor count characters, r.w counts columns, so the stretch between them is measured
  // anew at each step. With ten narrow characters, the cursor at 10 and 6 cells, first stops at 5:
  // five characters show and the cursor takes the sixth cell.
  while (v.first < v.cursor && Columns(std::wstring_view(text).substr(
                                   size_t(v.first), size_t(v.cursor - v.first))) >= r.w)
    ++v.first;
  v.first = std::clamp(v.first, 0, length);
  const Look look = !w.enabled ? Look::Disabled : focused ? Look::FieldFocus : Look::Field;
  t.Fill(r, look);
  t.Put(r.x, r.y, std::wstring_view(text).substr(size_t(v.first)), r.w, look);
  // DrawAll hides the cursor before it draws; the cursor flag is false for a dialog below the top
  // one, for a disabled frame and beneath a message box.
  if (focused && cursor) {
    t.ShowCursorAt(
        r.x + Columns(std::wstring_view(text).substr(size_t(v.first), size_t(v.cursor - v.first))),
        r.y);
  }
}

void DrawPushButton(Terminal& t, const Window& w, const Rect& r, bool focused) {
  const std::wstring label = Decode(w.text);
  // Where the look cannot show it, a disabled button has dashes for its
  // brackets: "- Install -".
  const bool marked = !w.enabled && t.MarksDisabled();
  const wchar_t open = marked ? L'-' : L'<', close = marked ? L'-' : L'>';
  std::wstring shown = open + (L" " + label + L" ") + close;
  // The inner blanks go first: "< Install >" takes 11 cells, "<Install>" 9. In 8 cells Fit then
  // drops the closing bracket.
  if (Columns(shown) > r.w) shown = open + label + close;
  const Look look = !w.enabled ? Look::Disabled : focused ? Look::ButtonFocus : Look::Button;
  std::wstring_view fits = Fit(shown, r.w);
  t.Put(r.x + (r.w - Columns(fits)) / 2, r.y, fits, r.w, look);
}

void DrawCheckBox(Terminal& t, const Window& w, const Rect& r, bool focused) {
  std::wstring mark = w.check ? L"[x]" : L"[ ]";
  if (!w.enabled && t.MarksDisabled()) mark = w.check ? L"-x-" : L"- -";
  const Look markLook = !w.enabled ? Look::Disabled : focused ? Look::ButtonFocus : Look::Button;
  t.Put(r.x, r.y, mark, r.w, markLook);
  if (!w.text.empty() && r.w > 4) {
    // Fit returns a view into Decode's temporary string, which lives only to the end of this
    // statement; a view stored for later would dangle.
    t.Put(r.x + 4, r.y, Fit(Decode(w.text), r.w - 4), r.w - 4,
          w.enabled ? Look::Dialog : Look::Disabled, Colour(w));
  }
}

// The inside of a list or multi-line field.
Rect Inside(const Window& w, const Rect& r) {
  // Framed refuses less than 3 cells either way, so a framed inside keeps at least one cell.
  return Framed(w, r) ? Rect{r.x + 1, r.y + 1, r.w - 2, r.h - 2} : r;
}

// Marks on the frame's right line that say there is more above or below.
void ScrollMarks(Terminal& t, const Rect& r, bool above, bool below, Look look) {
  // Both marks sit on rows inside the frame, which leaves its corners whole.
  if (above) t.PutArrow(r.Right() - 1, r.y + 1, Terminal::Arrow::Up, look);
  if (below) t.PutArrow(r.Right() - 1, r.Bottom() - 2, Terminal::Arrow::Down, look);
}

// The frame (in the title's look while the control has the keyboard) and
// the face of a list or multi-line field.
struct Face {
  // DrawList and DrawMle unpack these members by position, so their order matters.
  Rect in;
  Look frame, base;
};
Face DrawFace(Terminal& t, const Window& w, const Rect& r, bool focused) {
  Face f{Inside(w, r),
         !w.enabled ? Look::Disabled
         : focused  ? Look::Title
                    : Look::Dialog,
         w.enabled ? Look::Pane : Look::Disabled};
  if (Framed(w, r)) t.Frame(r, f.frame);
  t.Fill(f.in, f.base);
  return f;
}

void DrawList(Terminal& t, const Window& w, const Rect& r, ControlView& v, bool focused) {
  const auto [in, frameLook, base] = DrawFace(t, w, r, focused);
  const int count = int(w.items.size());
  // The back end pages by this number and checks clicked rows against it; it is kept at 1 or more
  // even when the inside has no height.
  v.page = std::max(in.h, 1);
  // A selection that changed is brought into view; scrolling by the wheel
  // leaves it where it is until then.
  if (w.selection != v.shownSelection) {
    if (w.selection >= 0) {
      if (w.selection < v.first) v.first = int(w.selection);
      // The selection becomes the last visible row: item 12 in 5 rows gives first = 8, showing 8
      // to 12.
      if (w.selection >= v.first + in.h) v.first = int(w.selection) - in.h + 1;
    }
    v.shownSelection = w.selection;
  }
  // The wheel only stops at 0, so the lower end is enforced here: 20 items in 5 rows scroll to 15
  // at most.
  v.first = std::clamp(v.first, 0, std::max(0, count - in.h));
  int widest = 0;
  // Measured over the whole list, not just the visible rows, so that scrolling up or down does not
  // shift the column limit.
  for (const std::string& item : w.items) widest = std::max(widest, Columns(Decode(item)));
  v.column = std::clamp(v.column, 0, std::max(0, widest - in.w));
  for (int row = 0; row < in.h && v.first + row < count; ++row) {
    const int i = v.first + row;
    const std::wstring item = Decode(w.items[size_t(i)]);
    Look look = base;
    if (i == w.selection && w.enabled) look = focused ? Look::SelectedFocus : Look::Selected;
    // The whole row is filled first, so the selection bar reaches across the inside even for a
    // short item.
    t.Fill(Rect{in.x, in.y + row, in.w, 1}, look);
    // substr throws when its start lies past the end; an item shorter than the scrolled column
    // becomes empty instead.
    std::wstring_view shown =
        std::wstring_view(item).substr(std::min(item.size(), size_t(v.column)));
    t.Put(in.x, in.y + row, shown, in.w, look);
  }
  if (Framed(w, r)) ScrollMarks(t, r, v.first > 0, v.first + in.h < count, frameLook);
}

void DrawMle(Terminal& t, const Window& w, const Rect& r, ControlView& v, bool focused) {
  const auto [in, frameLook, base] = DrawFace(t, w, r, focused);
  std::vector<std::wstring> lines;
  const std::wstring text = Decode(w.text);
  if (w.style & MLS_WORDWRAP) {
    lines = Wrap(text, in.w);
  } else {
    // Without word wrap the width is set at 1048576 columns, so in practice only the text's own
    // line ends split it.
    lines = Wrap(text, 1 << 20);
  }
  v.lines = int(lines.size());
  v.page = std::max(in.h, 1);
  // The End key sets first to the line count, and this turns it into the last full page: 30 lines
  // in 10 rows give 20.
  v.first = std::clamp(v.first, 0, std::max(0, v.lines - in.h));
  for (int row = 0; row < in.h && v.first + row < v.lines; ++row) {
    t.Put(in.x, in.y + row, lines[size_t(v.first + row)], in.w, base);
  }
  if (Framed(w, r)) ScrollMarks(t, r, v.first > 0, v.first + in.h < v.lines, frameLook);
}

}  // namespace

// Drawing and RowInside both ask here, so a click is counted from the same first row that was
// drawn. A control too small for a frame gives all its cells to its content.
bool Framed(const Window& w, const Rect& r) {
  if (r.h < 3 || r.w < 3) return false;
  return w.cls == WindowClass::ListBox || (w.cls == WindowClass::Mle && (w.style & MLS_BORDER));
}

// Callers must check the range: with a frame at row 5, a click on row 6 gives 0 and one on the
// frame itself gives -1.
int RowInside(const Window& w, const Rect& r, int y) { return y - Inside(w, r).y; }

void DrawDialog(Terminal& t, const Window& frame, const DialogLayout& l, DialogState& state,
                bool cursor) {
  t.Fill(l.outer, Look::Dialog);
  const std::wstring title = Decode(frame.text);
  if (l.framed) {
    t.Frame(l.outer, Look::Dialog);
    const std::wstring band = L" " + title + L" ";
    // The limit of two cells less keeps the title off the frame's corners.
    std::wstring_view fits = Fit(band, l.outer.w - 2);
    t.Put(l.outer.x + (l.outer.w - Columns(fits)) / 2, l.titleRow, fits, l.outer.w - 2,
          Look::Title);
  } else {
    const Rect bar{l.outer.x, l.titleRow, l.outer.w, 1};
    t.Fill(bar, Look::Title);
    std::wstring_view fits = Fit(title, bar.w);
    t.Put(bar.x + (bar.w - Columns(fits)) / 2, bar.y, fits, bar.w, Look::Title);
  }
  // Group boxes first: what they frame is drawn over them.
  for (int pass = 0; pass < 2; ++pass) {
    for (HWND child : frame.children) {
      const Window* w = Find(child);
      auto at = l.controls.find(child);
      if (!w || at == l.controls.end()) continue;
      // Skips a child whose turn is in the other pass: group boxes are drawn in pass 0, the rest
      // in pass 1.
      if ((pass == 0) != IsGroupBox(*w)) continue;
      const Rect& r = at->second;
      // A reference, so what the draw functions correct or record lasts until the next key or
      // drawing.
      ControlView& v = state.views[child];
      const bool focused = child == state.focus;
      switch (w->cls) {
        case WindowClass::Frame: break;
        case WindowClass::Static:
          if (IsGroupBox(*w)) {
            DrawGroupBox(t, *w, r);
          } else {
            PutAligned(t, r, Decode(w->text), w->style, w->enabled ? Look::Dialog : Look::Disabled,
                       Colour(*w));
          }
          break;
        case WindowClass::EntryField: DrawEntryField(t, *w, r, v, focused, cursor); break;
        case WindowClass::Button:
          if (IsCheckBox(*w)) {
            DrawCheckBox(t, *w, r, focused);
          } else {
            DrawPushButton(t, *w, r, focused);
          }
          break;
        case WindowClass::ListBox: DrawList(t, *w, r, v, focused); break;
        case WindowClass::Mle: DrawMle(t, *w, r, v, focused); break;
      }
    }
  }
}

// Stands in for the dialogs while the terminal is below the minimum size. The message can offer
// Escape because the back end handles that key before its own size check.
void DrawTooSmall(Terminal& t) {
  const int cols = t.Cols(), rows = t.Rows();
  t.Fill(Rect{0, 0, cols, rows}, Look::Screen);
  const std::wstring lines[] = {
      L"The terminal is " + std::to_wstring(cols) + L" x " + std::to_wstring(rows) + L".",
      L"The installer needs at least " + std::to_wstring(kMinCols) + L" x " +
          std::to_wstring(kMinRows) + L":",
      L"make the terminal larger, or press Escape to cancel.",
  };
  // Centres the three lines: 10 rows put them on 4, 5 and 6. With a single row the start would be
  // -1 and is held at 0.
  const int top = std::max(0, rows / 2 - 1);
  for (int i = 0; i < 3; ++i) {
    std::wstring_view fits = Fit(lines[i], cols);
    t.Put(std::max(0, (cols - Columns(fits)) / 2), top + i, fits, cols, Look::Screen);
  }
}

}  // namespace pm::tty
