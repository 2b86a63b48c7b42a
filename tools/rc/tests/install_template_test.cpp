// resources/install.rc compiled: dialog 1000 holds the frame and its 26
// controls exactly as the installer's dialog is laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "formats/dialog_template.h"
#include "platform/os2.h"
#include "tools/rc/bind.h"
#include "tools/rc/query.h"
#include "tools/rc/script.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

// The window classes are small integers in pointer form, while the template stores a 16-bit class
// id. The cast goes through uintptr_t because a pointer cannot be converted directly to a narrower
// integer.
const uint16_t kStatic = uint16_t(uintptr_t(WC_STATIC));
const uint16_t kEntry = uint16_t(uintptr_t(WC_ENTRYFIELD));
const uint16_t kList = uint16_t(uintptr_t(WC_LISTBOX));
const uint16_t kButton = uint16_t(uintptr_t(WC_BUTTON));
const uint16_t kMle = uint16_t(uintptr_t(WC_MLE));

// The foreground colour a control must carry as its single presentation parameter; kNone demands
// that it has no presentation parameters at all.
enum Colour { kNone, kDarkRed, kBlack };

// One expected control, with position and size in dialog units, which count from the lower left
// corner.
struct Row {
  uint16_t id;
  uint16_t cls;
  uint32_t style;  // WS_VISIBLE comes on top of this for every control
  int16_t x, y, cx, cy;
  const char* text;
  Colour colour;
};

// These are complete styles, not additions to a default: the test compares for equality, so a bit
// missing here or extra in the script fails.
constexpr uint32_t kRight = SS_TEXT | DT_RIGHT | WS_GROUP;
constexpr uint32_t kLeft = SS_TEXT | WS_GROUP;
constexpr uint32_t kField = ES_AUTOSCROLL | ES_MARGIN | WS_TABSTOP;
constexpr uint32_t kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// BS_NOPOINTERFOCUS keeps a mouse click on the box from moving the focus to it; the Tab key still
// reaches it.
constexpr uint32_t kRowCheck = BS_AUTOCHECKBOX | BS_NOPOINTERFOCUS | WS_TABSTOP;

const Row kControls[] = {
    {65535, kStatic, SS_GROUPBOX | WS_GROUP, 4, 32, 289, 114, "Installation Paths", kDarkRed},
    {400, kStatic, kRight, 10, 126, 50, 8, "", kBlack},
    {300, kEntry, kField, 69, 126, 196, 8, "", kNone},
    {1002, kList, LS_HORZSCROLL | WS_TABSTOP, 67, 38, 200, 40, "", kNone},
    {65535, kStatic, kRight, 10, 70, 50, 8, "Help Path", kBlack},
    {65535, kStatic, kLeft, 8, 150, 50, 8, "Copy From", kDarkRed},
    {1003, kStatic, kLeft, 59, 150, 231, 8, "", kBlack},
    {1, kButton, kPush, 6, 4, 80, 14, "Install", kNone},
    {2, kButton, kPush, 89, 4, 80, 14, "Cancel", kNone},
    {1005, kButton, kPush, 172, 4, 80, 14, "Uninstall", kNone},
    {1001, kMle,
     MLS_WORDWRAP | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL | MLS_READONLY | WS_GROUP | WS_TABSTOP,
     297, 32, 146, 117, "", kNone},
    {1006, kButton, kCheck, 324, 4, 120, 10, "Update CONFIG.SYS", kNone},
    {65535, kStatic, kLeft, 298, 150, 146, 8, "Help Information", kDarkRed},
    {65535, kStatic, kRight, 6, 22, 40, 8, "Status:-", kDarkRed},
    {1004, kStatic, kLeft, 50, 22, 260, 8, "Waiting for Help Path", kBlack},
    {200, kButton, kRowCheck, 272, 125, 14, 10, "", kNone},
    {402, kStatic, kRight, 10, 98, 50, 8, "", kBlack},
    {403, kStatic, kRight, 10, 84, 50, 8, "", kBlack},
    {302, kEntry, kField, 69, 98, 196, 8, "", kNone},
    {303, kEntry, kField, 69, 84, 196, 8, "", kNone},
    {202, kButton, kRowCheck, 272, 97, 14, 10, "", kNone},
    {203, kButton, kRowCheck, 272, 83, 14, 10, "", kNone},
    {1007, kButton, kCheck, 324, 17, 120, 10, "Create Desktop Folder", kNone},
    {301, kEntry, kField, 69, 112, 196, 8, "", kNone},
    {401, kStatic, kRight, 10, 112, 50, 8, "", kBlack},
    {201, kButton, kRowCheck, 272, 111, 14, 10, "", kNone},
};

