// Decoding, measuring, cutting and wrapping texts for the terminal.
#include <gtest/gtest.h>

#include "platform/pm/tty/text.h"

namespace pm::tty {
namespace {

// Each byte that Decode rejects costs one mark and one step, so the count of marks equals the
// count of bad bytes. ED A0 80 gives three: ED fails as a surrogate, then A0 and 80 each fail as
// continuation bytes with no lead.
TEST(TtyText, DecodingShowsWhatCannotBeShownAsAQuestionMark) {
  struct Case {
    const char* in;
    std::wstring out;
  };
  const Case cases[] = {
      {"C:\\VORBEX", L"C:\\VORBEX"},
      {"Z:\\home\\m\xC3\xBCller", L"Z:\\home\\m\u00FCller"},  // UTF-8 of the host's folders
      {"caf\x82", L"caf?"},                                    // a code-page byte alone
      {"\xC3", L"?"},                                          // cut off
      {"\xC0\xAF", L"??"},                                     // overlong
      {"\xED\xA0\x80", L"???"},                                // a surrogate
      {"a\x1B[2Jb", L"a?[2Jb"},                                // no escape reaches the terminal
      {"line\r\nnext\ttab", L"line\r\nnext\ttab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Decode(c.in), c.out);
  }
  // The round trip covers a two-byte and a three-byte sequence. It holds for valid text only,
  // since a byte turned into '?' is lost.
  EXPECT_EQ(Encode(Decode("Z:\\m\xC3\xBCller\xE2\x82\xAC")), "Z:\\m\xC3\xBCller\xE2\x82\xAC");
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
