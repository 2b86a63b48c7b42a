// Decoding, measuring, cutting and wrapping texts for the terminal.
#include <gtest/gtest.h>

#include "platform/pm/tty/text.h"

namespace pm::tty {
namespace {

TEST(TtyText, TextsAreTheCodePagesCharacters) {
  // Code page 850, the system's unless OS2_CODEPAGE says otherwise.
  struct Case {
    const char* in;
    std::wstring out;
    bool back;  // Encode gives the bytes back
  };
  const Case cases[] = {
      {"C:\\VORBEX", L"C:\\VORBEX", true},
      {"Caf\x82 cr\x8Ame, gr\x81\xE1" "e", L"Caf\u00E9 cr\u00E8me, gr\u00FC\u00DF" "e", true},
      {"\xC3\xBC", L"\u251C\u255D", true},  // UTF-8 bytes are two characters of the page
      {"a\x1B[2Jb", L"a?[2Jb", false},       // no escape reaches the terminal
      {"\x7F\x01", L"??", false},            // nor another control character
      {"line\r\nnext\ttab", L"line\r\nnext\ttab", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Decode(c.in), c.out);
    if (c.back) {
      EXPECT_EQ(Encode(c.out), c.in);
    }
  }
  EXPECT_TRUE(InCodePage(L'\u00DF'));
  EXPECT_FALSE(InCodePage(L'\u20AC'));  // the euro sign is not in 850
  EXPECT_FALSE(InCodePage(L'\u2713'));
  EXPECT_EQ(Encode(L"5\u20AC"), "5?");
}

TEST(TtyText, ALongCaptionLosesItsMiddleAndKeepsThePathsEnds) {
  struct Case {
    const wchar_t* text;
    int width;
    const wchar_t* shown;  // null: only as wide as the width
  };
  const Case cases[] = {
      {L"Error: @Create C:\\VORBEX", 40, L"Error: @Create C:\\VORBEX"},
      {L"Error: @Create C:\\A_VERY_LONG_FOLDER\\ANOTHER_ONE\\NELKA", 40,
       L"Error: @Create C:\\A_VERY_...ER_ONE\\NELKA"},
      {L"Error: C:\\ONE\\TWO\\THREE\\A_LAST_FOLDER_TOO_LONG_TO_KEEP", 20,
       nullptr},
      {L"abcdefghij", 7, L"ab...ij"},
      {L"abcdefghij", 2, L".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width);
    const std::wstring shown = ElideMiddle(c.text, c.width);
    if (c.shown) {
      EXPECT_EQ(shown, c.shown);
    }
    EXPECT_LE(Columns(shown), c.width);
  }
}

TEST(TtyText, WrappingBreaksAtBlanksAndLineEnds) {
  struct Case {
    const wchar_t* text;
    int width;
    std::vector<std::wstring> lines;
  };
  // At width 3 the blank after "one" lies just past the width and still counts as the break, while
  // "three" has no blank and is cut into "thr" and "ee". Line ends at the end of the text add no
  // empty line, but two in a row keep one between them.
  const Case cases[] = {
      {L"", 10, {}},
      {L"short", 10, {L"short"}},
      {L"one two three", 7, {L"one two", L"three"}},
      {L"one two three", 3, {L"one", L"two", L"thr", L"ee"}},
      {L"a\r\nb\r\n", 5, {L"a", L"b"}},
      {L"a\r\n\r\nb", 5, {L"a", L"", L"b"}},
      {L"a\rb\nc", 5, {L"a", L"b", L"c"}},
      {L"word   next", 6, {L"word", L"next"}},
      {L"abcdefgh", 0, {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width);
    EXPECT_EQ(Wrap(c.text, c.width), c.lines);
  }
}

TEST(TtyText, FittingCutsAtTheWidth) {
  EXPECT_EQ(Fit(L"Install", 3), L"Ins");
  EXPECT_EQ(Fit(L"Install", 30), L"Install");
  EXPECT_EQ(Fit(L"Install", 0), L"");
}

}  // namespace
}  // namespace pm::tty