// Puts the four value bytes together, lowest first, and returns them signed, so FF FF FF FF gives
// -1. Each byte is widened before the shift, since shifting a promoted int by 24 could reach the
// sign bit. Only the first matching parameter counts.
std::optional<int32_t> ForegroundIndex(const formats::TemplateItem& item) {
  for (const auto& pp : item.presParams) {
    if (pp.id != PP_FOREGROUNDCOLORINDEX) continue;
    // A value of the wrong size gives the same empty result as a missing parameter, and an empty
    // result equals no colour, so the caller's check fails.
    if (pp.value.size() != 4) return std::nullopt;
    return int32_t(uint32_t(pp.value[0]) | uint32_t(pp.value[1]) << 8 | uint32_t(pp.value[2]) << 16 |
                   uint32_t(pp.value[3]) << 24);
  }
  return std::nullopt;
}

class InstallScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // The packs are made at build time; stand-ins do for the script.
    for (const char* pack : {"execute.pk@", "doc.pk@", "nelka1.pk@", "nelka2.pk@", "nelka3.pk@"})
      packs_.Write(pack, std::string("stand-in for ") + pack);
    // The packs do not lie beside the script, so the compiler finds them through the include
    // directory passed here. A script error throws and fails the test before its body runs.
    compiled_ = rc::CompileScript(VORBEX_SOURCE_DIR "/resources/install.rc", {packs_.path()});
  }
  // Returns null when there is no such resource. The pointer leads into compiled_ and holds only
  // as long as the fixture.
  const rc::Resource* Get(uint32_t type, uint32_t id) const {
    for (const auto& r : compiled_.resources)
      if (r.type == type && r.id == id) return &r;
    return nullptr;
  }
  test_support::ScratchDir packs_;
  rc::Compiled compiled_;
};

TEST_F(InstallScript, DialogFrameIsTheInstallationWindow) {
  const rc::Resource* res = Get(RT_DIALOG, 1000);
  ASSERT_NE(res, nullptr);
  formats::DialogTemplate dlg;
  ASSERT_TRUE(formats::DecodeTemplate(res->data, dlg));
  EXPECT_EQ(dlg.codepage, 850);
  const formats::TemplateItem& f = dlg.frame;
  // The frame is an item like the controls, with its own class, and carries the same id as the
  // dialog resource.
  EXPECT_EQ(f.classId, uint16_t(uintptr_t(WC_FRAME)));
  EXPECT_EQ(f.id, 1000);
  EXPECT_EQ(f.text, "Installation");
  EXPECT_EQ(std::make_tuple(f.x, f.y, f.cx, f.cy), std::make_tuple(8, 12, 450, 166));
  EXPECT_EQ(f.style, WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER);
  // The title bar and task list entry are asked for through the frame flags, which the template
  // keeps apart from the window style above.
  EXPECT_EQ(f.frameFlags, FCF_TITLEBAR | FCF_TASKLIST);
  EXPECT_TRUE(f.presParams.empty());
}

