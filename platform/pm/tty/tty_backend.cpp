// Every change the window system reports is drawn and sent to the terminal
// at once, so that the status line shows each step also while the program
// does not look for input; nothing is drawn when nothing changed. Input is
// read when the program looks for it, without waiting: one action of the
// user (a press, a selection, a keystroke in a field) per look, so that
// what it causes runs before the next key is read.
#include "platform/pm/tty/tty_backend.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/pm/internal.h"
#include "platform/pm/keyboard.h"
#include "platform/pm/tty/focus.h"
#include "platform/pm/tty/layout.h"
#include "platform/pm/tty/message_box.h"
#include "platform/pm/tty/terminal.h"
#include "platform/pm/tty/text.h"
#include "platform/pm/tty/view.h"
#include "platform/pm/window.h"

namespace pm {
namespace {

using tty::ControlView;
using tty::DialogLayout;
using tty::DialogState;
using tty::Key;
using tty::Rect;
using tty::Terminal;

// The font the dialog units are turned into pixels with: a cell of the
// terminal is 8 x 16 pixels, as the headless back end's font.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
// Lines a wheel step scrolls.
constexpr int kWheelLines = 3;

// The installer's log, in the folder it was started from.
constexpr const char* kLogName = "install.log";

std::string CurrentFolder() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string() : here.string();
}

bool IsCheckBox(const Window& w) {
  const ULONG kind = w.style & 0x000Fu;
  return w.cls == WindowClass::Button && (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX);
}

class TtyBackend final : public Backend {
 public:
  explicit TtyBackend(std::unique_ptr<Terminal> t) : term_(std::move(t)) {}
  ~TtyBackend() override { term_->Restore(); }

  int AvgCharWidth() const override { return kCellWidth; }
  int CharHeight() const override { return kCellHeight; }
  int ScreenWidth() const override { return term_->Cols() * kCellWidth; }
  int ScreenHeight() const override { return term_->Rows() * kCellHeight; }

  void Destroyed(const Window& w) override {
    states_.erase(w.handle);
    if (auto s = states_.find(w.parent); s != states_.end()) {
      s->second.views.erase(w.handle);
      if (s->second.focus == w.handle) s->second.focus = NULLHANDLE;
    }
    Changed();
  }
  void TextChanged(const Window& w) override {
    // Text the program puts into an entry field leaves the cursor at its end.
    if (w.cls == WindowClass::EntryField && !typing_)
      states_[w.parent].views[w.handle].cursor = int(tty::Decode(w.text).size());
    // The status line: the last text the program puts into a dialog's
    // static text, until it has done what it was started for.
    if (w.cls == WindowClass::Static && (w.style & 0x000Fu) != SS_GROUPBOX &&
        !internal::RunFinished()) {
      status_ = w.text;
      if (const Window* frame = Find(w.parent)) title_ = frame->text;
    }
    Changed();
  }
  void EnableChanged(const Window&) override { Changed(); }
  void CheckChanged(const Window&) override { Changed(); }
  void ListCleared(const Window&) override { Changed(); }
  void ListInserted(const Window&, int) override { Changed(); }
  void ListSelected(const Window&, int) override { Changed(); }
  void Moved(const Window&) override { Changed(); }
  void Shown(const Window& w) override {
    if (w.cls == WindowClass::Frame) {
      states_[w.handle].focus = tty::FirstTabStop(w);
      shown_ = true;
    }
    Changed();
  }
  void Hidden(const Window&) override { Changed(); }
  void Dismissed(const Window&, ULONG) override { Changed(); }

  // A pause is where a long step waits: a resize meanwhile is drawn now.
  void Slept(ULONG) override {
    if (term_->TakeResize()) Render(true);
  }

  // The message loop's short wait is a wait on the terminal: an idle
  // dialog costs one poll a turn, with no look on top.
  bool WaitForInput(ULONG ms) override {
    term_->WaitForKey(static_cast<int>(ms));
    return true;
  }

