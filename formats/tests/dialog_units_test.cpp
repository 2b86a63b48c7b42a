// Dialog units to pixels, as WinLoadDlg lays out a dialog and rc lists it:
// each value on its own, rounded toward zero.
#include <gtest/gtest.h>

#include "formats/dialog_template.h"

namespace {

TEST(DialogUnits, AQuarterOfTheWidthAndAnEighthOfTheHeight) {
  struct Case {
    int64_t charWidth, charHeight, du, x, y;
  } cases[] = {
      {8, 16, 4, 8, 8},     // one character across, half a character down
      {7, 15, 10, 17, 18},  // 70 / 4 and 150 / 8 rounded down
      {7, 15, -10, -17, -18},  // toward zero, not down
      {6, 12, 1, 1, 1},
      {6, 12, 0, 0, 0},
      {9, 20, 32767, 73725, 81917},  // the largest unit a template holds
  };
  for (const Case& c : cases) {
    const formats::DialogUnits units{c.charWidth, c.charHeight};
    EXPECT_EQ(units.X(c.du), c.x) << c.charWidth << " " << c.du;
    EXPECT_EQ(units.Y(c.du), c.y) << c.charHeight << " " << c.du;
  }
}

}  // namespace