TEST_F(InstallScript, DialogControlsFollowTheTableInTemplateOrder) {
  formats::DialogTemplate dlg;
  ASSERT_TRUE(formats::DecodeTemplate(Get(RT_DIALOG, 1000)->data, dlg));
  // Stops the test on a wrong count, because the loop indexes both lists with the same i.
  ASSERT_EQ(dlg.frame.children.size(), std::size(kControls));
  for (size_t i = 0; i < std::size(kControls); ++i) {
    const Row& want = kControls[i];
    const formats::TemplateItem& got = dlg.frame.children[i];
    // The position is part of the trace because the id alone does not tell the controls with 65535
    // apart.
    SCOPED_TRACE("control #" + std::to_string(i + 1) + " id " + std::to_string(want.id));
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.classId, want.cls);
    // The hex output affects only the message of a failure, where style bits are easier to read
    // that way.
    EXPECT_EQ(got.style, want.style | WS_VISIBLE) << std::hex << got.style;
    EXPECT_EQ(got.frameFlags, 0u);
    EXPECT_EQ(std::make_tuple(got.x, got.y, got.cx, got.cy),
              std::make_tuple(want.x, want.y, want.cx, want.cy));
    EXPECT_EQ(got.text, want.text);
    EXPECT_TRUE(got.children.empty());
    // The size check matters as much as the colour: a second parameter on a coloured control fails
    // too.
    switch (want.colour) {
      case kNone: EXPECT_TRUE(got.presParams.empty()); break;
      case kDarkRed:
        EXPECT_EQ(got.presParams.size(), 1u);
        EXPECT_EQ(ForegroundIndex(got), CLR_DARKRED);
        break;
      case kBlack:
        EXPECT_EQ(got.presParams.size(), 1u);
        EXPECT_EQ(ForegroundIndex(got), CLR_BLACK);
        break;
    }
  }
}

// What rc --controls prints for the bound dialog is this table too: the
// positions that scripts (the GUI test) take from the installer.
TEST_F(InstallScript, ControlsQueryGivesTheTable) {
  std::string want = "dialog 1000 FRAME 8 12 450 166\n";
  for (const Row& r : kControls) {
    // MLE is the fallback of the chain and stands for just one class, since the table uses five. A
    // row with a sixth class would need its own branch here.
    const char* cls = r.cls == kStatic ? "STATIC" : r.cls == kEntry ? "ENTRYFIELD"
                      : r.cls == kList ? "LISTBOX" : r.cls == kButton ? "BUTTON" : "MLE";
    want += "control " + std::to_string(r.id) + " " + cls + " " + std::to_string(r.x) + " " +
            std::to_string(r.y) + " " + std::to_string(r.cx) + " " + std::to_string(r.cy) + "\n";
  }
  std::string got;
  // The query runs on a bound program, so the dialog passes through the section and back. With no
  // cell size given, the lines end after the dialog units and have no pixel columns.
  rc::ListControls(rc::Bind(rc::ReadWholeFile("/bin/true"), compiled_.resources), 1000, {}, got);
  EXPECT_EQ(got, want);
}

TEST_F(InstallScript, CarriesIconReadMeAndPacks) {
  struct Want {
    uint32_t type, id;
  };
  // These seven and dialog 1000 make up the 8 resources counted below, so an addition to the
  // script needs a change in both places.
  for (Want w : {Want{RT_POINTER, 1}, {123, 10}, {123, 20}, {123, 30}, {123, 50}, {123, 60}, {123, 70}})
    EXPECT_NE(Get(w.type, w.id), nullptr) << "type " << w.type << " id " << w.id;
  EXPECT_EQ(compiled_.resources.size(), 8u);
  // The exact length is pinned, so editing the file behind this resource means updating the
  // number.
  EXPECT_EQ(Get(123, 10)->data.size(), 1169u);
  // The text written into each pack contains its file name, which shows that id 60 received the
  // right file and not a neighbouring one.
  std::string pack(Get(123, 60)->data.begin(), Get(123, 60)->data.end());
  EXPECT_EQ(pack, "stand-in for nelka2.pk@");
}

}  // namespace