  void PollInput() override {
    polling_ = true;
    if (term_->TakeResize()) repaint_ = true;
    if (term_->HungUp()) {
      // The terminal went away: the user can no longer answer; the run ends
      // as Cancel does.
      if (!closedForHangUp_) {
        closedForHangUp_ = true;
        if (HWND d = TopDialog()) UserClose(d);
      }
    } else {
      for (Key k = term_->Read(); k.kind != Key::Kind::None; k = term_->Read()) {
        if (Handle(k)) break;  // what it caused runs before the next key
      }
    }
    polling_ = false;
    if (dirty_ || repaint_) Render(repaint_);
  }

  ULONG RunMessageBox(HWND, std::string_view text, std::string_view caption, ULONG style) override {
    const ULONG answer = tty::RunBox(
        *term_, [this] { DrawAll(false); }, text, caption, style);
    Render(false);  // the box is gone from the screen before the next step
    return answer;
  }

  void Exiting(int) override {
    const bool given = term_->Restore();
    if (given && internal::RunFinished()) SayHowItEnded();
  }

 private:
  static HWND TopDialog() {
    std::vector<HWND> up = Dialogs();
    return up.empty() ? NULLHANDLE : up.back();
  }

  // One line on the shell's screen after a finished install or uninstall,
  // so that the person is not left at a bare prompt: the dialog, its last
  // status and the log's place.
  //   Vorbex Install finished: Update CONFIG.SYS done. The log is /x/install.log.
  void SayHowItEnded() const {
    std::wstring line = tty::Decode(title_.empty() ? std::string("The installer") : title_);
    line += L" finished";
    if (!status_.empty()) line += L": " + tty::Decode(status_);
    line += L".";
    std::string said = term_->ForTheLocale(line);
    const std::string log = startFolder_ + "/" + kLogName;
    if (!startFolder_.empty() && access(log.c_str(), F_OK) == 0) said += " The log is " + log + ".";
    said += "\n";
    term_->WriteOut(said);
  }

  bool TooSmall() const { return term_->Cols() < tty::kMinCols || term_->Rows() < tty::kMinRows; }

  DialogLayout LayOut(const Window& frame) const {
    return tty::LayOut(frame, term_->Cols(), term_->Rows(), kCellWidth, kCellHeight);
  }

  void Changed() {
    dirty_ = true;
    if (!polling_) Render(false);
  }

  void Render(bool repaint) {
    // The changes of a dialog's start are drawn once, when it is shown.
    if (!shown_) return;
    if (term_->TakeResize()) repaint = true;
    DrawAll(true);
    term_->Show(repaint);
    dirty_ = repaint_ = false;
  }

  void DrawAll(bool cursor) {
    term_->HideCursor();
    if (TooSmall()) {
      tty::DrawTooSmall(*term_);
      return;
    }
    term_->Fill(Rect{0, 0, term_->Cols(), term_->Rows()}, tty::Look::Screen);
    const std::vector<HWND> up = Dialogs();
    for (HWND dialog : up) {
      const Window* frame = Find(dialog);
      if (!frame) continue;
      DialogState& state = states_[dialog];
      state.focus = tty::ValidFocus(*frame, state.focus);
      tty::DrawDialog(*term_, *frame, LayOut(*frame), state,
                      cursor && dialog == up.back() && frame->enabled);
    }
  }

  // One key or click for the dialog on top. True when it was handed to the
  // window system as a user's action.
  bool Handle(const Key& k) {
    using K = Key::Kind;
    const HWND dialog = TopDialog();
    if (k.kind == K::Redraw) {
      repaint_ = true;
      return false;
    }
    if (!dialog) return false;
    if (k.kind == K::Escape) {
      UserEscape(dialog);
      return true;
    }
    if (TooSmall()) return false;
    const Window* frame = Find(dialog);
    DialogState& state = states_[dialog];
    state.focus = tty::ValidFocus(*frame, state.focus);
    switch (k.kind) {
      case K::Tab:
      case K::BackTab:
        if (HWND next = tty::NextTabStop(*frame, state.focus, k.kind == K::Tab)) state.focus = next;
        dirty_ = true;
        return false;
      case K::Click: return Click(*frame, state, k.x, k.y);
      case K::WheelUp:
      case K::WheelDown: Wheel(*frame, state, k); return false;
      default: break;
    }
    // Enter presses the push button with the keyboard (it is the default
    // while it has it), else the dialog's default button.
    if (k.kind == K::Enter) return UserEnter(dialog, state.focus) == InputResult::Done;
    const Window* w = Find(state.focus);
    if (!w) return false;
    ControlView& v = state.views[state.focus];
    switch (w->cls) {
      case WindowClass::EntryField: return EditKey(dialog, *w, v, k);
      case WindowClass::ListBox: return ListKey(*w, v, k);
      case WindowClass::Mle: MleKey(v, k); return false;
      case WindowClass::Button: return ButtonKey(*frame, state, *w, k);
      default: return false;
    }
  }

