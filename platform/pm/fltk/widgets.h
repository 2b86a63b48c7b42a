// Small FLTK widgets and helpers shared by the dialog mirror and the message
// boxes. Texts are always drawn as they stand: FLTK's '@' symbols and '&'
// shortcut marks are never interpreted, since captions and status texts are
// the program's own and may hold either character.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Widget.H>

#include <string>
#include <string_view>

#include "platform/os2.h"

namespace pm::fltk {

// The one font of every window; its metrics define the dialog units.
inline constexpr Fl_Font kFont = FL_HELVETICA;
inline constexpr Fl_Fontsize kFontSize = 13;

// A label type that draws the label as it stands (no symbols, no shortcut
// marks). Registered on first use.
Fl_Labeltype PlainLabel();

// The colour of a CLR_* index; fallback for the default and unknown ones.
Fl_Color ColorFromIndex(LONG index, Fl_Color fallback);

// CR LF and a lone CR become LF, as a text widget expects line ends.
std::string UnixLineEnds(std::string_view text);

// A static text: one or more lines, clipped to the widget.
class PlainText : public Fl_Widget {
 public:
  PlainText(int x, int y, int w, int h, Fl_Align align);
  void SetText(std::string_view text);
  const std::string& Text() const { return text_; }
  void draw() override;

 private:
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
