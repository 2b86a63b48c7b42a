// The window table mirrored onto FLTK widgets. Each frame becomes a
// top-level Fl_Double_Window, each control a widget at its pixel position
// (the table's coordinates are from the lower left, FLTK's from the upper
// left: y is flipped against the parent's height). Widgets never decide
// anything: a click or a key becomes a pm::User* call, and the widget is then
// set back to what the table says.
#include "platform/pm/fltk/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "formats/dialog_template.h"
#include "platform/cp/system.h"
#include "platform/pm/fltk/icon_loader.h"
#include "platform/pm/fltk/message_box.h"
#include "platform/pm/fltk/screen.h"
#include "platform/pm/fltk/widgets.h"
#include "platform/pm/keyboard.h"
#include "platform/pm/window.h"

namespace pm {
namespace {

using fltk::DialogWindow;
using fltk::FontSize;
using fltk::kFont;
using fltk::ListBrowser;
using fltk::Px;
using fltk::ReadMe;

constexpr const char* kWindowClass = "vorbex-install";

// Extra room around an entry field with ES_MARGIN: the border is drawn
// outside the text rectangle, as the system's entry fields do.
int EntryMargin() { return Px(3); }

// The window table holds text in the system's code page; FLTK shows UTF-8.
std::string Utf8Of(std::string_view text) { return codepage::ToUtf8(text); }

bool IsCheckBox(const Window& w) {
  const ULONG kind = w.style & 0x000Fu;
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX;
}

struct Control {
  HWND dialog = 0;
  WindowClass cls = WindowClass::Static;
  bool checkBox = false;
  Fl_Widget* widget = nullptr;             // owned by the dialog's window
  std::unique_ptr<Fl_Text_Buffer> buffer;  // multi-line entry field
  LONG originX = 0, originY = 0;           // widget offset from the control's rectangle
};

struct Dialog {
  std::unique_ptr<DialogWindow> window;
  LONG height = 0;  // the frame's height in pixels, the base of the flip
};

struct Action {
  enum class Kind { Press, Check, Type, Select, ListKey, Enter, Escape, Close } kind;
  HWND dialog = 0;
  HWND control = 0;
  ULONG id = 0;
  LONG index = 0;
  pm::ListKey key = pm::ListKey::Down;
  HWND focus = 0;
  bool checked = false;
  std::string text;
};

class FltkBackend final : public Backend, public fltk::KeySink {
 public:
  explicit FltkBackend(double scale) : dpiScale_(scale) {
    Fl::visible_focus(1);
    Fl::scheme("gtk+");
    ApplyScale(scale);
    instance_ = this;
  }

  // The largest font, up to the screen's DPI, at which the centred dialog
  // and its window manager's frame fit the work area; never below a
  // readable floor (the dialog then stays centred, larger than the screen).
  // Chosen when no dialog is up, so the widgets of one never mix sizes.
  void FitDialog(int cxUnits, int cyUnits) override {
    if (!dialogs_.empty() || !fl_display) return;
    fltk::FitRequest r;
    r.screenW = ScreenWidth();
    r.screenH = ScreenHeight();
    Fl::screen_work_area(r.area.x, r.area.y, r.area.w, r.area.h, 0);
    const fltk::Extents guess{Px(4), Px(4), FontSize() + Px(12), Px(4)};
    r.frame = fltk::FrameExtents(fl_display, guess);
    r.largest = fltk::FontSizeAt(dpiScale_);
    r.floor = fltk::FontSizeAt(kFloorScale);
    const int size = fltk::FitFontSize(r, [&](int fontSize) {
      const Metrics m = MetricsAt(fontSize);
      const formats::DialogUnits units{m.avgCharWidth, m.charHeight};
      return std::pair<int, int>(static_cast<int>(units.X(cxUnits)),
                                 static_cast<int>(units.Y(cyUnits)));
    });
    ApplyScale(fltk::ScaleOfFontSize(size));
  }

  int AvgCharWidth() const override { return avgCharWidth_; }
  int CharHeight() const override { return charHeight_; }
  int ScreenWidth() const override { return Fl::w(); }
  int ScreenHeight() const override { return Fl::h(); }

  void Created(const Window& w) override {
    if (w.cls == WindowClass::Frame) {
      BuildDialog(w);
    } else if (dialogs_.count(w.parent) && !controls_.count(w.handle)) {
      AddControl(w.parent, w);
    }
  }