  bool ButtonKey(const Window& frame, DialogState& state, const Window& w, const Key& k) {
    using K = Key::Kind;
    const bool space = k.kind == K::Char && k.ch == L' ';
    if (IsCheckBox(w)) {
      if (space) {
        UserCheck(frame.handle, w.id, w.check == 0);
        return true;
      }
    } else if (space) {
      UserPress(frame.handle, w.id);
      return true;
    }
    // The arrows go from button to button as Tab does.
    if (k.kind == K::Right || k.kind == K::Down || k.kind == K::Left || k.kind == K::Up) {
      const bool forward = k.kind == K::Right || k.kind == K::Down;
      if (HWND next = tty::NextTabStop(frame, state.focus, forward)) state.focus = next;
      dirty_ = true;
    }
    return false;
  }

  bool ListKey(const Window& w, ControlView& v, const Key& k) {
    using K = Key::Kind;
    pm::ListKey key;
    switch (k.kind) {
      case K::Up: key = pm::ListKey::Up; break;
      case K::Down: key = pm::ListKey::Down; break;
      case K::Home: key = pm::ListKey::Home; break;
      case K::End: key = pm::ListKey::End; break;
      case K::PageUp: key = pm::ListKey::PageUp; break;
      case K::PageDown: key = pm::ListKey::PageDown; break;
      case K::Char:
        if (k.ch != L' ') return false;
        key = pm::ListKey::Space;
        break;
      case K::Left:
      case K::Right:
        v.column += k.kind == K::Right ? 1 : -1;
        v.column = std::max(v.column, 0);
        dirty_ = true;
        return false;
      default: return false;
    }
    UserListKey(w.handle, key, v.page);
    return true;
  }

  void MleKey(ControlView& v, const Key& k) {
    using K = Key::Kind;
    switch (k.kind) {
      case K::Up: --v.first; break;
      case K::Down: ++v.first; break;
      case K::PageUp: v.first -= std::max(v.page - 1, 1); break;
      case K::PageDown: v.first += std::max(v.page - 1, 1); break;
      case K::Home: v.first = 0; break;
      case K::End: v.first = v.lines; break;
      default: return;
    }
    v.first = std::max(v.first, 0);  // the drawing keeps it above the end
    dirty_ = true;
  }

  bool EditKey(HWND dialog, const Window& w, ControlView& v, const Key& k) {
    using K = Key::Kind;
    std::wstring text = tty::Decode(w.text);
    int cursor = std::clamp(v.cursor, 0, int(text.size()));
    switch (k.kind) {
      case K::Left:
        v.cursor = std::max(cursor - 1, 0);
        dirty_ = true;
        return false;
      case K::Right:
        v.cursor = std::min(cursor + 1, int(text.size()));
        dirty_ = true;
        return false;
      case K::Home:
        v.cursor = 0;
        dirty_ = true;
        return false;
      case K::End:
        v.cursor = int(text.size());
        dirty_ = true;
        return false;
      case K::Backspace:
        if (cursor == 0) return false;
        text.erase(size_t(cursor - 1), 1);
        --cursor;
        break;
      case K::Delete:
        if (cursor >= int(text.size())) return false;
        text.erase(size_t(cursor), 1);
        break;
      case K::Char:
        // A character the system's code page lacks cannot be in its text.
        if (!tty::InCodePage(k.ch)) {
          term_->Beep();
          return false;
        }
        text.insert(size_t(cursor), 1, k.ch);
        ++cursor;
        break;
      default: return false;
    }
    typing_ = true;
    const InputResult r = UserType(dialog, w.id, tty::Encode(text));
    typing_ = false;
    if (r == InputResult::Done) v.cursor = cursor;
    dirty_ = true;
    return true;
  }

