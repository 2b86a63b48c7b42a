// The one voice on standard error: the prefix, the line end, the cut of a
// message too long, and a handler that replaces the default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/diagnostics.h"

namespace {

// Static storage lets Record, a plain function with no access to the fixture, store messages where
// the tests can read them.
std::vector<std::string>& Said() {
  static std::vector<std::string> said;
  return said;
}
void Record(std::string_view message) { Said().emplace_back(message); }

class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list outlives each test, so it is emptied before Record starts adding to it.
    Said().clear();
    previous_ = diag::SetHandler(Record);
  }
  void TearDown() override { diag::SetHandler(previous_); }
  diag::Handler previous_ = nullptr;
};

TEST_F(DiagnosticsTest, EachMessageHasTheOnePrefixOnItsFirstLineAndEndsItsLine) {
  struct Case {
    std::string said, expected;
  };
  const Case cases[] = {
      {"profile: cannot open it", "vorbex: profile: cannot open it\n"},
      {"already ended\n", "vorbex: already ended\n"},
      {"two\n  lines", "vorbex: two\n  lines\n"},
  };
  for (const Case& c : cases) diag::Say("%s", c.said.c_str());
  // Must hold before the loop indexes Said(): one message per call, even for the text with two
  // lines.
  ASSERT_EQ(Said().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Said()[i], cases[i].expected);
}

TEST_F(DiagnosticsTest, AMessageTooLongIsCutAndStillEndsItsLine) {
  const std::string path(5000, 'x');
  diag::Say("cannot open %s", path.c_str());
  ASSERT_EQ(Said().size(), 1u);
  // The 5000-character path exceeds the limit, so the result has the full permitted length, prefix
  // and line end included.
  EXPECT_EQ(Said()[0].size(), diag::kMaxMessage - 1);
  EXPECT_EQ(Said()[0].rfind("vorbex: cannot open xxx", 0), 0u);
  EXPECT_EQ(Said()[0].back(), '\n');
}

TEST_F(DiagnosticsTest, SettingAHandlerGivesBackTheOneItReplaces) {
  // The first call removes Record and the second puts it back, so each return value shows what the
  // call before had set.
  EXPECT_EQ(diag::SetHandler(nullptr), &Record);
  EXPECT_EQ(diag::SetHandler(Record), nullptr);
}

}  // namespace