  void Destroyed(const Window& w) override {
    if (auto d = dialogs_.find(w.handle); d != dialogs_.end()) {
      for (auto c = controls_.begin(); c != controls_.end();) {
        c = c->second.dialog == w.handle ? controls_.erase(c) : std::next(c);
      }
      d->second.window->hide();
      dialogs_.erase(d);  // deletes the widgets with their window
      Fl::flush();
      return;
    }
    if (auto c = controls_.find(w.handle); c != controls_.end()) {
      if (auto d = dialogs_.find(c->second.dialog); d != dialogs_.end()) {
        d->second.window->remove(c->second.widget);
        delete c->second.widget;
      }
      controls_.erase(c);
      Refresh();
    }
  }

  void TextChanged(const Window& w) override {
    if (auto d = dialogs_.find(w.handle); d != dialogs_.end()) {
      d->second.window->copy_label(Utf8Of(w.text).c_str());
    } else if (auto c = controls_.find(w.handle); c != controls_.end()) {
      ApplyText(c->second, w);
    }
    Refresh();
  }

  void EnableChanged(const Window& w) override {
    // A disabled frame (its box is up) looks as before: the box is modal.
    if (auto c = controls_.find(w.handle); c != controls_.end()) {
      ApplyEnabled(c->second, w);
      Refresh();
    }
  }

  void CheckChanged(const Window& w) override {
    if (auto c = controls_.find(w.handle); c != controls_.end()) {
      ApplyCheck(c->second, w);
      Refresh();
    }
  }

  void ListCleared(const Window& w) override {
    if (auto* b = BrowserOf(w)) {
      b->clear();
      Refresh();
    }
  }

  void ListInserted(const Window& w, int index) override {
    auto* b = BrowserOf(w);
    if (!b || index < 0 || index >= static_cast<int>(w.items.size())) return;
    b->insert(index + 1, Utf8Of(w.items[index]).c_str());
    ApplySelection(*b, w);
    Refresh();
  }

  void ListSelected(const Window& w, int /*index*/) override {
    if (auto* b = BrowserOf(w)) {
      ApplySelection(*b, w);
      Refresh();
    }
  }

  void Moved(const Window& w) override {
    if (auto d = dialogs_.find(w.handle); d != dialogs_.end()) {
      PlaceDialog(d->second, w);
      Refresh();
    } else if (auto c = controls_.find(w.handle); c != controls_.end()) {
      PlaceControl(c->second, w);
      Refresh();
    }
  }

  void Shown(const Window& w) override {
    if (auto d = dialogs_.find(w.handle); d != dialogs_.end()) {
      d->second.window->show();
      KeepPosition(d->second, w);
      FocusFirstTabStop(w);
    } else if (auto c = controls_.find(w.handle); c != controls_.end()) {
      c->second.widget->show();
    }
    Refresh();
  }

  void Hidden(const Window& w) override {
    if (auto d = dialogs_.find(w.handle); d != dialogs_.end()) {
      d->second.window->hide();
    } else if (auto c = controls_.find(w.handle); c != controls_.end()) {
      c->second.widget->hide();
    }
    Refresh();
  }

  void Dismissed(const Window& w, ULONG /*result*/) override {
    if (auto d = dialogs_.find(w.handle); d != dialogs_.end()) {
      d->second.window->hide();
      Refresh();
    }
  }

  // Slept needs nothing: every change was drawn and flushed when it came,
  // and a round trip to the server at each 1 ms pause of the idle loop
  // would double its cost.

  // The message loop's short wait is a wait on the server's connection, so
  // an idle window costs one poll a turn, as a bare sleep loop costs one
  // sleep. FLTK itself is run when the server sent something, when Xlib or
  // a widget has work left, and every few quiet turns for its timers (a
  // tooltip's delay); its own look costs two reads and a select more.
  bool WaitForInput(ULONG ms) override {
    waited_ = true;
    if (fl_display != nullptr && XQLength(fl_display) == 0 && !Fl::damage()) {
      pollfd p{ConnectionNumber(fl_display), POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(ms));
      if (ready == 0 && ++quietTurns_ < kQuietTurnsBetweenLooks) return true;
    }
    quietTurns_ = 0;
    Fl::check();
    return true;
  }

  void PollInput() override {
    // Look at the server only when no wait has since the last PollInput.
    if (!waited_) Fl::check();
    waited_ = false;
    // Delivered after FLTK has returned: what the program does in answer
    // (a whole install, a box) never runs inside a widget callback.
    std::vector<Action> actions;
    actions.swap(pending_);
    for (const Action& a : actions) Deliver(a);
  }

