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
  // Back from pixels to dialog units.
  auto duX = [&](LONG px) { return double(px) * 4.0 / double(std::max(charWidth, 1)); };
  auto duY = [&](LONG px) { return double(px) * 8.0 / double(std::max(charHeight, 1)); };
  const double cxDu = std::max(duX(frame.cx), 1.0);
  const double cyDu = std::max(duY(frame.cy), 1.0);

  l.framed = cols >= kFrameFromCols && rows >= kFrameFromRows;
  const int frameCols = l.framed ? 2 : 0;
  const int frameRows = l.framed ? 2 : 1;  // without a frame, the title row alone
  const int margin = l.framed ? 2 : 0;
  const int innerW =
      std::max(1, std::min(cols - frameCols - margin, int(std::ceil(cxDu / kMinUnitsPerCol))));
  const int innerH =
      std::max(1, std::min(rows - frameRows - margin, int(std::ceil(cyDu / kMinUnitsPerRow))));
  l.outer =
      Rect{std::max(0, (cols - innerW - frameCols) / 2),
           std::max(0, (rows - innerH - frameRows) / 2), innerW + frameCols, innerH + frameRows};
  l.inner = Rect{l.outer.x + (l.framed ? 1 : 0), l.outer.y + 1, innerW, innerH};
  l.titleRow = l.outer.y;

  const double sx = innerW / cxDu, sy = innerH / cyDu;
  auto col = [&](double du) { return std::clamp(Round(du * sx), 0, innerW); };
  auto row = [&](double duFromTop) { return std::clamp(Round(duFromTop * sy), 0, innerH); };

  struct Placed {
    const Window* w;
    Rect r;                 // relative to inner
    double x0, y0, x1, y1;  // the template's rectangle, dialog units from the top left
  };
  std::vector<Placed> placed;
  for (HWND child : frame.children) {
    const Window* w = Find(child);
    if (!w || !w->visible) continue;
    const double x = duX(w->x), cx = duX(w->cx);
    const double top = cyDu - (duY(w->y) + duY(w->cy)), cy = duY(w->cy);
    Rect r;
    r.x = col(x);
    r.w = std::max(1, col(x + cx) - r.x);
    if (IsOneLine(*w)) {
      r.y = std::clamp(int(std::floor((top + cy / 2) * sy)), 0, innerH - 1);
      r.h = 1;
    } else {
      r.y = row(top);
      r.h = std::max(row(top + cy) - r.y, 3);
      if (r.y + r.h > innerH) r.y = std::max(0, innerH - r.h);
    }
    if (r.x + r.w > innerW) r.w = std::max(1, innerW - r.x);
    placed.push_back({w, r, x, top, x + cx, top + cy});
  }

  // What the template puts inside a group box stays inside its frame, also
  // where rounding would put an edge on the frame's line.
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

  // Cells of a row that another control takes: a group box only on its
  // frame lines.
  auto takenBy = [&](size_t self, int x, int y) -> const Window* {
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
  };
  // A static text or check box too long for its rectangle spills into free cells: a
  // right-aligned one leftwards first, any other rightwards first. A blank
  // stays between two texts; a field or button, drawn in its own colours,
  // and a check box, which begins with its mark, may follow at once.
  for (size_t i = 0; i < placed.size(); ++i) {
    const Window& w = *placed[i].w;
    const int need = Needed(w);
    if (need == 0) continue;
    Rect& r = placed[i].r;
    auto free = [&](int x) { return x >= 0 && x < innerW && !takenBy(i, x, r.y); };
    auto text = [&](int x) {
      if (w.cls != WindowClass::Static) return false;
      const Window* o = x >= 0 && x < innerW ? takenBy(i, x, r.y) : nullptr;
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

  // Two one-line controls that meet on a row: the right one begins a cell
  // later, so that a label never runs into its neighbour.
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

  for (const Placed& p : placed) {
    l.controls[p.w->handle] = Rect{l.inner.x + p.r.x, l.inner.y + p.r.y, p.r.w, p.r.h};
  }
  return l;
}

}  // namespace pm::tty
