// The read-me and box texts come with CR LF line ends; the text widgets
// want LF alone.
#include <gtest/gtest.h>

#include "platform/pm/fltk/widgets.h"

namespace {

struct LineEndCase {
  const char* name;
  std::string in;
  std::string out;
};

TEST(UnixLineEnds, TurnsEveryLineEndIntoOneLf) {
  const LineEndCase cases[] = {
      {"crlf", "Welcome\r\n=======\r\n", "Welcome\n=======\n"},
      {"lone cr", "a\rb", "a\nb"},
      {"cr before crlf", "a\r\r\nb", "a\n\nb"},
      {"lf stays", "a\nb\n", "a\nb\n"},
      {"lf cr is two ends", "a\n\rb", "a\n\nb"},
      {"cr at the end", "a\r", "a\n"},
      {"no line end", "C:\\OS2\\HELP", "C:\\OS2\\HELP"},
      {"empty", "", ""},
      {"nul kept", std::string("a\0b\r\n", 5), std::string("a\0b\n", 4)},
  };
  for (const LineEndCase& c : cases) {
    EXPECT_EQ(pm::fltk::UnixLineEnds(c.in), c.out) << c.name;
  }
}

}  // namespace