  ULONG RunMessageBox(HWND owner, std::string_view text, std::string_view caption,
                      ULONG style) override {
    Fl_Window* over = nullptr;
    for (HWND h = owner; h != 0 && !over;) {
      if (auto d = dialogs_.find(h); d != dialogs_.end()) {
        over = d->second.window.get();
      } else if (const Window* w = Find(h)) {
        h = w->parent;
      } else {
        break;
      }
    }
    return fltk::RunBox(over, Utf8Of(text), Utf8Of(caption), style);
  }

  void Exiting(int /*code*/) override {
    for (auto& [handle, d] : dialogs_) d.window->hide();
    Refresh();
  }

 private:
  static FltkBackend* instance_;
  // The smallest scale that stays readable.
  static constexpr double kFloorScale = 0.75;

  struct Metrics {
    int avgCharWidth = 1, charHeight = 1;
  };
  // The dialog font's average width and line height at this size.
  static Metrics MetricsAt(int fontSize) {
    fl_font(kFont, fontSize);
    const char* sample = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    Metrics m;
    m.avgCharWidth = std::max(1, static_cast<int>(std::lround(fl_width(sample) / 52.0)));
    m.charHeight = std::max(1, fl_height());
    return m;
  }

  void ApplyScale(double scale) {
    fltk::SetScale(scale);
    FL_NORMAL_SIZE = FontSize();
    Fl::scrollbar_size(Px(16));
    const Metrics m = MetricsAt(FontSize());
    avgCharWidth_ = m.avgCharWidth;
    charHeight_ = m.charHeight;
  }

  // Draws what changed and waits until the server has it, so the change is
  // on the screen also when no event is processed for a while.
  static void Refresh() {
    Fl::flush();
    if (fl_display) XSync(fl_display, False);
  }

  void BuildDialog(const Window& frame) {
    if (dialogs_.count(frame.handle)) return;
    Dialog d;
    d.height = frame.cy;
    d.window = std::make_unique<DialogWindow>(0, 0, frame.cx, frame.cy, *this);
    d.window->end();
    d.window->copy_label(Utf8Of(frame.text).c_str());
    d.window->xclass(kWindowClass);
    d.window->callback(OnWindowClose,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(frame.handle)));
    fltk::SetWindowIcons(*d.window);
    PlaceDialog(d, frame);
    dialogs_[frame.handle] = std::move(d);
    for (HWND child : frame.children) {
      if (const Window* c = Find(child)) AddControl(frame.handle, *c);
    }
  }

  // FLTK pulls a window that does not fit back onto the screen when it maps
  // it; the window system's place (centred, also when that is off the
  // screen's edge) stands, unless the window manager moves it.
  void KeepPosition(Dialog& d, const Window& frame) {
    if (!fl_display || !d.window->shown()) return;
    const int top = ScreenHeight() - (frame.y + frame.cy);
    if (d.window->x() != frame.x || d.window->y() != top) d.window->position(frame.x, top);
    XMoveWindow(fl_display, fl_xid(d.window.get()), frame.x, top);
  }

  void PlaceDialog(Dialog& d, const Window& frame) {
    const int top = ScreenHeight() - (frame.y + frame.cy);
    d.height = frame.cy;
    d.window->resize(frame.x, top, frame.cx, frame.cy);
    d.window->size_range(frame.cx, frame.cy, frame.cx, frame.cy);
  }

  void PlaceControl(Control& c, const Window& w) {
    const Dialog& d = dialogs_.at(c.dialog);
    const int top = d.height - (w.y + w.cy);
    c.widget->resize(w.x - c.originX, top - c.originY, w.cx + 2 * c.originX, w.cy + 2 * c.originY);
  }

