// What the window does to fit the screen and its texts, checked without a
// display: the scale from the desktop's settings, a path cut in the middle,
// a box text wrapped at words.
#include <gtest/gtest.h>

#include "platform/pm/fltk/screen.h"
#include "platform/pm/fltk/widgets.h"

namespace {

using pm::fltk::ElideMiddle;
using pm::fltk::ScaleFrom;
using pm::fltk::ScaleSources;
using pm::fltk::WrapWords;

// One unit per character: widths are lengths.
double Length(std::string_view s) { return static_cast<double>(s.size()); }

// The rows set the sources against each other to pin their order: FLTK_SCALING_FACTOR, GDK_SCALE,
// Xft.dpi, then the physical size. A dpi value counts relative to 96, so 144 gives 1.5, but a
// physical 100 must stay 1 and 72 must not shrink anything. A factor that is empty or cannot be
// used has to fall through to the next source, not to 1.
TEST(ScaleFrom, ExplicitFactorThenXftDpiThenThePhysicalSize) {
  struct Case {
    const char* name;
    ScaleSources sources;
    double want;
  };
  const Case cases[] = {
      {"nothing known", {}, 1.0},
      {"96 dpi", {nullptr, nullptr, 96.0, std::nullopt}, 1.0},
      {"Xvfb's 100 dpi stays 1", {nullptr, nullptr, std::nullopt, 100.0}, 1.0},
      {"144 dpi", {nullptr, nullptr, 144.0, std::nullopt}, 1.5},
      {"192 dpi", {nullptr, nullptr, 192.0, std::nullopt}, 2.0},
      {"120 dpi", {nullptr, nullptr, 120.0, std::nullopt}, 1.25},
      {"Xft.dpi before the physical size", {nullptr, nullptr, 96.0, 192.0}, 1.0},
      {"the physical size without Xft.dpi", {nullptr, nullptr, std::nullopt, 192.0}, 2.0},
      {"never below 1", {nullptr, nullptr, 72.0, std::nullopt}, 1.0},
      {"a nonsense size is ignored", {nullptr, nullptr, std::nullopt, 5000.0}, 1.0},
      {"GDK_SCALE", {nullptr, "2", 96.0, std::nullopt}, 2.0},
      {"GDK_SCALE is an integer", {nullptr, "1.5", 192.0, std::nullopt}, 2.0},
      {"FLTK_SCALING_FACTOR first", {"1.5", "2", 192.0, std::nullopt}, 1.5},
      {"FLTK_SCALING_FACTOR 1 undoes 192 dpi", {"1", nullptr, 192.0, std::nullopt}, 1.0},
      {"a bad factor is ignored", {"big", nullptr, 192.0, std::nullopt}, 2.0},
      {"an empty factor is ignored", {"", "", 144.0, std::nullopt}, 1.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ScaleFrom(c.sources), c.want) << c.name;
}

// The resource may stand anywhere in the text, have a blank before its colon and lack a final line
// end. A longer name with the same beginning must not match, and a value that is no number or is
// negative counts as no answer.
TEST(XftDpiFrom, ReadsTheResourceAmongOthers) {
  EXPECT_EQ(pm::fltk::XftDpiFrom("Xft.dpi:\t192\n"), 192.0);
  EXPECT_EQ(pm::fltk::XftDpiFrom("*background:\tgrey\nXft.antialias:\t1\nXft.dpi:\t120.5\n"), 120.5);
  EXPECT_EQ(pm::fltk::XftDpiFrom("Xft.dpi : 144"), 144.0);
  EXPECT_FALSE(pm::fltk::XftDpiFrom(""));
  EXPECT_FALSE(pm::fltk::XftDpiFrom("Xft.dpix:\t192\n"));
  EXPECT_FALSE(pm::fltk::XftDpiFrom("Xft.dpi:\tlarge\n"));
  EXPECT_FALSE(pm::fltk::XftDpiFrom("Xft.dpi:\t-3\n"));
}

// With one unit per character, the dots take 3 and the rest is shared out. At width 16 the drive
// (3) and the last part with its backslash (5) leave 5 more: 3 go to the front and 2 to the back.
// At width 8 those two no longer fit beside the dots, so the 5 characters left are split 3 and 2
// without regard to parts.
TEST(ElideMiddle, KeepsTheDriveAndTheLastPart) {
  struct Case {
    const char* text;
    double width;
    const char* want;
  };
  const Case cases[] = {
      {"D:\\INSTALL", 20, "D:\\INSTALL"},                        // fits
      {"D:\\INSTALL", 10, "D:\\INSTALL"},                        // exactly
      {"D:\\AAAA\\BBBB\\CCCC\\LAST", 16, "D:\\AAA...CC\\LAST"},  // grows from both ends
      {"D:\\AAAA\\BBBB\\CCCC\\LAST", 11, "D:\\...\\LAST"},      // drive and last part alone
      {"D:\\AAAA\\BBBB\\CCCC\\LAST", 8, "D:\\...ST"},           // not even those: plain middle cut
      {"a long status text", 10, "a lo...ext"},
      {"abcdef", 3, "..."},
      {"abcdef", 2, "..."},
  };
  for (const Case& c : cases) {
    const std::string shown = ElideMiddle(c.text, c.width, Length);
    EXPECT_EQ(shown, c.want) << c.text << " in " << c.width;
    // The dots are the shortest result, so at width 2 the text is wider than asked and the limit
    // cannot be checked.
    if (std::string_view(c.text).size() > c.width && c.width >= 3) {
      EXPECT_LE(shown.size(), c.width) << c.text;
    }
  }
}

TEST(ElideMiddle, NeverSplitsACharacter) {
  // "é" is two bytes; the cut falls between whole characters.
  const std::string text = "C:\\\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\\X";
  // The text is 15 bytes long, so widths 3 to 14 force a cut at differing places and 15 to 19
  // leave it whole.
  for (double width = 3; width < 20; ++width) {
    const std::string shown = ElideMiddle(text, width, Length);
    for (size_t i = 0; i < shown.size(); ++i) {
      if (static_cast<unsigned char>(shown[i]) == 0xC3) {
        // A lead byte at the very end has lost its second half to the cut; the test stops there.
        ASSERT_LT(i + 1, shown.size()) << width;
        EXPECT_EQ(static_cast<unsigned char>(shown[i + 1]), 0xA9) << width;
      }
    }
  }
}

// The return code moves as one unit. At width 26 "The drive is not ready. rc" would just fit, but
// the whole "rc = 21" would need 31, so all of it goes to the next line. "Not found. rc = 2" is
// exactly 17 wide and stays on one line. A word longer than the width is cut into full pieces,
// here 8, 8 and 3. Empty text still gives one empty line.
TEST(WrapWords, BreaksAtBlanksAndKeepsTheReturnCodeTogether) {
  struct Case {
    const char* name;
    const char* text;
    double width;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"fits", "Are You Sure ?", 40, {"Are You Sure ?"}},
      {"at words", "The system cannot find the file", 16, {"The system", "cannot find the", "file"}},
      {"rc stays together", "The drive is not ready. rc = 21", 26, {"The drive is not ready.", "rc = 21"}},
      {"rc not split at its blanks", "abc def rc = 123", 11, {"abc def", "rc = 123"}},
      {"rc on the line when it fits", "Not found. rc = 2", 17, {"Not found. rc = 2"}},
      {"line ends stay", "one\r\ntwo three", 40, {"one", "two three"}},
      {"an empty line stays", "a\n\nb", 40, {"a", "", "b"}},
      {"a long word is cut", "C:\\A\\VERY\\LONG\\PATH", 8, {"C:\\A\\VER", "Y\\LONG\\P", "ATH"}},
      {"indent kept", "  indented text", 40, {"  indented text"}},
      {"empty", "", 40, {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapWords(c.text, c.width, Length), c.want) << c.name;
  }
}

}  // namespace

namespace {

using pm::fltk::FitFontSize;
using pm::fltk::FitRequest;

// A dialog 69 x 27 font sizes large (900 x 352 at 13), centred on the
// screen as the window system puts it.
std::pair<int, int> DialogAt(int size) { return {size * 900 / 13, size * 352 / 13}; }

// At 1280 x 800, size 19 makes the dialog 1315 wide, too much; size 18 makes it 1246, which leaves
// 17 on the left, enough for the frame's 4. At 830 wide, size 12 fills the screen exactly, so it
// passes only without a frame.
TEST(FitFontSize, TheLargestAtWhichTheFramedDialogFits) {
  struct Case {
    const char* name;
    int screenW, screenH;
    pm::fltk::Area area;
    pm::fltk::Extents frame;
    int largest;
    int want;
  };
  // With the bottom panel, size 22 ends at 103 + 595 + 4 = 702, past the area's 700, while size 21
  // ends at 688. The dialog stays centred on the full 800, not on the area.
  const Case cases[] = {
      {"fits at its DPI: kept", 1024, 768, {0, 0, 1024, 768}, {4, 4, 24, 4}, 13, 13},
      {"192 dpi on a large screen", 2560, 1600, {0, 0, 2560, 1600}, {4, 4, 24, 4}, 26, 26},
      {"192 dpi on 1280 x 800", 1280, 800, {0, 0, 1280, 800}, {4, 4, 24, 4}, 26, 18},
      {"800 x 600 with a frame", 800, 600, {0, 0, 800, 600}, {4, 4, 24, 4}, 13, 11},
      {"the frame counts", 830, 600, {0, 0, 830, 600}, {4, 4, 24, 4}, 13, 11},
      {"the frame counts, without one", 830, 600, {0, 0, 830, 600}, {}, 13, 12},
      {"below the floor: the floor", 640, 480, {0, 0, 640, 480}, {4, 4, 24, 4}, 13, 10},
      {"a panel at the bottom shortens the area", 2560, 800, {0, 0, 2560, 700}, {4, 4, 24, 4}, 26,
       21},
      {"a title bar too high for the room above", 1280, 544, {0, 0, 1280, 544}, {4, 4, 200, 4},
       26, 10},
  };
  for (const Case& c : cases) {
    FitRequest r;
    r.screenW = c.screenW;
    r.screenH = c.screenH;
    r.area = c.area;
    r.frame = c.frame;
    r.largest = c.largest;
    // Rows that expect 10 end at this floor because no size fits, not because 10 does: at 640 wide
    // the dialog is still 692.
    r.floor = 10;
    EXPECT_EQ(FitFontSize(r, DialogAt), c.want) << c.name;
  }
}

}  // namespace
