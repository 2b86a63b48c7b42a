#include "platform/pm/fltk/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace pm::fltk {

Fl_Color ColorFromIndex(LONG index, Fl_Color fallback) {
  switch (index) {
    case CLR_WHITE: return FL_WHITE;
    case CLR_BLACK: return FL_BLACK;
    case CLR_BLUE: return fl_rgb_color(0, 0, 255);
    case CLR_RED: return fl_rgb_color(255, 0, 0);
    case CLR_PINK: return fl_rgb_color(255, 0, 255);
    case CLR_GREEN: return fl_rgb_color(0, 255, 0);
    case CLR_CYAN: return fl_rgb_color(0, 255, 255);
    case CLR_YELLOW: return fl_rgb_color(255, 255, 0);
    case CLR_NEUTRAL: return FL_BLACK;
    case CLR_DARKGRAY: return fl_rgb_color(128, 128, 128);
    case CLR_DARKBLUE: return fl_rgb_color(0, 0, 128);
    case CLR_DARKRED: return fl_rgb_color(128, 0, 0);
    case CLR_DARKPINK: return fl_rgb_color(128, 0, 128);
    case CLR_DARKGREEN: return fl_rgb_color(0, 128, 0);
    case CLR_DARKCYAN: return fl_rgb_color(0, 128, 128);
    case CLR_BROWN: return fl_rgb_color(128, 128, 0);
    case CLR_PALEGRAY: return fl_rgb_color(204, 204, 204);
    default: return fallback;
  }
}

std::string UnixLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

void DrawPlainLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
  const char saved = fl_draw_shortcut;
  fl_draw_shortcut = 0;
  fl_font(label->font, label->size);
  fl_color(static_cast<Fl_Color>(label->color));
  fl_draw(label->value, x, y, w, h, align, label->image, 0);
  fl_draw_shortcut = saved;
}

void MeasurePlainLabel(const Fl_Label* label, int& w, int& h) {
  fl_font(label->font, label->size);
  fl_measure(label->value, w, h, 0);
}

Fl_Color TextColor(const Fl_Widget& w) {
  return w.active_r() ? w.labelcolor() : fl_inactive(w.labelcolor());
}

}  // namespace

Fl_Labeltype PlainLabel() {
  static const Fl_Labeltype type = [] {
    Fl::set_labeltype(FL_FREE_LABELTYPE, DrawPlainLabel, MeasurePlainLabel);
    return FL_FREE_LABELTYPE;
  }();
  return type;
}

PlainText::PlainText(int x, int y, int w, int h, Fl_Align align)
    : Fl_Widget(x, y, w, h), align_(align) {
  box(FL_FLAT_BOX);
  labelcolor(FL_FOREGROUND_COLOR);
}

void PlainText::SetText(std::string_view text) {
  if (text == text_) return;
  text_ = UnixLineEnds(text);
  redraw();
}

void PlainText::draw() {
  // The box clears what the previous text left.
  draw_box();
  fl_push_clip(x(), y(), w(), h());
  fl_font(kFont, kFontSize);
  fl_color(TextColor(*this));
  fl_draw(text_.c_str(), x(), y(), w(), h(), align_ | FL_ALIGN_INSIDE, nullptr, 0);
  fl_pop_clip();
}

GroupBox::GroupBox(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {
  box(FL_NO_BOX);
  labelcolor(FL_FOREGROUND_COLOR);
}

void GroupBox::SetText(std::string_view text) {
  text_ = UnixLineEnds(text);
  redraw();
}

void GroupBox::draw() {
  // No fill: the controls inside are siblings drawn after the box.
  fl_font(kFont, kFontSize);
  const int lineHeight = fl_height();
  const int top = y() + lineHeight / 2;
  fl_draw_box(FL_ENGRAVED_FRAME, x(), top, w(), std::max(0, h() - lineHeight / 2), color());
  if (text_.empty()) return;
  int textW = 0, textH = 0;
  fl_measure(text_.c_str(), textW, textH, 0);
  const int textX = x() + 8;
  const int room = std::max(0, w() - 16);
  fl_push_clip(textX - 2, y(), std::min(textW, room) + 4, lineHeight);
  fl_color(parent() ? parent()->color() : FL_BACKGROUND_COLOR);
  fl_rectf(textX - 2, y(), std::min(textW, room) + 4, lineHeight);
  fl_color(TextColor(*this));
  fl_draw(text_.c_str(), textX, y(), textW, lineHeight, FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
  fl_pop_clip();
}

BoxIcon::BoxIcon(int x, int y, int size, IconKind kind) : Fl_Widget(x, y, size, size), kind_(kind) {
  box(FL_NO_BOX);
}

void BoxIcon::draw() {
  const int s = std::min(w(), h());
  const int x0 = x(), y0 = y();
  auto glyph = [&](const char* text, Fl_Color colour) {
    fl_color(colour);
    fl_font(FL_HELVETICA_BOLD, s * 2 / 3);
    fl_draw(text, x0, y0, s, s, FL_ALIGN_CENTER, nullptr, 0);
  };
  switch (kind_) {
    case IconKind::kNone:
      return;
    case IconKind::kError: {
      fl_color(fl_rgb_color(200, 0, 0));
      fl_pie(x0, y0, s, s, 0, 360);
      fl_color(FL_WHITE);
      fl_line_style(FL_SOLID | FL_CAP_ROUND, std::max(2, s / 8));
      const int m = s * 3 / 10;
      fl_line(x0 + m, y0 + m, x0 + s - m, y0 + s - m);
      fl_line(x0 + s - m, y0 + m, x0 + m, y0 + s - m);
      fl_line_style(0);
      return;
    }
    case IconKind::kWarning:
      fl_color(fl_rgb_color(250, 200, 0));
      fl_polygon(x0 + s / 2, y0, x0 + s, y0 + s - 1, x0, y0 + s - 1);
      fl_color(FL_BLACK);
      fl_loop(x0 + s / 2, y0, x0 + s, y0 + s - 1, x0, y0 + s - 1);
      fl_font(FL_HELVETICA_BOLD, s * 2 / 3);
      fl_draw("!", x0, y0 + s / 6, s, s - s / 6, FL_ALIGN_CENTER, nullptr, 0);
      return;
    case IconKind::kQuestion:
    case IconKind::kInformation:
      fl_color(fl_rgb_color(0, 80, 200));
      fl_pie(x0, y0, s, s, 0, 360);
      glyph(kind_ == IconKind::kQuestion ? "?" : "i", FL_WHITE);
      return;
  }
}

}  // namespace pm::fltk
