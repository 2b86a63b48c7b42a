// Back ends for tests that watch what the window system shows: a base that
// passes every notification on to another back end, so that a recorder
// overrides only what it records, and a recorder of message boxes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os2.h"
#include "platform/pm/backend.h"

namespace test_support {

// Passes everything on to inner, which it does not own.
class ForwardingBackend : public pm::Backend {
 public:
  explicit ForwardingBackend(pm::Backend& inner) : inner_(inner) {}
  int AvgCharWidth() const override { return inner_.AvgCharWidth(); }
  int CharHeight() const override { return inner_.CharHeight(); }
  int ScreenWidth() const override { return inner_.ScreenWidth(); }
  int ScreenHeight() const override { return inner_.ScreenHeight(); }
  void FitDialog(int cx, int cy) override { inner_.FitDialog(cx, cy); }
  void Created(const pm::Window& w) override { inner_.Created(w); }
  void Destroyed(const pm::Window& w) override { inner_.Destroyed(w); }
  void TextChanged(const pm::Window& w) override { inner_.TextChanged(w); }
  void EnableChanged(const pm::Window& w) override { inner_.EnableChanged(w); }
  void CheckChanged(const pm::Window& w) override { inner_.CheckChanged(w); }
  void ListCleared(const pm::Window& w) override { inner_.ListCleared(w); }
  void ListInserted(const pm::Window& w, int i) override { inner_.ListInserted(w, i); }
  void ListSelected(const pm::Window& w, int i) override { inner_.ListSelected(w, i); }
  void Moved(const pm::Window& w) override { inner_.Moved(w); }
  void Shown(const pm::Window& w) override { inner_.Shown(w); }
  void Hidden(const pm::Window& w) override { inner_.Hidden(w); }
  void Dismissed(const pm::Window& w, ULONG r) override { inner_.Dismissed(w, r); }
  void Slept(ULONG ms) override { inner_.Slept(ms); }
  bool WaitForInput(ULONG ms) override { return inner_.WaitForInput(ms); }
  void PollInput() override { inner_.PollInput(); }
  ULONG RunMessageBox(HWND owner, std::string_view text, std::string_view caption,
                      ULONG style) override {
    return inner_.RunMessageBox(owner, text, caption, style);
  }
  void Exiting(int code) override { inner_.Exiting(code); }

 private:
  pm::Backend& inner_;
};

struct Box {
  HWND owner;
  std::string caption, text;
  ULONG style;
};

// Answers every message box with OK and keeps what it showed; everything
// else goes to the default back end, which shows nothing.
class BoxRecorder : public pm::Backend {
 public:
  ULONG RunMessageBox(HWND owner, std::string_view text, std::string_view caption,
                      ULONG style) override {
    boxes.push_back({owner, std::string(caption), std::string(text), style});
    return MBID_OK;
  }
  std::vector<Box> boxes;
};

}  // namespace test_support
