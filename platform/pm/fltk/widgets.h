// Small FLTK widgets and helpers shared by the dialog mirror and the message
// boxes. Texts are always drawn as they stand: FLTK's '@' symbols and '&'
// shortcut marks are never interpreted, since captions and status texts are
// the program's own and may hold either character.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Widget.H>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os2.h"

namespace pm::fltk {

// The one font of every window; its metrics define the dialog units.
inline constexpr Fl_Font kFont = FL_HELVETICA;
// Its size at 96 dpi, in pixels.
inline constexpr Fl_Fontsize kBaseFontSize = 13;

// The screen's scale against 96 dpi, set once when the display opens; every
// size in pixels of the back end goes through Px.
void SetScale(double scale);
double Scale();
int Px(int pixelsAt96Dpi);
Fl_Fontsize FontSize();

// Where the scale comes from, first that is there: an explicit factor
// (FLTK_SCALING_FACTOR, then the integer GDK_SCALE), the X resource Xft.dpi,
// the screen's physical size. A DPI becomes a scale in steps of a quarter
// (so that 100 dpi stays 1, 144 gives 1.5, 192 gives 2), never below 1.
struct ScaleSources {
  const char* fltkScalingFactor = nullptr;
  const char* gdkScale = nullptr;
  std::optional<double> xftDpi;
  std::optional<double> physicalDpi;
};
double ScaleFrom(const ScaleSources& sources);
// The value of Xft.dpi in an X resource string (RESOURCE_MANAGER).
std::optional<double> XftDpiFrom(std::string_view resources);

// A label type that draws the label as it stands (no symbols, no shortcut
// marks). Registered on first use.
Fl_Labeltype PlainLabel();

// The colour of a CLR_* index; fallback for the default and unknown ones.
Fl_Color ColorFromIndex(LONG index, Fl_Color fallback);

// CR LF and a lone CR become LF, as a text widget expects line ends.
std::string UnixLineEnds(std::string_view text);

// Width in pixels of a text in the current font (fl_width, or a stand-in).
using MeasureFn = std::function<double(std::string_view)>;

// text cut in the middle with "..." so that it fits width: a path keeps its
// drive (up to the first backslash) and its last part whenever they fit.
// Unchanged when it fits already.
std::string ElideMiddle(std::string_view text, double width, const MeasureFn& measure);

// text broken into lines no wider than width, at blanks; a word wider than
// a line is cut. Line ends in the text stay. The error suffix " rc = N"
// stays together on one line.
std::vector<std::string> WrapWords(std::string_view text, double width, const MeasureFn& measure);

// A static text. One line is cut in the middle when it does not fit, and
// then shows the whole text as its tooltip; several lines are clipped.
class PlainText : public Fl_Widget {
 public:
  PlainText(int x, int y, int w, int h, Fl_Align align);
  void SetText(std::string_view text);
  const std::string& Text() const { return text_; }
  // What is drawn: the text, or the text cut to fit.
  std::string Shown();
  void draw() override;
  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;

 private:
  void UpdateTooltip();
  std::string text_;
  Fl_Align align_;
};

// A group box: an engraved frame whose top line carries the caption.
class GroupBox : public Fl_Widget {
 public:
  GroupBox(int x, int y, int w, int h);
  void SetText(std::string_view text);
  void draw() override;

 private:
  std::string text_;
};

// A check box drawn by hand, so that a disabled one looks disabled, its
// check mark too, in every scheme; the focus is a dotted frame round it.
class CheckBox : public Fl_Check_Button {
 public:
  CheckBox(int x, int y, int w, int h);
  void draw() override;
};

// The icon of a message box, drawn with plain shapes.
enum class IconKind { kNone, kQuestion, kWarning, kInformation, kError };
class BoxIcon : public Fl_Widget {
 public:
  BoxIcon(int x, int y, int size, IconKind kind);
  void draw() override;

 private:
  IconKind kind_;
};

}  // namespace pm::fltk
