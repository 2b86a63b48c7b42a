/*
 * Turns a style word and two strings into a modal box, runs an event loop of its own until the box
 * is hidden, and returns the chosen answer. RunBox measures first (button row, icon, wrapped text,
 * title) and creates widgets only afterwards, because every position follows from those sizes. The
 * callbacks and RunBox share one BoxState on RunBox's stack: a callback stores an answer and hides
 * the window, and the hiding ends the loop. Sizes go through Px and FontSize, so the scale has to
 * be set before a box opens.
 */
#include "platform/pm/fltk/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/pm/backend.h"
#include "platform/pm/fltk/widgets.h"
#include "platform/pm/keyboard.h"

namespace pm::fltk {
namespace {

// kNone does more than leave the picture out: RunBox then also drops the icon's column and its
// minimum height.
IconKind IconFor(ULONG style) {
  switch (MessageBoxIcon(style)) {
    case MB_ICONQUESTION: return IconKind::kQuestion;
    case MB_WARNING: return IconKind::kWarning;
    case MB_INFORMATION: return IconKind::kInformation;
    case MB_ERROR: return IconKind::kError;
    default: return IconKind::kNone;
  }
}

// The window must be set before events run, since the callbacks hide it without a check.
struct BoxState {
  Fl_Window* window = nullptr;
  ULONG answer = 0;
  ULONG escapeAnswer = 0;
};

// What a button's callback gets (FLTK keeps one pointer per widget).
struct ButtonData {
  BoxState* state;
  ULONG answer;
};

void OnButton(Fl_Widget*, void* data) {
  auto* button = static_cast<ButtonData*>(data);
  button->state->answer = button->answer;
  button->state->window->hide();
}

// Escape and the window manager's close both arrive here.
void OnClose(Fl_Widget*, void* data) {
  auto* state = static_cast<BoxState*>(data);
  state->answer = state->escapeAnswer;
  state->window->hide();
}

// Enter presses the button with the focus, else the default one.
class BoxWindow : public Fl_Double_Window {
 public:
  BoxWindow(int x, int y, int w, int h) : Fl_Double_Window(x, y, w, h) {}
  std::vector<Fl_Button*> buttons;

