// Splitting command lines into words, and quoting paths so that they come
// back from the split as one word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cmd/builtins.h"
#include "platform/os2.h"

namespace {

using Words = std::vector<std::string>;

struct SplitCase {
  const char* line;
  Words words;
};

TEST(SplitCommandLine, FollowsTheInterpretersRules) {
  const SplitCase cases[] = {
      {"del C:\\VORBEX\\*.*", {"del", "C:\\VORBEX\\*.*"}},
      {"  del \t C:\\A   C:\\B\t", {"del", "C:\\A", "C:\\B"}},
      {"unpack a.pk@ b /n:x", {"unpack", "a.pk@", "b", "/n:x"}},
      {"del \"C:\\My Dir\\*.*\"", {"del", "C:\\My Dir\\*.*"}},
      {"del \"tab\there\"", {"del", "tab\there"}},
      // A quote inside a word joins what follows to the word.
      {"a\"b c\"d e", {"ab cd", "e"}},
      {"\"a\"\"b\"", {"ab"}},
      // A pair of quotes with nothing between is one empty word.
      {"del \"\"", {"del", ""}},
      {"x \"\" y", {"x", "", "y"}},
      {"\"\"", {""}},
      // An unclosed quote runs to the end of the line, blanks and all.
      {"del \"C:\\open dir\\x  ", {"del", "C:\\open dir\\x  "}},
      {"del \"", {"del", ""}},
      {"", {}},
      {" \t  ", {}},
      // No character but blank, tab and quote means anything.
      {"del a&b c|d e;f %g% $(h) `i`", {"del", "a&b", "c|d", "e;f", "%g%", "$(h)", "`i`"}},
      {"del a\\\"b c\"", {"del", "a\\b c"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(os2::cmd::SplitCommandLine(c.line), c.words) << "line: [" << c.line << "]";
  }
}

struct QuoteCase {
  const char* path;
  size_t cbOut;
  int result;
  const char* out;
};

TEST(QuotePath, QuotesBlanksAndRefusesWhatCannotBeQuoted) {
  const QuoteCase cases[] = {
      {"C:\\VORBEX", 260, 9, "C:\\VORBEX"},
      {"C:\\My Dir", 260, 11, "\"C:\\My Dir\""},
      {"C:\\tab\there", 260, 13, "\"C:\\tab\there\""},
      {"", 260, 2, "\"\""},
      {"C:\\a&b;c", 260, 8, "C:\\a&b;c"},
      // A double quote has no form inside a quoted word.
      {"C:\\say\"hi\"", 260, -1, ""},
      {"C:\\x \"y", 260, -1, ""},
      // Exactly fitting, and one byte short.
      {"C:\\My Dir", 12, 11, "\"C:\\My Dir\""},
      {"C:\\My Dir", 11, -1, ""},
      {"C:\\VORBEX", 10, 9, "C:\\VORBEX"},
      {"C:\\VORBEX", 9, -1, ""},
  };
  for (const QuoteCase& c : cases) {
    char out[300];
    memset(out, 'X', sizeof out);
    EXPECT_EQ(os2_quote_path(c.path, out, c.cbOut), c.result) << "path: [" << c.path << "]";
    EXPECT_STREQ(out, c.out) << "path: [" << c.path << "]";
    // Nothing is written past the size given.
    EXPECT_EQ(out[c.cbOut], 'X') << "path: [" << c.path << "]";
  }
}

TEST(QuotePath, RefusesMissingArguments) {
  char out[16] = "poison";
  EXPECT_EQ(os2_quote_path(nullptr, out, sizeof out), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(os2_quote_path("C:\\X", nullptr, 16), -1);
  char untouched[4] = "abc";
  EXPECT_EQ(os2_quote_path("C:\\X", untouched, 0), -1);
  EXPECT_STREQ(untouched, "abc");
}

TEST(QuotePath, AQuotedPathSplitsBackIntoOneWord) {
  const char* paths[] = {"C:\\My Dir\\*.*", "D:\\a  b\\x y.pk@", "C:\\plain", "",
                         "C:\\100% & more; $(x) `y`"};
  for (const char* path : paths) {
    char quoted[300];
    ASSERT_GE(os2_quote_path(path, quoted, sizeof quoted), 0) << path;
    std::string line = std::string("del ") + quoted + " next";
    EXPECT_EQ(os2::cmd::SplitCommandLine(line), (Words{"del", path, "next"})) << line;
  }
}

}  // namespace
