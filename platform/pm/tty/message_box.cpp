/*
 * Shows a modal message box on a character terminal and returns the answer of the button chosen.
 * RunBox goes round a loop: lay the box out for the terminal's present size, draw it over the
 * dialog, take all waiting keys, and sleep only when there were none. One layout serves both the
 * drawing and the hit test of clicks in a round, so the two agree. Between rounds only the focused
 * button and a wish for a full repaint are carried over.
 */
#include "platform/pm/tty/message_box.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "platform/pm/backend.h"
#include "platform/pm/keyboard.h"
#include "platform/pm/tty/text.h"

namespace pm::tty {
namespace {

// A text wider than this is wrapped, unless the caption is wider still.
constexpr int kTextWidth = 64;

// Rectangles are in screen cells. buttons runs parallel to the BoxButton list, index for index,
// which DrawBox and the click test rely on.
struct BoxLayout {
  Rect box;
  std::wstring title;
  std::vector<std::wstring> lines;
  std::vector<Rect> buttons;
};

std::wstring Label(const BoxButton& b) { return L"< " + Decode(b.label) + L" >"; }

BoxLayout LayOutBox(int cols, int rows, std::string_view text, std::string_view caption,
                    const std::vector<BoxButton>& buttons, ULONG style) {
  BoxLayout l;
  const std::wstring kind = BoxKind(style);
  const std::wstring cap = Decode(caption);
  l.title = kind.empty() ? cap : cap.empty() ? kind : kind + L": " + cap;
  int buttonCols = 0;
  // Each label is counted with a gap of two after it: labels of 6 and 10 columns give 20, and
  // centring takes the last gap off again, leaving 18.
  for (const BoxButton& b : buttons) buttonCols += Columns(Label(b)) + 2;
  const int maxW = std::max(cols - 2, 12);
  const std::wstring body = Decode(text);
  int width = std::max({Columns(l.title) + 6, buttonCols + 4, 24});
  // In 80 columns a body of 100 asks for 64 + 4 = 68 and is wrapped at 64, if title and buttons
  // need no more.
  width = std::max(width, std::min(Columns(body), kTextWidth) + 4);
  // The terminal's limit comes last and overrules the title and the buttons. As maxW is at least
  // 12, Wrap gets at least 8 columns.
  width = std::min(width, maxW);
  l.lines = Wrap(body, width - 4);
  // Five rows go to the surround and one is spare: 24 rows allow 18 lines, a box 23 high. Lines
  // beyond that are dropped.
  const int maxLines = std::max(1, rows - 6);
  if (int(l.lines.size()) > maxLines) l.lines.resize(size_t(maxLines));
  const int height = int(l.lines.size()) + 5;  // frame, blank, text, blank, buttons, frame
  l.box = Rect{std::max(0, (cols - width) / 2), std::max(0, (rows - height) / 2), width, height};
  int x = l.box.x + (width - (buttonCols - 2)) / 2;
  for (const BoxButton& b : buttons) {
    const int w = Columns(Label(b));
    // The row just above the bottom frame line: a box at row 0 and 23 high has its buttons on row
    // 21.
    l.buttons.push_back(Rect{x, l.box.Bottom() - 2, w, 1});
    x += w + 2;
  }
  return l;
}

void DrawBox(Terminal& t, const BoxLayout& l, const std::vector<BoxButton>& buttons, size_t focus,
             ULONG style) {
  // The order matters: the fill would wipe out the rest, and the title is put over the frame's top
  // line.
  t.Fill(l.box, Look::Dialog);
  t.Frame(l.box, Look::Dialog);
  const Look titleLook = MessageBoxIcon(style) == MB_ERROR     ? Look::ErrorTitle
                         : MessageBoxIcon(style) == MB_WARNING ? Look::WarningTitle
                                                               : Look::Title;
  // A caption too long for the frame loses its middle, not the path's end.
  const std::wstring band = L" " + ElideMiddle(l.title, l.box.w - 4) + L" ";
  std::wstring_view fits = Fit(band, l.box.w - 2);
  t.Put(l.box.x + (l.box.w - Columns(fits)) / 2, l.box.y, fits, l.box.w - 2, titleLook);
  for (size_t i = 0; i < l.lines.size(); ++i)
    t.Put(l.box.x + 2, l.box.y + 2 + int(i), l.lines[i], l.box.w - 4, Look::Dialog);
  for (size_t i = 0; i < buttons.size(); ++i) {
    const Rect& r = l.buttons[i];
    t.Put(r.x, r.y, Label(buttons[i]), r.w, i == focus ? Look::ButtonFocus : Look::Button);
  }
}

}  // namespace

// Gives a string for every style, not null, since LayOutBox builds a wstring from it.
const wchar_t* BoxKind(ULONG style) {
  switch (MessageBoxIcon(style)) {
    case MB_ERROR: return L"Error";
    case MB_WARNING: return L"Warning";
    case MB_INFORMATION: return L"Information";
    case MB_ICONQUESTION: return L"Question";
    default: return L"";
  }
}

ULONG RunBox(Terminal& t, const std::function<void()>& drawBelow, std::string_view text,
             std::string_view caption, ULONG style) {
  const std::vector<BoxButton> buttons = BoxButtons(style);
  // There must be at least one button: focus indexes the list, and the arrow keys divide by its
  // size.
  size_t focus = DefaultBoxButton(style, buttons.size());
  const ULONG closing = BoxAnswer(style, false);
  bool repaint = false;
  for (;;) {
    // Asked at the start of every round, so that a hang-up which ends the wait closes the box as
    // Escape does.
    if (t.HungUp()) return closing;
    if (t.TakeResize()) repaint = true;
    const BoxLayout l = LayOutBox(t.Cols(), t.Rows(), text, caption, buttons, style);
    // The dialog is drawn again each round before the box, which covers part of it and may have
    // moved after a resize.
    drawBelow();
    DrawBox(t, l, buttons, focus, style);
    t.HideCursor();
    t.Show(repaint);
    // Cleared only once Show has used it; a Redraw key read below therefore takes effect in the
    // next round.
    repaint = false;
    bool any = false;
    for (Key k = t.Read(); k.kind != Key::Kind::None; k = t.Read()) {
      any = true;
      using K = Key::Kind;
      switch (k.kind) {
        case K::Escape: return closing;
        case K::Enter: return buttons[focus].answer;
        case K::Char:
          if (k.ch == L' ') return buttons[focus].answer;
          for (const BoxButton& b : buttons) {
            // Case is ignored, and when two labels begin with the same letter the earlier button
            // answers.
            if (std::towlower(wint_t(b.label[0])) == std::towlower(wint_t(k.ch))) return b.answer;
          }
          break;
        case K::Tab:
        case K::Right:
        case K::Down: focus = (focus + 1) % buttons.size(); break;
        case K::BackTab:
        case K::Left:
        // The size is added first because focus is unsigned: from 0 of 3 this gives 2, whereas 0 -
        // 1 would wrap round and come out as 0 again.
        case K::Up: focus = (focus + buttons.size() - 1) % buttons.size(); break;
        case K::Click:
          for (size_t i = 0; i < buttons.size(); ++i) {
            if (l.buttons[i].Contains(k.x, k.y)) return buttons[i].answer;
          }
          break;
        case K::Redraw: repaint = true; break;
        default: break;
      }
    }
    // After any key the loop goes round first, so a moved focus is on the screen before the wait
    // begins.
    if (!any) t.Wait(-1);  // until a key, a click or a signal
  }
}

}  // namespace pm::tty
