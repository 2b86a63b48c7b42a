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

namespace pm::fltk {
namespace {

struct ButtonDef {
  const char* label;
  ULONG answer;
};

std::vector<ButtonDef> ButtonsFor(ULONG style) {
  switch (style & 0x000Fu) {
    case MB_OKCANCEL: return {{"OK", MBID_OK}, {"Cancel", MBID_CANCEL}};
    case MB_RETRYCANCEL: return {{"Retry", MBID_RETRY}, {"Cancel", MBID_CANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{"Abort", MBID_ABORT}, {"Retry", MBID_RETRY}, {"Ignore", MBID_IGNORE}};
    case MB_YESNO: return {{"Yes", MBID_YES}, {"No", MBID_NO}};
    case MB_YESNOCANCEL: return {{"Yes", MBID_YES}, {"No", MBID_NO}, {"Cancel", MBID_CANCEL}};
    case MB_CANCEL: return {{"Cancel", MBID_CANCEL}};
    case MB_ENTER: return {{"Enter", MBID_ENTER}};
    case MB_ENTERCANCEL: return {{"Enter", MBID_ENTER}, {"Cancel", MBID_CANCEL}};
    default: return {{"OK", MBID_OK}};
  }
}

IconKind IconFor(ULONG style) {
  switch (style & 0x00F0u) {
    case MB_ICONQUESTION: return IconKind::kQuestion;
    case MB_WARNING: return IconKind::kWarning;
    case MB_INFORMATION: return IconKind::kInformation;
    case MB_ERROR: return IconKind::kError;
    default: return IconKind::kNone;
  }
}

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

}  // namespace

ULONG RunBox(Fl_Window* over, std::string_view text, std::string_view caption, ULONG style) {
  constexpr int kMargin = 16;
  constexpr int kIconSize = 32;
  constexpr int kMaxTextWidth = 420;

  const std::string shown = UnixLineEnds(text);
  const std::vector<ButtonDef> buttons = ButtonsFor(style);
  const IconKind icon = IconFor(style);

  fl_font(kFont, kFontSize);
  int textW = 0, textH = 0;
  fl_measure(shown.c_str(), textW, textH, 0);
  if (textW > kMaxTextWidth) {
    textW = kMaxTextWidth;
    textH = 0;
    fl_measure(shown.c_str(), textW, textH, 0);
  }
  const int textX = icon == IconKind::kNone ? kMargin : kMargin + kIconSize + 14;
  const int bodyH = std::max(textH, icon == IconKind::kNone ? 0 : kIconSize);
  const int rowW = static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
  const int boxW = std::max({textX + textW + kMargin, rowW + 2 * kMargin, 240});
  const int boxH = kMargin + bodyH + kMargin + kButtonHeight + kButtonBottom;

  int boxX = (Fl::w() - boxW) / 2, boxY = (Fl::h() - boxH) / 2;
  if (over && over->shown()) {
    boxX = over->x() + (over->w() - boxW) / 2;
    boxY = over->y() + (over->h() - boxH) / 2;
  }

  BoxState state;
  state.escapeAnswer = BoxAnswer(style, false);
  state.answer = state.escapeAnswer;

  Fl_Double_Window box(boxX, boxY, boxW, boxH);
  state.window = &box;
  box.copy_label(std::string(caption).c_str());
  box.xclass("vorbex-install");
  box.callback(OnClose, &state);
  new BoxIcon(kMargin, kMargin, kIconSize, icon);
  auto* body = new PlainText(textX, kMargin, textW, bodyH,
                             FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP);
  body->SetText(shown);
  Fl_Widget* first = nullptr;
  std::vector<ButtonData> data;
  data.reserve(buttons.size());  // no reallocation: the callbacks point into it
  int x = (boxW - rowW) / 2;
  for (const ButtonDef& def : buttons) {
    data.push_back(ButtonData{&state, def.answer});
    auto* button = new Fl_Button(x, boxH - kButtonBottom - kButtonHeight, kButtonWidth,
                                 kButtonHeight, def.label);
    button->labeltype(PlainLabel());
    button->labelfont(kFont);
    button->labelsize(kFontSize);
    button->callback(OnButton, &data.back());
    if (!first) {
      first = button;
      button->shortcut(FL_Enter);
    }
    x += kButtonWidth + kButtonGap;
  }
  box.end();
  box.size_range(boxW, boxH, boxW, boxH);
  box.set_modal();
  box.show();
  if (first) first->take_focus();
  while (box.shown()) Fl::wait();
  Fl::flush();
  return state.answer;
}

}  // namespace pm::fltk