  void AddControl(HWND dialog, const Window& w) {
    Dialog& d = dialogs_.at(dialog);
    Control c;
    c.dialog = dialog;
    c.cls = w.cls;
    const void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(w.handle));
    const Fl_Color foreground =
        fltk::ColorFromIndex(ForegroundColorIndex(w).value_or(CLR_DEFAULT), FL_FOREGROUND_COLOR);
    switch (w.cls) {
      case WindowClass::Frame: return;  // no nested dialogs
      case WindowClass::Static:
        if ((w.style & 0x000Fu) == SS_GROUPBOX) {
          c.widget = new fltk::GroupBox(0, 0, 1, 1);
        } else {
          Fl_Align align = FL_ALIGN_LEFT;
          if (w.style & DT_RIGHT) align = FL_ALIGN_RIGHT;
          if (w.style & DT_CENTER) align = FL_ALIGN_CENTER;
          c.widget = new fltk::PlainText(0, 0, 1, 1, align | FL_ALIGN_TOP);
        }
        c.widget->labelcolor(foreground);
        break;
      case WindowClass::Button:
        c.checkBox = IsCheckBox(w);
        if (c.checkBox) {
          c.widget = new fltk::CheckBox(0, 0, 1, 1);
        } else {
          c.widget = new fltk::PushButton(0, 0, 1, 1);
        }
        c.widget->labeltype(fltk::PlainLabel());
        c.widget->labelfont(kFont);
        c.widget->labelsize(FontSize());
        c.widget->labelcolor(foreground);
        c.widget->when(FL_WHEN_RELEASE);
        break;
      case WindowClass::EntryField: {
        auto* input = new fltk::EntryInput(0, 0, 1, 1);
        input->textfont(kFont);
        input->textsize(FontSize());
        input->textcolor(foreground);
        input->when(FL_WHEN_CHANGED);
        if (w.style & ES_MARGIN) c.originX = c.originY = EntryMargin();
        if (w.style & ES_READONLY) input->readonly(1);
        c.widget = input;
        break;
      }
      case WindowClass::ListBox: {
        auto* browser = new ListBrowser(0, 0, 1, 1, *this);
        browser->format_char(0);  // items are shown as they stand
        browser->textfont(kFont);
        browser->textsize(FontSize());
        browser->textcolor(foreground);
        browser->has_scrollbar((w.style & LS_HORZSCROLL) ? Fl_Browser_::BOTH
                                                         : Fl_Browser_::VERTICAL);
        // Picking the selected entry again is a selection too.
        browser->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);
        c.widget = browser;
        break;
      }
      case WindowClass::Mle: {
        auto* text = new ReadMe(0, 0, 1, 1);
        c.buffer = std::make_unique<Fl_Text_Buffer>();
        text->buffer(c.buffer.get());
        text->textfont(kFont);
        text->textsize(FontSize());
        text->textcolor(foreground);
        if (w.style & MLS_WORDWRAP) text->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
        text->box((w.style & MLS_BORDER) ? FL_DOWN_BOX : FL_FLAT_BOX);
        c.widget = text;
        break;
      }
    }
    c.widget->callback(OnWidget, const_cast<void*>(data));
    d.window->insert(*c.widget, InsertIndex(dialog, w.handle));
    auto& placed = controls_[w.handle] = std::move(c);
    PlaceControl(placed, w);
    ApplyText(placed, w);
    ApplyEnabled(placed, w);
    ApplyCheck(placed, w);
    if (auto* b = BrowserOf(w)) ApplyItems(*b, w);
    if (w.visible)
      placed.widget->show();
    else
      placed.widget->hide();
  }

  // A dialog that comes up has the keyboard at its first usable control
  // with WS_TABSTOP; Tab goes on from there.
  void FocusFirstTabStop(const Window& frame) {
    for (HWND child : frame.children) {
      const Window* w = Find(child);
      auto c = controls_.find(child);
      if (!w || c == controls_.end() || !(w->style & WS_TABSTOP)) continue;
      if (w->enabled && w->visible && c->second.widget->take_focus()) return;
    }
  }

  // Tab follows the order of the frame's children, so a widget goes in
  // after the mirrored controls that precede it there.
  int InsertIndex(HWND dialog, HWND control) const {
    const Window* frame = Find(dialog);
    if (!frame) return 0;
    int index = 0;
    for (HWND child : frame->children) {
      if (child == control) break;
      if (controls_.count(child)) ++index;
    }
    return index;
  }

  Fl_Hold_Browser* BrowserOf(const Window& w) {
    auto c = controls_.find(w.handle);
    if (c == controls_.end() || c->second.cls != WindowClass::ListBox) return nullptr;
    return static_cast<Fl_Hold_Browser*>(c->second.widget);
  }

  static void ApplyText(Control& c, const Window& w) {
    switch (c.cls) {
      case WindowClass::Frame: break;
      case WindowClass::Static:
        if (auto* g = dynamic_cast<fltk::GroupBox*>(c.widget)) {
          g->SetText(Utf8Of(w.text));
        } else {
          static_cast<fltk::PlainText*>(c.widget)->SetText(Utf8Of(w.text));
        }
        break;
      case WindowClass::Button:
        c.widget->copy_label(Utf8Of(w.text).c_str());
        c.widget->redraw();
        break;
      case WindowClass::EntryField: {
        auto* input = static_cast<Fl_Input*>(c.widget);
        // The user's own typing comes back here: leave the cursor alone.
        const std::string shown = Utf8Of(w.text);
        if (shown != input->value()) input->value(shown.c_str(), static_cast<int>(shown.size()));
        break;
      }
      case WindowClass::ListBox: break;
      case WindowClass::Mle: {
        const std::string shown = fltk::UnixLineEnds(Utf8Of(w.text));
        // text() hands out a copy that is the caller's to free.
        std::unique_ptr<char, decltype(&std::free)> now(c.buffer->text(), &std::free);
        if (!now || shown != now.get()) c.buffer->text(shown.c_str());
        break;
      }
    }
  }

  static void ApplyEnabled(Control& c, const Window& w) {
    if (w.enabled) {
      c.widget->activate();
    } else {
      c.widget->deactivate();
    }
  }

  static void ApplyCheck(Control& c, const Window& w) {
    if (c.checkBox) static_cast<Fl_Check_Button*>(c.widget)->value(w.check ? 1 : 0);
  }

  static void ApplyItems(Fl_Hold_Browser& b, const Window& w) {
    b.clear();
    for (const std::string& item : w.items) b.add(Utf8Of(item).c_str());
    ApplySelection(b, w);
  }

  static void ApplySelection(Fl_Hold_Browser& b, const Window& w) {
    const int line = w.selection >= 0 && w.selection < b.size() ? w.selection + 1 : 0;
    if (line == b.value()) return;
    if (line == 0) {
      b.deselect();
    } else {
      b.select(line);
      if (!b.displayed(line)) b.middleline(line);
    }
  }

  // Sets a control's widget back to the table after the user acted on it.
  void Sync(HWND hwnd) {
    auto c = controls_.find(hwnd);
    const Window* w = Find(hwnd);
    if (c == controls_.end() || !w) return;
    ApplyText(c->second, *w);
    ApplyEnabled(c->second, *w);
    ApplyCheck(c->second, *w);
    if (auto* b = BrowserOf(*w)) {
      if (b->size() != static_cast<int>(w->items.size())) {
        ApplyItems(*b, *w);
      } else {
        ApplySelection(*b, *w);
      }
    }
    c->second.widget->redraw();
  }

  void Deliver(const Action& a) {
    switch (a.kind) {
      case Action::Kind::Press: UserPress(a.dialog, a.id); break;
      case Action::Kind::Check: UserCheck(a.dialog, a.id, a.checked); break;
      case Action::Kind::Type: UserType(a.dialog, a.id, a.text); break;
      case Action::Kind::Select: UserSelectIndex(a.control, a.index); break;
      case Action::Kind::ListKey: UserListKey(a.control, a.key, a.index); break;
      case Action::Kind::Enter: UserEnter(a.dialog, a.focus); break;
      case Action::Kind::Escape: UserEscape(a.dialog); break;
      case Action::Kind::Close: UserClose(a.dialog); break;
    }
    if (a.control) Sync(a.control);
    Refresh();
  }

  void Queue(Action a) {
    // Typing is reported as the field's whole text: only the latest counts.
    if (a.kind == Action::Kind::Type && !pending_.empty() &&
        pending_.back().kind == Action::Kind::Type && pending_.back().control == a.control) {
      pending_.back() = std::move(a);
      return;
    }
    pending_.push_back(std::move(a));
  }

  static void OnWidget(Fl_Widget* widget, void* data) {
    FltkBackend& self = *instance_;
    const HWND hwnd = static_cast<HWND>(reinterpret_cast<uintptr_t>(data));
    auto c = self.controls_.find(hwnd);
    const Window* w = Find(hwnd);
    if (c == self.controls_.end() || !w) return;
    Action a{};
    a.dialog = c->second.dialog;
    a.control = hwnd;
    a.id = w->id;
    switch (c->second.cls) {
      case WindowClass::Button:
        if (c->second.checkBox) {
          a.kind = Action::Kind::Check;
          a.checked = static_cast<Fl_Check_Button*>(widget)->value() != 0;
        } else {
          a.kind = Action::Kind::Press;
        }
        break;
      case WindowClass::EntryField:
        a.kind = Action::Kind::Type;
        // The field refuses what the code page lacks as it is typed; text
        // that still does not convert is not taken.
        if (!codepage::FromUtf8(static_cast<Fl_Input*>(widget)->value(), a.text)) {
          self.Sync(hwnd);
          return;
        }
        break;
      case WindowClass::ListBox: {
        const int line = static_cast<Fl_Hold_Browser*>(widget)->value();
        if (line <= 0) {  // a click below the entries selects nothing
          self.Sync(hwnd);
          return;
        }
        a.kind = Action::Kind::Select;
        a.index = line - 1;
        break;
      }
      default: return;
    }
    self.Queue(std::move(a));
  }

  HWND ControlOf(const Fl_Widget* widget) const {
    for (const auto& [handle, c] : controls_) {
      if (c.widget == widget) return handle;
    }
    return 0;
  }

  HWND DialogOf(const Fl_Window* window) const {
    for (const auto& [handle, d] : dialogs_) {
      if (d.window.get() == window) return handle;
    }
    return 0;
  }

  void Enter(Fl_Window* window) override {
    Action a{};
    a.kind = Action::Kind::Enter;
    a.dialog = DialogOf(window);
    if (!a.dialog) return;
    a.focus = ControlOf(Fl::focus());
    Queue(std::move(a));
  }

  void ListKey(Fl_Widget* list, pm::ListKey key, int page) override {
    Action a{};
    a.kind = Action::Kind::ListKey;
    a.control = ControlOf(list);
    if (!a.control) return;
    a.dialog = controls_.at(a.control).dialog;
    a.key = key;
    a.index = page;
    Queue(std::move(a));
  }

  static void OnWindowClose(Fl_Widget*, void* data) {
    Action a{};
    a.dialog = static_cast<HWND>(reinterpret_cast<uintptr_t>(data));
    const bool escape = Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape;
    a.kind = escape ? Action::Kind::Escape : Action::Kind::Close;
    instance_->Queue(std::move(a));
  }

  double dpiScale_ = 1.0;  // the screen's own
  int avgCharWidth_ = 8;
  int charHeight_ = 16;
  std::map<HWND, Dialog> dialogs_;
  std::map<HWND, Control> controls_;
  std::vector<Action> pending_;
  bool waited_ = false;  // WaitForInput ran since the last PollInput
  static constexpr int kQuietTurnsBetweenLooks = 16;
  int quietTurns_ = 0;
};

