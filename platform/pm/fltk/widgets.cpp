/*
 * Works out one display scale, fits text into pixel widths, and draws and steers the dialog
 * widgets built on both. ScaleFrom and XftDpiFrom are pure and leave the stored scale alone;
 * SetScale stores it, and Px and FontSize read it at each call, so sizes taken before SetScale are
 * those of 96 dpi. Text passes through UnixLineEnds, then ElideMiddle or WrapWords, which measure
 * through a callback. Where that callback is fl_width, the font must be set first, since fl_width
 * uses the current one. DialogWindow and ListBrowser hand their keys to a KeySink held by
 * reference, which must outlive them.
 */
#include "platform/pm/fltk/widgets.h"

#include "common/codepage.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pm::fltk {

namespace {
double gScale = 1.0;
}  // namespace

// Zero, a negative scale and NaN all fail the comparison and become 1, so Px never multiplies by
// them.
void SetScale(double scale) { gScale = scale > 0 ? scale : 1.0; }
double Scale() { return gScale; }
// Rounds to the nearest pixel, halves away from zero: Px(13) at scale 1.5 is 19.5 and gives 20.
int Px(int pixelsAt96Dpi) { return static_cast<int>(std::lround(pixelsAt96Dpi * gScale)); }
Fl_Fontsize FontSize() { return static_cast<Fl_Fontsize>(FontSizeAt(gScale)); }
// Never below 1, however small the scale. At 1.5 the size is 13 * 1.5 = 19.5, so 20.
int FontSizeAt(double scale) {
  return std::max(1, static_cast<int>(std::lround(kBaseFontSize * scale)));
}
// Gives the exact quotient, not the scale a size was first made from: 1.5 gives size 20, and 20
// gives 20 / 13, about 1.538. Put back into FontSizeAt, that gives 20 again.
double ScaleOfFontSize(int size) { return static_cast<double>(size) / kBaseFontSize; }

// A source that is missing, malformed or out of range is passed over for the next one, so a bad
// setting never stops the search.
double ScaleFrom(const ScaleSources& sources) {
  // An explicit factor is taken as given, within reason.
  if (sources.fltkScalingFactor && *sources.fltkScalingFactor) {
    char* end = nullptr;
    const double v = std::strtod(sources.fltkScalingFactor, &end);
    // The whole string must be a number: "2x" leaves end on the x and is ignored. The value is not
    // rounded to quarters and may be below 1, unlike one made from a DPI.
    if (*end == '\0' && std::isfinite(v) && v >= 0.5 && v <= 8) return v;
  }
  if (sources.gdkScale && *sources.gdkScale) {
    char* end = nullptr;
    const long v = std::strtol(sources.gdkScale, &end, 10);
    // Parsing stops at the point of "1.5", so a fraction is ignored here, not truncated.
    if (*end == '\0' && v >= 1 && v <= 8) return static_cast<double>(v);
  }
  for (const std::optional<double>& dpi : {sources.xftDpi, sources.physicalDpi}) {
    // The range also keeps out zero and absurd values, such as a screen that reports a wrong
    // physical size.
    if (!dpi || !std::isfinite(*dpi) || *dpi < 24 || *dpi > 2000) continue;
    // 110 dpi: 110 / 96 * 4 is about 4.58, rounds to 5, and gives 1.25. 72 dpi gives 0.75, which
    // is raised to 1.
    return std::max(1.0, std::round(*dpi / 96.0 * 4.0) / 4.0);
  }
  return 1.0;
}

// Reads the string line by line and returns the first usable value; a matching line with a bad
// value does not end the search.
std::optional<double> XftDpiFrom(std::string_view resources) {
  while (!resources.empty()) {
    const size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    // A last line without LF leaves end at npos; emptying the rest then ends the loop.
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    // The name must match exactly, case included; blanks are dropped after it but not before it.
    if (key != "Xft.dpi") continue;
    // strtod needs a terminating NUL, which a view into the middle of the resources does not have,
    // hence the copy.
    const std::string value(line.substr(colon + 1));
    char* after = nullptr;
    const double dpi = std::strtod(value.c_str(), &after);
    while (*after == ' ' || *after == '\t' || *after == '\r') ++after;
    // An empty value leaves after at the start. A value of blanks alone moves it past them in the
    // skip above, and is then refused because dpi is 0.
    if (after != value.c_str() && *after == '\0' && std::isfinite(dpi) && dpi > 0) return dpi;
  }
  return std::nullopt;
}

