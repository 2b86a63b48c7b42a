#include "platform/pm/fltk/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/pm/backend.h"
#include "platform/pm/fltk/screen.h"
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

// Enter presses the button with the focus, else the default one; a key
// that is a button's first letter presses that button.
class BoxWindow : public Fl_Double_Window {
 public:
  BoxWindow(int x, int y, int w, int h, const std::vector<BoxButton>& defs, size_t defaultButton)
      : Fl_Double_Window(x, y, w, h), defs_(defs), defaultButton_(defaultButton) {}
  std::vector<Fl_Button*> buttons;

  int handle(int event) override {
    if (event == FL_SHORTCUT && !buttons.empty()) {
      const int key = Fl::event_key();
      if (key == FL_Enter || key == FL_KP_Enter) {
        Fl_Button* target = buttons[std::min(defaultButton_, buttons.size() - 1)];
        for (Fl_Button* b : buttons) {
          if (Fl::focus() == b) target = b;
        }
        target->do_callback();
        return 1;
      }
      const char* typed = Fl::event_text();
      if (!(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) && typed && typed[0] != '\0' &&
          typed[1] == '\0') {
        const int index = BoxButtonOfLetter(defs_, static_cast<unsigned char>(typed[0]));
        if (index >= 0 && static_cast<size_t>(index) < buttons.size()) {
          buttons[static_cast<size_t>(index)]->do_callback();
          return 1;
        }
      }
    }
    return Fl_Double_Window::handle(event);
  }

  // The window manager's frame, noted as the box goes (see Vanish).
  void hide() override {
    if (shown() && fl_display) frame_ = ManagerFrame(fl_xid(this));
    Fl_Double_Window::hide();
  }
  ::Window Frame() const { return frame_; }

 private:
  // The window that the manager put the box into, else 0.
  static ::Window ManagerFrame(::Window box) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ::Window frame = 0;
    for (::Window w = box; XQueryTree(fl_display, w, &root, &parent, &children, &count);) {
      if (children) XFree(children);
      children = nullptr;
      if (parent == 0 || parent == root) break;
      frame = w = parent;
    }
    return frame;
  }

  const std::vector<BoxButton>& defs_;
  size_t defaultButton_;
  ::Window frame_ = 0;
};

// An answered box leaves the screen before the program goes on, which may
// pause next: the window manager has taken its frame away, and what the box
// covered is drawn again.
void Vanish(const BoxWindow& box) {
  if (!fl_display) return;
  XSync(fl_display, False);
  if (const ::Window frame = box.Frame()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    bool gone = false;
    while (!gone && std::chrono::steady_clock::now() < until) {
      XWindowAttributes a{};
      {
        IgnoreXErrors guard(fl_display);
        gone = !XGetWindowAttributes(fl_display, frame, &a) || a.map_state == IsUnmapped;
      }
      if (!gone) Fl::wait(0.01);
    }
  }
  // The exposures of the windows below, drawn and on the screen.
  XSync(fl_display, False);
  Fl::check();
  Fl::flush();
  XSync(fl_display, False);
}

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
    Fl::screen_work_area(areaX, areaY, areaW, areaH, over->x() + over->w() / 2,
                         over->y() + over->h() / 2);
  } else {
    Fl::screen_work_area(areaX, areaY, areaW, areaH);
  }
  const int textX = icon == IconKind::kNone ? margin : margin + iconSize + Px(14);
  const int rowW = static_cast<int>(buttons.size()) * (buttonW + gap) - gap;
  // Lines longer than this are wrapped at words; a box never outgrows the
  // screen.
  const int maxBoxW = std::max(rowW + 2 * margin, areaW - Px(16));
  const int readableW = std::min(Px(420), maxBoxW - textX - margin);

  fl_font(kFont, FontSize());
  const std::vector<std::string> lines = WrapWords(text, readableW, Width);
  std::string shown;
  int textW = 0;
  for (const std::string& line : lines) {
    if (!shown.empty() || &line != &lines.front()) shown += '\n';
    shown += line;
    textW = std::max(textW, static_cast<int>(Width(line)) + 1);
  }
  const int textH = static_cast<int>(lines.size()) * fl_height();
  const int bodyH = std::max(textH, icon == IconKind::kNone ? 0 : iconSize);
  const int boxW = std::min(maxBoxW, std::max({textX + textW + margin, rowW + 2 * margin,
                                               TitleBarWidth(caption), Px(240)}));
  // Without a window manager no title bar shows the caption, which names
  // what the box is about: the box draws it itself, in a band at its top.
  const bool ownCaption = fl_display && !WindowManagerRunning(fl_display);
  const int bandH = ownCaption ? FontSize() + Px(12) : 0;
  const int boxH = bandH + margin + bodyH + margin + buttonH + bottom;

  int boxX = areaX + (areaW - boxW) / 2, boxY = areaY + (areaH - boxH) / 2;
  if (over && over->shown()) {
    boxX = over->x() + (over->w() - boxW) / 2;
    boxY = over->y() + (over->h() - boxH) / 2;
  }
  // On the screen, its title bar too.
  const int titleH = ownCaption ? 0 : FontSize() + Px(12);
  boxX = std::clamp(boxX, areaX, std::max(areaX, areaX + areaW - boxW));
  boxY = std::clamp(boxY, areaY + titleH, std::max(areaY + titleH, areaY + areaH - boxH));

  BoxState state;
  state.escapeAnswer = BoxAnswer(style, false);
  state.answer = state.escapeAnswer;

  const size_t defaultButton = DefaultBoxButton(style, buttons.size());
  BoxWindow box(boxX, boxY, boxW, boxH, buttons, defaultButton);
  state.window = &box;
  box.copy_label(std::string(caption).c_str());
  box.xclass("vorbex-install");
  box.callback(OnClose, &state);
  if (ownCaption) {
    // Nor a frame: the box draws its own edge.
    box.box(FL_UP_BOX);
    const int dx = Fl::box_dx(FL_UP_BOX), dy = Fl::box_dy(FL_UP_BOX);
    new CaptionBand(dx, dy, boxW - Fl::box_dw(FL_UP_BOX), bandH - dy, caption);
  }
  new BoxIcon(margin, bandH + margin, iconSize, icon);
  auto* body = new PlainText(textX, bandH + margin, boxW - textX - margin, bodyH,
                             FL_ALIGN_LEFT | FL_ALIGN_TOP);
  body->SetText(shown);
  std::vector<ButtonData> data;
  data.reserve(buttons.size());  // no reallocation: the callbacks point into it
  int x = (boxW - rowW) / 2;
  for (const BoxButton& def : buttons) {
    data.push_back(ButtonData{&state, def.answer});
    auto* button = new PushButton(x, boxH - bottom - buttonH, buttonW, buttonH, def.label);
    button->labeltype(PlainLabel());
    button->labelfont(kFont);
    button->labelsize(FontSize());
    button->callback(OnButton, &data.back());
    box.buttons.push_back(button);
    x += buttonW + gap;
  }
  box.end();
  box.size_range(boxW, boxH, boxW, boxH);
  box.set_modal();
  box.show();
  if (!box.buttons.empty()) box.buttons[defaultButton]->take_focus();
  while (box.shown()) Fl::wait();
  Vanish(box);
  return state.answer;
}

}  // namespace pm::fltk
