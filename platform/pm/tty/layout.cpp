#include "platform/pm/tty/layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/pm/tty/text.h"

namespace pm::tty {
namespace {

// The dialog is not drawn larger than this many dialog units a cell: beyond
// it, one-line controls would stand far apart with nothing gained.
constexpr double kMinUnitsPerCol = 3.5;
constexpr double kMinUnitsPerRow = 6.0;
// From this size on the dialog gets a frame and a cell of the terminal's
// own colour round it; below, it takes the whole width and the title row
// stands at its top.
constexpr int kFrameFromCols = 90;
constexpr int kFrameFromRows = 26;

bool IsGroupBox(const Window& w) {
  return w.cls == WindowClass::Static && (w.style & 0x000Fu) == SS_GROUPBOX;
}

int Round(double v) { return int(std::floor(v + 0.5)); }

bool IsCheckBox(const Window& w) {
  const ULONG kind = w.style & 0x000Fu;
  return w.cls == WindowClass::Button && (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX);
}

// The columns a text or check box needs to be shown whole ("[x] " and its
// text); 0 for a control that does not spill.
int Needed(const Window& w) {
  if (w.cls == WindowClass::Static && !IsGroupBox(w)) return Columns(Decode(w.text));
  if (IsCheckBox(w)) return w.text.empty() ? 3 : 4 + Columns(Decode(w.text));
  return 0;
}

// The dialog's scale: dialog units to cells, and the size of its inside.
struct Scale {
  double charWidth, charHeight;  // the font of the dialog units
  double cxDu, cyDu;             // the dialog's size in dialog units
  int innerW, innerH;            // its inside in cells
  double sx, sy;                 // cells a dialog unit
  double DuX(LONG px) const { return double(px) * 4.0 / charWidth; }
  double DuY(LONG px) const { return double(px) * 8.0 / charHeight; }
  int Col(double du) const { return std::clamp(Round(du * sx), 0, innerW); }
  int Row(double duFromTop) const { return std::clamp(Round(duFromTop * sy), 0, innerH); }
};

// The dialog centred in the terminal, framed when there is room: its outer
// and inner rectangles and title row into l, and the scale of its inside.
Scale PlaceDialog(const Window& frame, int cols, int rows, int charWidth, int charHeight,
                  DialogLayout& l) {
  Scale s{};
  // Back from pixels to dialog units.
  s.charWidth = double(std::max(charWidth, 1));
  s.charHeight = double(std::max(charHeight, 1));
  s.cxDu = std::max(s.DuX(frame.cx), 1.0);
  s.cyDu = std::max(s.DuY(frame.cy), 1.0);

  l.framed = cols >= kFrameFromCols && rows >= kFrameFromRows;
  const int frameCols = l.framed ? 2 : 0;
  const int frameRows = l.framed ? 2 : 1;  // without a frame, the title row alone
  const int margin = l.framed ? 2 : 0;
  s.innerW =
      std::max(1, std::min(cols - frameCols - margin, int(std::ceil(s.cxDu / kMinUnitsPerCol))));
  s.innerH =
      std::max(1, std::min(rows - frameRows - margin, int(std::ceil(s.cyDu / kMinUnitsPerRow))));
  l.outer = Rect{std::max(0, (cols - s.innerW - frameCols) / 2),
                 std::max(0, (rows - s.innerH - frameRows) / 2), s.innerW + frameCols,
                 s.innerH + frameRows};
  l.inner = Rect{l.outer.x + (l.framed ? 1 : 0), l.outer.y + 1, s.innerW, s.innerH};
  l.titleRow = l.outer.y;
  s.sx = s.innerW / s.cxDu;
  s.sy = s.innerH / s.cyDu;
  return s;
}

struct Placed {
  const Window* w;
  Rect r;                 // relative to inner
  double x0, y0, x1, y1;  // the template's rectangle, dialog units from the top left
};

// Every visible control at its template rectangle, scaled: a one-line
// control on the row at its middle, the others at least three rows high.
std::vector<Placed> PlaceControls(const Window& frame, const Scale& s) {
  std::vector<Placed> placed;
  for (HWND child : frame.children) {
    const Window* w = Find(child);
    if (!w || !w->visible) continue;
    const double x = s.DuX(w->x), cx = s.DuX(w->cx);
    const double top = s.cyDu - (s.DuY(w->y) + s.DuY(w->cy)), cy = s.DuY(w->cy);
    Rect r;
    r.x = s.Col(x);
    r.w = std::max(1, s.Col(x + cx) - r.x);
    if (IsOneLine(*w)) {
      r.y = std::clamp(int(std::floor((top + cy / 2) * s.sy)), 0, s.innerH - 1);
      r.h = 1;
    } else {
      r.y = s.Row(top);
      r.h = std::max(s.Row(top + cy) - r.y, 3);
      if (r.y + r.h > s.innerH) r.y = std::max(0, s.innerH - r.h);
    }
    if (r.x + r.w > s.innerW) r.w = std::max(1, s.innerW - r.x);
    placed.push_back({w, r, x, top, x + cx, top + cy});
  }
  return placed;
}

// What the template puts inside a group box stays inside its frame, also
// where rounding would put an edge on the frame's line.
void KeepInsideGroupBoxes(std::vector<Placed>& placed) {
  for (const Placed& g : placed) {
    if (!IsGroupBox(*g.w)) continue;
    for (Placed& p : placed) {
      if (&p == &g || p.x0 < g.x0 || p.x1 > g.x1 || p.y0 < g.y0 || p.y1 > g.y1) continue;
      Rect& r = p.r;
      const Rect in{g.r.x + 1, g.r.y + 1, g.r.w - 2, g.r.h - 2};
      if (in.w < 1 || in.h < 1) continue;
      if (r.x < in.x) {
        r.w -= in.x - r.x;
        r.x = in.x;
      }
      if (r.Right() > in.Right()) r.w = in.Right() - r.x;
      if (r.y < in.y) {
        r.h -= in.y - r.y;
        r.y = in.y;
      }
      if (r.Bottom() > in.Bottom()) r.h = in.Bottom() - r.y;
      r.w = std::max(r.w, 1);
      r.h = std::max(r.h, 1);
    }
  }
}

// The control other than self that takes a cell: a group box only on its
// frame lines.
const Window* TakenBy(const std::vector<Placed>& placed, size_t self, int x, int y) {
  for (size_t i = 0; i < placed.size(); ++i) {
    if (i == self) continue;
    const Rect& r = placed[i].r;
    if (!r.Contains(x, y)) continue;
    if (IsGroupBox(*placed[i].w)) {
      if (x == r.x || x == r.Right() - 1 || y == r.y || y == r.Bottom() - 1) return placed[i].w;
      continue;
    }
    return placed[i].w;
  }
  return nullptr;
}

// A static text or check box too long for its rectangle spills into free cells: a
// right-aligned one leftwards first, any other rightwards first. A blank
// stays between two texts; a field or button, drawn in its own colours,
// and a check box, which begins with its mark, may follow at once.
void SpillLongTexts(std::vector<Placed>& placed, int innerW) {
  for (size_t i = 0; i < placed.size(); ++i) {
    const Window& w = *placed[i].w;
    const int need = Needed(w);
    if (need == 0) continue;
    Rect& r = placed[i].r;
    auto free = [&](int x) { return x >= 0 && x < innerW && !TakenBy(placed, i, x, r.y); };
    auto text = [&](int x) {
      if (w.cls != WindowClass::Static) return false;
      const Window* o = x >= 0 && x < innerW ? TakenBy(placed, i, x, r.y) : nullptr;
      return o && o->cls == WindowClass::Static && !IsGroupBox(*o);
    };
    auto grow = [&](bool left) {
      while (r.w < need) {
        const int x = left ? r.x - 1 : r.Right();
        if (!free(x) || text(left ? x - 1 : x + 1)) return;
        if (left) --r.x;
        ++r.w;
      }
    };
    const bool right = w.cls == WindowClass::Static && (w.style & DT_RIGHT) != 0;
    grow(right);
    grow(!right);
  }
}

// Two one-line controls that meet on a row: the right one begins a cell
// later, so that a label never runs into its neighbour.
void SeparateNeighbours(std::vector<Placed>& placed) {
  for (Placed& b : placed) {
    if (b.r.h != 1 || b.r.w < 2) continue;
    for (const Placed& a : placed) {
      if (&a == &b || a.r.h != 1 || a.r.y != b.r.y || a.r.Right() != b.r.x) continue;
      // A check box begins with its mark and a button with its bracket.
      if (a.w->cls != WindowClass::Static || b.w->cls == WindowClass::Button) continue;
      ++b.r.x;
      --b.r.w;
      break;
    }
  }
}

}  // namespace

bool IsOneLine(const Window& w) {
  switch (w.cls) {
    case WindowClass::Static: return !IsGroupBox(w);
    case WindowClass::EntryField:
    case WindowClass::Button: return true;
    default: return false;
  }
}

DialogLayout LayOut(const Window& frame, int cols, int rows, int charWidth, int charHeight) {
  DialogLayout l;
  const Scale scale = PlaceDialog(frame, cols, rows, charWidth, charHeight, l);
  std::vector<Placed> placed = PlaceControls(frame, scale);
  KeepInsideGroupBoxes(placed);
  SpillLongTexts(placed, scale.innerW);
  SeparateNeighbours(placed);
  for (const Placed& p : placed) {
    l.controls[p.w->handle] = Rect{l.inner.x + p.r.x, l.inner.y + p.r.y, p.r.w, p.r.h};
  }
  return l;
}

}  // namespace pm::tty
