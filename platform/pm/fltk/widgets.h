// Small FLTK widgets and helpers shared by the dialog mirror and the message
// boxes. Texts are always drawn as they stand: FLTK's '@' symbols and '&'
// shortcut marks are never interpreted, since captions and status texts are
// the program's own and may hold either character.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Widget.H>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os2.h"
#include "platform/pm/keyboard.h"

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
// The dialog font's size at a scale, and the scale whose font has a size.
int FontSizeAt(double scale);
double ScaleOfFontSize(int size);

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

// A dotted frame: the keyboard focus, its dots as wide as the scale.
void DrawFocusFrame(int x, int y, int w, int h, Fl_Color colour = FL_FOREGROUND_COLOR);

// Where the dialog's own keys go: the back end, which turns them into the
// window system's rules.
class KeySink {
 public:
  virtual ~KeySink() = default;
  // Enter in window (the focused push button, else the default one).
  virtual void Enter(Fl_Window* window) = 0;
  // A list key in list, page entries to a page.
  virtual void ListKey(Fl_Widget* list, pm::ListKey key, int page) = 0;
};

// A top-level dialog. Escape and the window manager's close both call the
// window's callback; FLTK is never allowed to hide the window itself.
// Enter goes to the sink. Alt+F7 moves the frame by keyboard, as desktops
// do: the arrows move it (with Ctrl a pixel at a time), Enter keeps the
// place, Escape puts it back.
class DialogWindow : public Fl_Double_Window {
 public:
  DialogWindow(int x, int y, int w, int h, KeySink& keys);
  int handle(int event) override;

 private:
  int MoveKey(int key);
  KeySink& keys_;
  bool moving_ = false;
  int startX_ = 0, startY_ = 0;
  Fl_Widget* before_ = nullptr;
};

// The list box: the window system's list keys (to the sink), and the focus
// shown also when nothing is selected (on the first entry, where Down
// would select).
class ListBrowser : public Fl_Hold_Browser {
 public:
  ListBrowser(int x, int y, int w, int h, KeySink& keys);
  int handle(int event) override;
  void draw() override;

 private:
  int RowHeight() const;
  KeySink& keys_;
};

// The read-only read-me: takes the focus, shows it, and scrolls by keyboard
// (so that all of it can be read also when its scroll bar is off screen).
class ReadMe : public Fl_Text_Display {
 public:
  ReadMe(int x, int y, int w, int h);
  int handle(int event) override;
  void draw() override;
};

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

// An entry field that takes only what the system's code page can hold: a
// typed character it lacks is not inserted (the field beeps), and a paste
// that holds one is refused whole.
class EntryInput : public Fl_Input {
 public:
  EntryInput(int x, int y, int w, int h);
  int handle(int event) override;
};

// A push button whose focus frame scales with the screen.
class PushButton : public Fl_Button {
 public:
  PushButton(int x, int y, int w, int h, const char* label = nullptr);
  void draw() override;
};

// A message box's caption drawn in the box, as a title bar would show it:
// bold, centred, cut in the middle when it is too wide.
class CaptionBand : public Fl_Widget {
 public:
  CaptionBand(int x, int y, int w, int h, std::string_view caption);
  void draw() override;

 private:
  std::string caption_;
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