FltkBackend* FltkBackend::instance_ = nullptr;

// Pixels per inch as the desktop asks for it (Xft.dpi), else as the screen
// measures, turned into the scale of every size of the window.
double ScreenScale(Display* display) {
  fltk::ScaleSources sources;
  sources.fltkScalingFactor = std::getenv("FLTK_SCALING_FACTOR");
  sources.gdkScale = std::getenv("GDK_SCALE");
  if (const char* resources = XResourceManagerString(display)) {
    sources.xftDpi = fltk::XftDpiFrom(resources);
  }
  const int screen = DefaultScreen(display);
  if (const int mm = DisplayWidthMM(display, screen); mm > 0) {
    sources.physicalDpi = DisplayWidth(display, screen) * 25.4 / mm;
  }
  return fltk::ScaleFrom(sources);
}

// FLTK keeps its options in a preferences file under $HOME/.fltk, which it
// writes whenever it first reads them. Everything this system touches lives
// under its root, so that first read is made here, before anything else
// asks, with HOME pointing into the root; HOME is put back at once (nothing
// else has run yet: the display is not open). A root that cannot hold the
// folder leaves FLTK its usual place.
void ReadToolkitOptionsInTheRoot() {
  const std::string home = os2::RootDir() + "/fltk";
  if (mkdir(home.c_str(), 0700) != 0 && errno != EEXIST) return;
  const char* was = std::getenv("HOME");
  const std::string saved = was ? was : "";
  setenv("HOME", home.c_str(), 1);
  (void)Fl::option(Fl::OPTION_VISIBLE_FOCUS);
  if (was) {
    setenv("HOME", saved.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

}  // namespace

Backend* CreateFltkBackend(std::string& whyNot) {
  // Never destroyed: the windows live until the process ends, and FLTK's own
  // state must not be torn down before them.
  static FltkBackend* backend = nullptr;
  if (backend) return backend;
  ReadToolkitOptionsInTheRoot();
  const char* name = std::getenv("DISPLAY");
  Display* display = XOpenDisplay(name);
  if (!display) {
    whyNot = std::string("cannot open the X display \"") + (name ? name : "") +
             "\" (set DISPLAY to a running X server, or PM_UI=headless)";
    return nullptr;
  }
  fl_open_display(display);
  backend = new FltkBackend(ScreenScale(display));
  return backend;
}

}  // namespace pm