  int handle(int event) override {
    const int key = Fl::event_key();
    // FLTK sends a key as a shortcut once the focused widget has declined it. The front button is
    // the default and stays the target unless another one has the focus.
    if (event == FL_SHORTCUT && (key == FL_Enter || key == FL_KP_Enter) && !buttons.empty()) {
      Fl_Button* target = buttons.front();
      for (Fl_Button* b : buttons) {
        if (Fl::focus() == b) target = b;
      }
      target->do_callback();
      return 1;
    }
    return Fl_Double_Window::handle(event);
  }
};

double Width(std::string_view s) { return fl_width(s.data(), static_cast<int>(s.size())); }

}  // namespace

// Leaves the bold face as the current font, so text in the dialog font has to be measured before
// this call or after a new fl_font. With a font size of 12 at scale 1, a caption 100 wide gives
// 100 + 4 * 22 + 24 = 212.
int TitleBarWidth(std::string_view caption) {
  fl_font(FL_HELVETICA_BOLD, FontSize());
  const int buttonSide = FontSize() + Px(10);
  return static_cast<int>(Width(caption)) + 4 * buttonSide + Px(24);
}

ULONG RunBox(Fl_Window* over, std::string_view text, std::string_view caption, ULONG style) {
  const int margin = Px(16);
  const int iconSize = Px(32);
  const int buttonW = Px(kButtonWidth), buttonH = Px(kButtonHeight);
  const int gap = Px(kButtonGap), bottom = Px(kButtonBottom);

  const std::vector<BoxButton> buttons = BoxButtons(style);
  const IconKind icon = IconFor(style);

  int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
  if (over && over->shown()) {
    // The centre of the owner picks the screen, so with several monitors the box opens where most
    // of its owner is likely to be.
    Fl::screen_work_area(areaX, areaY, areaW, areaH, over->x() + over->w() / 2,
                         over->y() + over->h() / 2);
  } else {
    Fl::screen_work_area(areaX, areaY, areaW, areaH);
  }
  const int textX = icon == IconKind::kNone ? margin : margin + iconSize + Px(14);
  // The last button has no gap after it: three buttons at scale 1 take 3 * 100 - 10 = 290.
  const int rowW = static_cast<int>(buttons.size()) * (buttonW + gap) - gap;
  // Lines longer than this are wrapped at words; a box never outgrows the
  // screen.
  const int maxBoxW = std::max(rowW + 2 * margin, areaW - Px(16));
  // At scale 1 with an icon, textX is 62. A work area 1024 wide leaves 930, so 420 wins; one 400
  // wide with two buttons leaves 384 - 62 - 16 = 306.
  const int readableW = std::min(Px(420), maxBoxW - textX - margin);

  fl_font(kFont, FontSize());
  const std::vector<std::string> lines = WrapWords(text, readableW, Width);
  std::string shown;
  int textW = 0;
  for (const std::string& line : lines) {
    // The address test keeps leading blank lines: after an empty first line, shown is still empty
    // but the break is due.
    if (!shown.empty() || &line != &lines.front()) shown += '\n';
    shown += line;
    // The extra pixel makes up for the fraction the cast drops, which could otherwise clip the
    // last letter.
    textW = std::max(textW, static_cast<int>(Width(line)) + 1);
  }
  const int textH = static_cast<int>(lines.size()) * fl_height();
  const int bodyH = std::max(textH, icon == IconKind::kNone ? 0 : iconSize);
  const int boxW = std::min(maxBoxW, std::max({textX + textW + margin, rowW + 2 * margin,
                                               TitleBarWidth(caption), Px(240)}));
  const int boxH = margin + bodyH + margin + buttonH + bottom;

  int boxX = areaX + (areaW - boxW) / 2, boxY = areaY + (areaH - boxH) / 2;
  if (over && over->shown()) {
    boxX = over->x() + (over->w() - boxW) / 2;
    boxY = over->y() + (over->h() - boxH) / 2;
  }
  // On the screen, its title bar too.
  const int titleH = FontSize() + Px(12);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. A box larger than the area is held at its left and top edges.
  boxX = std::clamp(boxX, areaX, std::max(areaX, areaX + areaW - boxW));
  boxY = std::clamp(boxY, areaY + titleH, std::max(areaY + titleH, areaY + areaH - boxH));

  BoxState state;
  state.escapeAnswer = BoxAnswer(style, false);
  // Gives a valid answer even if the window is hidden without a callback.
  state.answer = state.escapeAnswer;

  // The constructor opens the window as the current group, so the widgets created up to end()
  // become its children and are deleted with it.
  BoxWindow box(boxX, boxY, boxW, boxH);
  state.window = &box;
  box.copy_label(std::string(caption).c_str());
  box.xclass("vorbex-install");
  box.callback(OnClose, &state);
  new BoxIcon(margin, margin, iconSize, icon);
  auto* body =
      new PlainText(textX, margin, boxW - textX - margin, bodyH, FL_ALIGN_LEFT | FL_ALIGN_TOP);
  body->SetText(shown);
  std::vector<ButtonData> data;
  data.reserve(buttons.size());  // no reallocation: the callbacks point into it
  int x = (boxW - rowW) / 2;
  for (const BoxButton& def : buttons) {
    data.push_back(ButtonData{&state, def.answer});
    auto* button = new Fl_Button(x, boxH - bottom - buttonH, buttonW, buttonH, def.label);
    button->labeltype(PlainLabel());
    button->labelfont(kFont);
    button->labelsize(FontSize());
    button->callback(OnButton, &data.back());
    box.buttons.push_back(button);
    x += buttonW + gap;
  }
  box.end();
  // Equal minimum and maximum sizes stop the user from resizing the fixed layout.
  box.size_range(boxW, boxH, boxW, boxH);
  box.set_modal();
  box.show();
  if (!box.buttons.empty()) box.buttons.front()->take_focus();
  while (box.shown()) Fl::wait();
  Fl::flush();
  return state.answer;
}

}  // namespace pm::fltk
