// Dialog 1000 as the installer's own template has it, laid out in terminals
// of several sizes: every control inside the dialog, none over another or
// over the group box's frame, every label whole, the list and the read-me
// with rows to show, the dialog centred.
#include <gtest/gtest.h>

#include <string>

#include "platform/os2.h"
#include "platform/pm/backend.h"
#include "platform/pm/tty/layout.h"
#include "platform/pm/tty/text.h"
#include "platform/pm/window.h"

namespace pm::tty {
namespace {

// The terminal back end's font: a cell is 8 x 16 pixels.
struct CellFont : Backend {
  int AvgCharWidth() const override { return 8; }
  int CharHeight() const override { return 16; }
};

class TtyLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackendForTesting(&font_);
    dialog_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, 1000, nullptr);
    ASSERT_NE(dialog_, NULLHANDLE) << "dialog 1000 is not bound to the test program";
    // The labels the installer gives the path rows at start.
    WinSetDlgItemText(dialog_, 400, "Install to");
    WinSetDlgItemText(dialog_, 401, "Docs to");
    WinSetDlgItemText(dialog_, 402, "NELKA to");
  }
  void TearDown() override {
    ResetForTesting();
    SetBackendForTesting(nullptr);
  }
  CellFont font_;
  HWND dialog_ = NULLHANDLE;
};

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

bool IsGroupBox(const Window& w) {
  return w.cls == WindowClass::Static && (w.style & 0x000Fu) == SS_GROUPBOX;
}

TEST_F(TtyLayout, EveryControlHasItsOwnPlaceAndEveryLabelIsWhole) {
  const struct {
    int cols, rows;
  } sizes[] = {{80, 24}, {90, 26}, {100, 30}, {132, 43}, {250, 80}};
  const Window* frame = Find(dialog_);
  ASSERT_NE(frame, nullptr);
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.cols << "x" << size.rows);
    const DialogLayout l = LayOut(*frame, size.cols, size.rows, 8, 16);
    EXPECT_EQ(l.outer.x, (size.cols - l.outer.w) / 2);
    EXPECT_EQ(l.outer.y, (size.rows - l.outer.h) / 2);
    EXPECT_LE(l.outer.Right(), size.cols);
    EXPECT_LE(l.outer.Bottom(), size.rows);
    EXPECT_EQ(l.controls.size(), frame->children.size());  // all 26 are visible
    Rect group{};
    for (const auto& [h, r] : l.controls)
      if (IsGroupBox(*Find(h))) group = r;
    for (const auto& [h, r] : l.controls) {
      const Window& w = *Find(h);
      SCOPED_TRACE(testing::Message() << "control " << w.id << " \"" << w.text << "\" at " << r.x
                                      << "," << r.y << " " << r.w << "x" << r.h);
      EXPECT_GE(r.x, l.inner.x);
      EXPECT_GE(r.y, l.inner.y);
      EXPECT_LE(r.Right(), l.inner.Right());
      EXPECT_LE(r.Bottom(), l.inner.Bottom());
      if (IsGroupBox(w)) continue;
      for (const auto& [other, o] : l.controls) {
        if (other == h || IsGroupBox(*Find(other))) continue;
        EXPECT_FALSE(Overlap(r, o)) << "over control " << Find(other)->id;
      }
      // Inside the group box or clear of it, never on its frame.
      const bool inside = r.x > group.x && r.Right() < group.Right() && r.y > group.y &&
                          r.Bottom() < group.Bottom();
      EXPECT_TRUE(inside || !Overlap(r, group)) << "on the group box's frame";
      const int need = Columns(Decode(w.text));
      const ULONG kind = w.style & 0x000Fu;
      if (w.cls == WindowClass::Static) {
        EXPECT_GE(r.w, need) << "label cut";
      } else if (w.cls == WindowClass::Button && kind == BS_AUTOCHECKBOX) {
        EXPECT_GE(r.w, need == 0 ? 3 : need + 4) << "check box cut";
      } else if (w.cls == WindowClass::Button && kind == BS_PUSHBUTTON) {
        EXPECT_GE(r.w, need + 2) << "button cut";
      } else if (w.cls == WindowClass::ListBox) {
        EXPECT_GE(r.h, 5) << "the list shows three entries";
      } else if (w.cls == WindowClass::Mle) {
        EXPECT_GE(r.h, 10);
      }
    }
  }
}

TEST_F(TtyLayout, ALargerTerminalGivesTheListAndTheReadMeMoreRows) {
  const Window* frame = Find(dialog_);
  const DialogLayout small = LayOut(*frame, 80, 24, 8, 16);
  const DialogLayout large = LayOut(*frame, 120, 40, 8, 16);
  const HWND readme = WinWindowFromID(dialog_, 1001);
  const HWND list = WinWindowFromID(dialog_, 1002);
  EXPECT_GT(large.controls.at(readme).h, small.controls.at(readme).h);
  EXPECT_GT(large.controls.at(list).h, small.controls.at(list).h);
  EXPECT_GT(large.controls.at(readme).w, small.controls.at(readme).w);
  EXPECT_TRUE(large.framed);
}

}  // namespace
}  // namespace pm::tty
