// rc --list and rc --controls: the resource table and a bound dialog's
// controls as printed for scripts, with and without a font cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/rc/bind.h"
#include "tools/rc/query.h"
#include "tools/rc/script.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::ScratchDir;

// A dialog with one control of each kind the listing names, one without
// an id, and a frame whose template id differs from its resource id.
const char kScript[] =
    "DLGTEMPLATE 77\n"
    "BEGIN\n"
    "  DIALOG \"Probe\", 5, 10, 20, 200, 100, WS_VISIBLE\n"
    "  BEGIN\n"
    "    LTEXT \"Status\", -1, 4, 4, 100, 8\n"
    "    PUSHBUTTON \"OK\", DID_OK, 4, 20, 40, 14\n"
    "    ENTRYFIELD \"\", 300, 50, 60, 101, 9\n"
    "    LISTBOX 1002, 3, 30, 80, 25\n"
    "    MLE \"\", 1001, 120, 10, 70, 80\n"
    "  END\n"
    "END\n"
    "DLGTEMPLATE 78\n"
    "BEGIN\n"
    "  DIALOG \"Second\", 78, 0, 0, 40, 16\n"
    "  BEGIN\n"
    "    CHECKBOX \"x\", 9, 1, 2, 3, 4\n"
    "  END\n"
    "END\n"
    "RESOURCE 123 10 data.bin\n";

class Query : public ::testing::Test {
 protected:
  void SetUp() override {
    d_.Write("data.bin", "some data");
    std::string script = d_.Write("probe.rc", kScript);
    exe_ = rc::Bind(rc::ReadWholeFile("/bin/true"), rc::CompileScript(script, {}).resources);
    tableAt_ = size_t(rc::BoundTable(exe_).data() - exe_.data());
  }
  std::string Controls(std::optional<uint32_t> dialog, std::optional<rc::Cell> cell = {}) {
    std::string out;
    rc::ListControls(exe_, dialog, cell, out);
    return out;
  }
  ScratchDir d_;
  std::vector<uint8_t> exe_;
  size_t tableAt_ = 0;  // where the table, and so the first resource, begins
};

TEST_F(Query, ControlsInDialogUnitsInTemplateOrder) {
  EXPECT_EQ(Controls(77),
            "dialog 77 FRAME 10 20 200 100\n"
            "control 65535 STATIC 4 4 100 8\n"
            "control 1 BUTTON 4 20 40 14\n"
            "control 300 ENTRYFIELD 50 60 101 9\n"
            "control 1002 LISTBOX 3 30 80 25\n"
            "control 1001 MLE 120 10 70 80\n");
}

TEST_F(Query, PixelRectanglesFromTheTopLeftForACell) {
  // Cell 7 x 15: x * 7 / 4, y * 15 / 8, each value truncated on its own;
  // top = height of the dialog - y - cy, all in pixels.
  EXPECT_EQ(Controls(77, rc::Cell{7, 15}),
            "dialog 77 FRAME 10 20 200 100 0 0 350 187\n"
            "control 65535 STATIC 4 4 100 8 7 165 175 15\n"
            "control 1 BUTTON 4 20 40 14 7 124 70 26\n"
            "control 300 ENTRYFIELD 50 60 101 9 87 59 176 16\n"
            "control 1002 LISTBOX 3 30 80 25 5 85 140 46\n"
            "control 1001 MLE 120 10 70 80 210 19 122 150\n");
}

TEST_F(Query, EveryDialogWithoutAnId) {
  EXPECT_EQ(Controls(std::nullopt), Controls(77) + "dialog 78 FRAME 0 0 40 16\n"
                                                   "control 9 BUTTON 1 2 3 4\n");
}

TEST_F(Query, MissingOrDamagedDialogIsAnError) {
  std::string out;
  EXPECT_THROW(rc::ListControls(exe_, 79, {}, out), rc::Error);
  EXPECT_THROW(rc::ListControls(std::vector<uint8_t>(100, 1), {}, {}, out), rc::Error);
  // A flipped byte inside the first dialog's data fails its checksum.
  std::vector<uint8_t> damaged = exe_;
  damaged[tableAt_ + 6] ^= 1;
  EXPECT_THROW(rc::ListControls(damaged, 77, {}, out), rc::Error);
  EXPECT_TRUE(out.empty()) << out;
}

TEST_F(Query, ResourceListingMarksADamagedResource) {
  std::string out;
  EXPECT_TRUE(rc::ListResources("probe", exe_, out));
  EXPECT_NE(out.find("123    10"), std::string::npos) << out;
  EXPECT_EQ(out.find("DAMAGED"), std::string::npos) << out;
  std::vector<uint8_t> damaged = exe_;
  damaged[tableAt_] ^= 1;
  out.clear();
  EXPECT_FALSE(rc::ListResources("probe", damaged, out));
  EXPECT_NE(out.find("DAMAGED"), std::string::npos) << out;
  out.clear();
  EXPECT_TRUE(rc::ListResources("plain", rc::ReadWholeFile("/bin/true"), out));
  EXPECT_EQ(out, "plain: no resources\n");
  // The offsets listed are the file's.
  out.clear();
  rc::ListResources("probe", exe_, out);
  EXPECT_NE(out.find(" " + std::to_string(tableAt_) + " "), std::string::npos) << out;
}

}  // namespace