  // The control under a cell: the last in template order that is drawn
  // there, group boxes and texts left out (they take no clicks).
  HWND ControlAt(const Window& frame, const DialogLayout& l, int x, int y) const {
    for (auto it = frame.children.rbegin(); it != frame.children.rend(); ++it) {
      const Window* w = Find(*it);
      auto at = l.controls.find(*it);
      if (!w || at == l.controls.end() || w->cls == WindowClass::Static) continue;
      if (at->second.Contains(x, y)) return *it;
    }
    return NULLHANDLE;
  }

  bool Click(const Window& frame, DialogState& state, int x, int y) {
    const DialogLayout l = LayOut(frame);
    const HWND hit = ControlAt(frame, l, x, y);
    const Window* w = Find(hit);
    if (!w || !w->enabled) return false;
    if (tty::TakesFocus(*w)) state.focus = hit;
    dirty_ = true;
    ControlView& v = state.views[hit];
    const Rect& r = l.controls.at(hit);
    switch (w->cls) {
      case WindowClass::Button:
        if (IsCheckBox(*w)) {
          UserCheck(frame.handle, w->id, w->check == 0);
        } else {
          UserPress(frame.handle, w->id);
        }
        return true;
      case WindowClass::ListBox: {
        const int row = tty::RowInside(*w, r, y);
        const LONG index = v.first + row;
        if (row < 0 || row >= v.page || index >= LONG(w->items.size())) return false;
        UserSelectIndex(hit, index);
        return true;
      }
      case WindowClass::EntryField: v.cursor = v.first + (x - r.x); return false;
      default: return false;
    }
  }

  void Wheel(const Window& frame, DialogState& state, const Key& k) {
    const DialogLayout l = LayOut(frame);
    const HWND hit = ControlAt(frame, l, k.x, k.y);
    const Window* w = Find(hit);
    if (!w || (w->cls != WindowClass::ListBox && w->cls != WindowClass::Mle)) return;
    ControlView& v = state.views[hit];
    v.first = std::max(0, v.first + (k.kind == Key::Kind::WheelUp ? -kWheelLines : kWheelLines));
    dirty_ = true;
  }

  std::unique_ptr<Terminal> term_;
  std::map<HWND, DialogState> states_;
  bool polling_ = false;
  bool dirty_ = false;
  bool repaint_ = false;
  bool typing_ = false;
  bool closedForHangUp_ = false;
  bool shown_ = false;  // a dialog has been shown
  std::string status_;  // the status line's text, code page
  std::string title_;   // the dialog's title, code page
  // The folder the program was started from, where the installer keeps its
  // log.
  std::string startFolder_ = CurrentFolder();
};

Backend* Create(std::string& whyNot) { return CreateTtyBackend(whyNot); }
const BackendRegistration registration("tty", Create);

}  // namespace

std::unique_ptr<Backend> MakeTtyBackend(int inFd, int outFd, const char* term,
                                        std::string& whyNot) {
  std::unique_ptr<Terminal> t = Terminal::Open(inFd, outFd, term, whyNot);
  if (!t) return nullptr;
  return std::make_unique<TtyBackend>(std::move(t));
}

Backend* CreateTtyBackend(std::string& whyNot) {
  // Kept until the process ends, as the window system keeps its back end;
  // the terminal is put back at the end through Exiting.
  static Backend* backend = nullptr;
  if (backend) return backend;
  backend = MakeTtyBackend(STDIN_FILENO, STDOUT_FILENO, std::getenv("TERM"), whyNot).release();
  return backend;
}

}  // namespace pm