namespace {

// Steps over whole UTF-8 sequences, so that a cut never splits a character.
size_t NextStart(std::string_view s, size_t i) {
  // Bytes of the form 10xxxxxx continue a character, so from the start of a two-byte one this
  // moves on by 2. At the end of s it returns one past the size, which callers must rule out by
  // their own bounds.
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}
size_t PreviousStart(std::string_view s, size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

// Starts from the smallest cut and lets both sides grow toward the middle while the result fits.
// With every character 1 wide and width 15, "C:\OS2\HELP\README" starts as "C:\...\README" (13),
// gains an O, then a P, and ends as "C:\O...P\README".
std::string ElideMiddle(std::string_view text, double width, const MeasureFn& measure) {
  if (measure(text) <= width) return std::string(text);
  static constexpr std::string_view kDots = "...";
  // head: text[0, h); tail: text[t, end).
  auto shown = [&](size_t h, size_t t) {
    return std::string(text.substr(0, h)) + std::string(kDots) + std::string(text.substr(t));
  };
  // Head and tail may meet but not overlap, or characters would be shown twice.
  auto fits = [&](size_t h, size_t t) { return h <= t && measure(shown(h, t)) <= width; };
  size_t h = 0, t = text.size();
  const size_t first = text.find('\\'), last = text.rfind('\\');
  // Needs two different backslashes. With one or none, or when drive and last part do not fit
  // together, both sides grow from nothing.
  if (first != std::string_view::npos && first < last && fits(first + 1, last)) {
    h = first + 1;
    t = last;
  } else if (!fits(0, text.size())) {
    // The dots are returned even when they are wider than width, so a caller that must not overrun
    // has to clip.
    return std::string(kDots);
  }
  // The sides take turns, one character each. One that no longer fits does not stop the other, as
  // a narrow character may still go in; a round without growth ends the loop.
  for (bool grew = true; grew;) {
    grew = false;
    if (const size_t more = NextStart(text, h); h < t && more <= t && fits(more, t)) {
      h = more;
      grew = true;
    }
    if (const size_t more = PreviousStart(text, t); h < t && more >= h && fits(h, more)) {
      t = more;
      grew = true;
    }
  }
  return shown(h, t);
}

namespace {

// The blanks are kept with the word so that runs of several survive inside a line, yet can be
// dropped when the word starts a new one.
struct Word {
  std::string blanks;  // before the word
  std::string text;
};

// An optional minus and at least one digit: "-5" passes, "-" and "" do not.
bool IsNumber(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits at the space character alone; a tab stays part of its word.
std::vector<Word> Words(std::string_view line) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    Word w;
    while (i < line.size() && line[i] == ' ') w.blanks += line[i++];
    while (i < line.size() && line[i] != ' ') w.text += line[i++];
    if (w.text.empty()) break;  // trailing blanks are not shown
    words.push_back(std::move(w));
  }
  // "rc", "=", a number: one word, so the return code never stands alone.
  for (size_t k = 0; k + 2 < words.size(); ++k) {
    // "Failed rc = 5" becomes the two words "Failed" and "rc = 5", the inner blanks kept as
    // written.
    if (words[k].text == "rc" && words[k + 1].text == "=" && IsNumber(words[k + 2].text)) {
      words[k].text += words[k + 1].blanks + "=" + words[k + 2].blanks + words[k + 2].text;
      // Takes out the "=" and the number now joined to word k; the end of the range is exclusive.
      words.erase(words.begin() + long(k) + 1, words.begin() + long(k) + 3);
    }
  }
  return words;
}

}  // namespace

// Each paragraph is filled greedily, word by word. Empty paragraphs give empty lines: "a\n\nb"
// gives three lines, and "" gives one.
std::vector<std::string> WrapWords(std::string_view text, double width, const MeasureFn& measure) {
  std::vector<std::string> lines;
  // This string must live as long as the loop, since rest and paragraph are views into it.
  const std::string unix = UnixLineEnds(text);
  std::string_view rest = unix;
  for (bool more = true; more;) {
    const size_t end = rest.find('\n');
    more = end != std::string_view::npos;
    const std::string_view paragraph = rest.substr(0, end);
    if (more) rest = rest.substr(end + 1);
    std::string line;
    bool first = true;
    for (Word& w : Words(paragraph)) {
      // A paragraph keeps its indent; a wrapped line starts at its word.
      if (first) {
        // The first word skips the width test here; if indent and word are too wide together, the
        // cutting loop below deals with them.
        line = w.blanks;
        first = false;
      } else if (measure(line + w.blanks + w.text) <= width) {
        line += w.blanks + w.text;
        continue;
      } else {
        // The blanks before the word are dropped at the break. After the move the string's content
        // is unspecified, so it is cleared before use.
        lines.push_back(std::move(line));
        line.clear();
      }
      // A word wider than a line is cut where it reaches the edge.
      std::string_view word = w.text;
      // At width 4 with characters 1 wide, "abcdefghij" gives the lines "abcd" and "efgh", and
      // "ij" stays in line for the next word to join.
      while (measure(line + std::string(word)) > width && word.size() > 1) {
        size_t cut = 0;
        while (cut < word.size()) {
          const size_t next = NextStart(word, cut);
          if (measure(line + std::string(word.substr(0, next))) > width) break;
          cut = next;
        }
        // Takes one character even if it does not fit; with a cut of 0 the word would never shrink
        // and the loop would not end.
        if (cut == 0) cut = NextStart(word, 0);
        lines.push_back(line + std::string(word.substr(0, cut)));
        line.clear();
        word.remove_prefix(cut);
      }
      line += word;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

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

// Each CR writes an LF and swallows at most one LF right after it, so "\r\r\n" gives two line
// ends. The result is never longer than the input, so the reserved space is enough.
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

// The final 0 of fl_draw turns off '@' symbols. The '&' marks hang on the global fl_draw_shortcut,
// which is cleared for this call and put back for other widgets.
void DrawPlainLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
  const char saved = fl_draw_shortcut;
  fl_draw_shortcut = 0;
  fl_font(label->font, label->size);
  fl_color(static_cast<Fl_Color>(label->color));
  fl_draw(label->value, x, y, w, h, align, label->image, 0);
  fl_draw_shortcut = saved;
}

// Must use the same font and the same symbol setting as DrawPlainLabel, or the layout would
// reserve the wrong room.
void MeasurePlainLabel(const Fl_Label* label, int& w, int& h) {
  fl_font(label->font, label->size);
  fl_measure(label->value, w, h, 0);
}

// active_r also looks at the parents, so a text in a disabled group turns grey too.
Fl_Color TextColor(const Fl_Widget& w) {
  return w.active_r() ? w.labelcolor() : fl_inactive(w.labelcolor());
}

}  // namespace

Fl_Labeltype PlainLabel() {
  // The static initialiser runs once, so repeated calls do not register again. The type takes
  // FLTK's free slot: another set_labeltype on FL_FREE_LABELTYPE would replace these functions.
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
  std::string now = UnixLineEnds(text);
  // Compared after the line ends are converted, so the same text with CR LF causes no redraw.
  if (now == text_) return;
  text_ = std::move(now);
  // Must follow the assignment, because the tooltip is worked out from text_.
  UpdateTooltip();
  redraw();
}

// Sets the font before measuring, so the result holds outside draw too, as UpdateTooltip needs.
// Text with a line end is returned whole and left to the clip in draw.
std::string PlainText::Shown() {
  if (text_.find('\n') != std::string::npos) return text_;
  fl_font(kFont, FontSize());
  const auto measure = [](std::string_view s) {
    return fl_width(s.data(), static_cast<int>(s.size()));
  };
  if (measure(text_) <= w()) return text_;
  // A cut text stops short of its end by two wide letters, so that it never
  // reads on into a text beside it (the "Copy From" path into the heading).
  return ElideMiddle(text_, std::max(0.0, w() - measure("MM")), measure);
}

void PlainText::UpdateTooltip() {
  if (Shown() != text_) {
    // A difference means the text was cut. copy_tooltip keeps its own copy, so a later change of
    // text_ cannot leave the tooltip pointing at freed memory.
    copy_tooltip(text_.c_str());
  } else {
    tooltip(nullptr);
  }
}

void PlainText::resize(int x, int y, int w, int h) {
  Fl_Widget::resize(x, y, w, h);
  // Whether the text is cut depends on the width, so this comes after the base class has stored
  // the new one.
  UpdateTooltip();
}

int PlainText::handle(int event) {
  // Taking the pointer's entry is what lets the tooltip show.
  if (event == FL_ENTER || event == FL_LEAVE) return tooltip() ? 1 : 0;
  return Fl_Widget::handle(event);
}

void PlainText::draw() {
  // The box clears what the previous text left.
  draw_box();
  const std::string shown = Shown();
  // Text of several lines is not shortened by Shown, so the clip is what keeps it inside the
  // widget.
  fl_push_clip(x(), y(), w(), h());
  fl_font(kFont, FontSize());
  fl_color(TextColor(*this));
  fl_draw(shown.c_str(), x(), y(), w(), h(), align_ | FL_ALIGN_INSIDE, nullptr, 0);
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
  fl_font(kFont, FontSize());
  const int lineHeight = fl_height();
  // The frame's top edge runs through the middle of the caption line. With a line height of 16 it
  // starts 8 lower and is 8 shorter, so the bottom edge stays in place.
  const int top = y() + lineHeight / 2;
  fl_draw_box(FL_ENGRAVED_FRAME, x(), top, w(), std::max(0, h() - lineHeight / 2), color());
  if (text_.empty()) return;
  // A starting width of 0 tells fl_measure not to wrap.
  int textW = 0, textH = 0;
  fl_measure(text_.c_str(), textW, textH, 0);
  const int textX = x() + Px(8);
  const int room = std::max(0, w() - Px(16));
  const int pad = Px(2);
  fl_push_clip(textX - pad, y(), std::min(textW, room) + 2 * pad, lineHeight);
  // The caption's strip is painted in the parent's colour to break the frame line behind the text;
  // the box has no fill of its own to match.
  fl_color(parent() ? parent()->color() : FL_BACKGROUND_COLOR);
  fl_rectf(textX - pad, y(), std::min(textW, room) + 2 * pad, lineHeight);
  fl_color(TextColor(*this));
  fl_draw(text_.c_str(), textX, y(), textW, lineHeight, FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr,
          0);
  fl_pop_clip();
}

CheckBox::CheckBox(int x, int y, int w, int h) : Fl_Check_Button(x, y, w, h) {}

void CheckBox::draw() {
  const bool active = active_r();
  fl_color(color());
  fl_rectf(x(), y(), w(), h());
  // 13 pixels at 96 dpi, but at least 1 pixel clear above and below, and not under 6: a widget 12
  // high gets a box of 10.
  const int side = std::max(6, std::min(h() - 2, Px(13)));
  const int bx = x() + Px(1), by = y() + (h() - side) / 2;
  // A disabled box is filled grey like the dialog, its mark grey too.
  fl_draw_box(FL_DOWN_BOX, bx, by, side, side, active ? FL_BACKGROUND2_COLOR : color());
  if (value()) {
    fl_color(active ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
    fl_line_style(FL_SOLID | FL_CAP_ROUND | FL_JOIN_ROUND, std::max(2, side / 6));
    const int m = std::max(3, side / 4);
    // For a side of 13, m is 3 and the mark runs from (3, 6) down to (5, 10) and up to (10, 3),
    // counted from the box's corner.
    fl_line(bx + m, by + side / 2, bx + side / 2 - 1, by + side - m, bx + side - m, by + m);
    // The line style is global in FLTK; without the reset later lines would be thick as well.
    fl_line_style(0);
  }
  const int textX = bx + side + Px(5);
  // Without a label the focus frame goes round the box itself; with one it goes round the text,
  // cut at the widget's right edge.
  int focusX = bx - 1, focusW = side + 2;
  if (label() && *label()) {
    fl_font(labelfont(), labelsize());
    const int textW = static_cast<int>(fl_width(label()));
    fl_color(TextColor(*this));
    fl_push_clip(x(), y(), w(), h());
    const char saved = fl_draw_shortcut;
    fl_draw_shortcut = 0;
    fl_draw(label(), textX, y(), std::max(0, x() + w() - textX), h(),
            FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, nullptr, 0);
    fl_draw_shortcut = saved;
    fl_pop_clip();
    focusX = textX - Px(2);
    focusW = std::min(textW + Px(4), x() + w() - focusX);
  }
  if (Fl::focus() == this && Fl::visible_focus()) DrawFocusFrame(focusX, y(), focusW, h());
}

namespace {
bool IsEnter(int key) { return key == FL_Enter || key == FL_KP_Enter; }
}  // namespace

void DrawFocusFrame(int x, int y, int w, int h, Fl_Color colour) {
  fl_color(colour);
  // Set after the colour, the order FLTK asks for on Windows.
  fl_line_style(FL_DOT, Px(1));
  fl_rect(x, y, w, h);
  fl_line_style(0);
}

DialogWindow::DialogWindow(int x, int y, int w, int h, KeySink& keys)
    : Fl_Double_Window(x, y, w, h), keys_(keys) {}

// FLTK offers a key to the focused widget first and sends FL_SHORTCUT when nobody took it, so
// Enter reaches the sink after the focused control has declined it.
int DialogWindow::handle(int event) {
  const int key = Fl::event_key();
  // Comes before the Enter test, so that Enter ends a move instead of pressing a button.
  if (moving_ && (event == FL_KEYBOARD || event == FL_SHORTCUT)) return MoveKey(key);
  if (event == FL_SHORTCUT && IsEnter(key)) {
    keys_.Enter(this);
    return 1;
  }
  if ((event == FL_SHORTCUT || event == FL_KEYBOARD) && key == FL_F + 7 && Fl::event_alt()) {
    moving_ = true;
    startX_ = x();
    startY_ = y();
    // Remembered before the window takes the focus itself, so that MoveKey can give it back.
    before_ = Fl::focus();
    Fl::focus(this);  // the keys come here until the move ends
    return 1;
  }
  if (moving_ && event == FL_PUSH) moving_ = false;  // a click ends the move where it is
  return Fl_Double_Window::handle(event);
}

// Returns 1 for every key, so none gets through to the controls during a move. Arrows return at
// once and the move goes on; Escape and Enter drop out of the switch and end it.
int DialogWindow::MoveKey(int key) {
  const int step = Fl::event_ctrl() ? 1 : Px(8);
  switch (key) {
    case FL_Left: position(x() - step, y()); return 1;
    case FL_Right: position(x() + step, y()); return 1;
    case FL_Up: position(x(), y() - step); return 1;
    case FL_Down: position(x(), y() + step); return 1;
    case FL_Escape: position(startX_, startY_); break;
    case FL_Enter:
    case FL_KP_Enter: break;
    default: return 1;  // nothing else happens while the frame moves
  }
  moving_ = false;
  // The focus goes back only to a widget that belongs to this window; it may have been nowhere or
  // in another window when the move began.
  if (before_ && before_->window() == this) before_->take_focus();
  return 1;
}

ListBrowser::ListBrowser(int x, int y, int w, int h, KeySink& keys)
    : Fl_Hold_Browser(x, y, w, h), keys_(keys) {}

int ListBrowser::handle(int event) {
  // Shift is not in the mask, so Shift with an arrow still counts as a list key.
  if (event == FL_KEYBOARD && !(Fl::event_state() & (FL_ALT | FL_CTRL | FL_META))) {
    // Whole rows that fit inside the box frame: 100 pixels at 16 a row give 6. Both lower bounds
    // of 1 matter, one against dividing by zero, the other so that a page is never empty.
    const int rows = std::max(1, (h() - Fl::box_dh(box())) / std::max(1, RowHeight()));
    switch (Fl::event_key()) {
      // The sink decides what the key does; returning 1 keeps the browser's own key handling out
      // of it.
      case FL_Up: keys_.ListKey(this, ListKey::Up, rows); return 1;
      case FL_Down: keys_.ListKey(this, ListKey::Down, rows); return 1;
      case FL_Page_Up: keys_.ListKey(this, ListKey::PageUp, rows); return 1;
      case FL_Page_Down: keys_.ListKey(this, ListKey::PageDown, rows); return 1;
      case FL_Home: keys_.ListKey(this, ListKey::Home, rows); return 1;
      case FL_End: keys_.ListKey(this, ListKey::End, rows); return 1;
      case ' ': keys_.ListKey(this, ListKey::Space, rows); return 1;
      default: break;
    }
    if (IsEnter(Fl::event_key())) return 0;  // the dialog's Enter
  }
  // The focus frame is painted in draw, so gaining or losing the focus needs a redraw.
  if (event == FL_FOCUS || event == FL_UNFOCUS) redraw();
  return Fl_Hold_Browser::handle(event);
}

void ListBrowser::draw() {
  // FLTK's own focus frame is a thin dotted line whatever the scale.
  const int visible = Fl::visible_focus();
  // The flag is global to FLTK: it is off just for the base class's drawing and restored before
  // anything else can read it.
  Fl::visible_focus(0);
  Fl_Hold_Browser::draw();
  Fl::visible_focus(visible);
  if (Fl::focus() != this || !visible) return;
  // Round the selected entry, else round the first, where Down would select.
  int bx = 0, by = 0, bw = 0, bh = 0;
  bbox(bx, by, bw, bh);
  // position() is the scroll offset in pixels, so top is where the first entry lies, above the
  // visible area once scrolled.
  int top = by - position(), rowH = RowHeight();
  const int line = value();
  if (line > 0) {
    void* item = item_first();
    for (int n = 1; item && n < line; ++n, item = item_next(item)) top += item_height(item);
    if (item) rowH = item_height(item);
  }
  // The selected entry may be partly or wholly scrolled out; the clip keeps its frame off the
  // border.
  fl_push_clip(bx, by, bw, bh);
  // On the selection's colour, in the colour of its text.
  DrawFocusFrame(bx, top, bw, std::min(bh, rowH),
                 line > 0 ? fl_contrast(FL_FOREGROUND_COLOR, selection_color())
                          : FL_FOREGROUND_COLOR);
  fl_pop_clip();
}

// The first entry stands for all rows. An empty list has none to ask, so the height comes from the
// font.
int ListBrowser::RowHeight() const {
  if (void* first = item_first()) return item_height(first);
  fl_font(textfont(), textsize());
  return fl_height() + 2;
}

ReadMe::ReadMe(int x, int y, int w, int h) : Fl_Text_Display(x, y, w, h) {}

int ReadMe::handle(int event) {
  if (event == FL_KEYBOARD && !(Fl::event_state() & (FL_ALT | FL_META))) {
    static constexpr int kBaseCharWidth = 7;
    // One line less than is visible, so the last line read stays in sight after a page.
    const int page = std::max(1, mNVisibleLines - 1);
    // Three characters of 7 pixels: 21 at 96 dpi.
    const int step = Px(3 * kBaseCharWidth);
    switch (Fl::event_key()) {
      case FL_Up: scroll(mTopLineNum - 1, mHorizOffset); return 1;
      case FL_Down: scroll(mTopLineNum + 1, mHorizOffset); return 1;
      case FL_Page_Up: scroll(mTopLineNum - page, mHorizOffset); return 1;
      case FL_Page_Down: scroll(mTopLineNum + page, mHorizOffset); return 1;
      // Home also returns to the left edge, while End keeps the sideways offset.
      case FL_Home: scroll(1, 0); return 1;
      case FL_End: scroll(std::max(1, mNBufferLines), mHorizOffset); return 1;
      case FL_Left: scroll(mTopLineNum, std::max(0, mHorizOffset - step)); return 1;
      case FL_Right: scroll(mTopLineNum, mHorizOffset + step); return 1;
      default: break;
    }
  }
  if (event == FL_FOCUS || event == FL_UNFOCUS) redraw();
  return Fl_Text_Display::handle(event);
}

void ReadMe::draw() {
  Fl_Text_Display::draw();
  if (Fl::focus() != this || !Fl::visible_focus()) return;
  // Drawn after the base class so that the text does not cover it, and round the text area alone,
  // without the scroll bars.
  DrawFocusFrame(text_area.x, text_area.y, text_area.w, text_area.h);
}

EntryInput::EntryInput(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {}

int EntryInput::handle(int event) {
  // What a key or a paste would insert (keys that insert nothing, the
  // arrows and Backspace among them, have no text).
  if ((event == FL_KEYBOARD || event == FL_PASTE) && Fl::event_length() > 0 &&
      !(Fl::event_state() & (FL_CTRL | FL_META)) &&
      !codepage::FirstUnconvertible(std::string_view(Fl::event_text(), Fl::event_length()))
           .empty()) {
    // The length is above 0 here, so typed[0] exists.
    const std::string_view typed(Fl::event_text(), static_cast<size_t>(Fl::event_length()));
    // Control characters (Tab, Enter, Escape) are keys, not text.
    if (event == FL_PASTE || static_cast<unsigned char>(typed[0]) >= 0x20) {
      fl_beep();
      // Reporting the event as handled, without calling Fl_Input, is what keeps the text out.
      return 1;
    }
  }
  return Fl_Input::handle(event);
}

PushButton::PushButton(int x, int y, int w, int h, const char* label)
    : Fl_Button(x, y, w, h, label) {}

void PushButton::draw() {
  // FLTK's own focus frame is a thin dotted line whatever the scale.
  const int visible = Fl::visible_focus();
  Fl::visible_focus(0);
  Fl_Button::draw();
  Fl::visible_focus(visible);
  if (Fl::focus() != this || !visible) return;
  // A pressed button may have a different box with other border widths; if no down box is set, the
  // one derived from the normal box is used. The frame then fits inside the box on screen.
  const Fl_Boxtype b = value() ? (down_box() ? down_box() : fl_down(box())) : box();
  const int inset = Px(2);
  DrawFocusFrame(x() + Fl::box_dx(b) + inset, y() + Fl::box_dy(b) + inset,
                 w() - Fl::box_dw(b) - 2 * inset, h() - Fl::box_dh(b) - 2 * inset);
}

CaptionBand::CaptionBand(int x, int y, int w, int h, std::string_view caption)
    : Fl_Widget(x, y, w, h), caption_(caption) {
  box(FL_FLAT_BOX);
  color(fl_rgb_color(32, 80, 160));
  labelcolor(FL_WHITE);
}

void CaptionBand::draw() {
  draw_box();
  fl_font(FL_HELVETICA_BOLD, FontSize());
  const int pad = Px(8);
  // The width is measured in the bold font set above; the regular one would give a cut that does
  // not match what is drawn.
  const std::string shown = ElideMiddle(caption_, std::max(0, w() - 2 * pad), [](std::string_view s) {
    return fl_width(s.data(), static_cast<int>(s.size()));
  });
  fl_color(labelcolor());
  fl_draw(shown.c_str(), x() + pad, y(), std::max(0, w() - 2 * pad), h(), FL_ALIGN_CENTER, nullptr,
          0);
}

BoxIcon::BoxIcon(int x, int y, int size, IconKind kind) : Fl_Widget(x, y, size, size), kind_(kind) {
  box(FL_NO_BOX);
}

void BoxIcon::draw() {
  // The icon is a square of the shorter side, placed at the widget's top left corner.
  const int s = std::min(w(), h());
  const int x0 = x(), y0 = y();
  auto glyph = [&](const char* text, Fl_Color colour) {
    fl_color(colour);
    fl_font(FL_HELVETICA_BOLD, s * 2 / 3);
    fl_draw(text, x0, y0, s, s, FL_ALIGN_CENTER, nullptr, 0);
  };
  switch (kind_) {
    case IconKind::kNone: return;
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
      // Moved down by a sixth because the triangle is narrow at the top: at size 32 the text area
      // starts 5 lower and is 27 high.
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
