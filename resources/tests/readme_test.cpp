// The read-me resource as bound: 1168 characters in CR LF lines, then a
// terminating zero byte.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Binary mode hands over CR, LF and the final zero byte unchanged. A file that cannot be opened
// gives an empty string, which the size check of the first test refuses.
std::string ReadMe() {
  std::ifstream in(VORBEX_SOURCE_DIR "/resources/readme.txt", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ReadMe, Is1168CharactersAndATerminatingZero) {
  std::string r = ReadMe();
  ASSERT_EQ(r.size(), 1169u);
  EXPECT_EQ(r.back(), '\0');
  // The first zero must be the last of the 1169 bytes, so an earlier one would show up here as a
  // smaller position.
  EXPECT_EQ(r.find('\0'), 1168u) << "a zero byte inside the text";
}

TEST(ReadMe, EveryLineEndsWithCrLfTheLastToo) {
  std::string r = ReadMe();
  ASSERT_GE(r.size(), 3u);
  // The explicit length 3 is needed: built from the literal alone, the string would stop before
  // its zero byte.
  EXPECT_EQ(r.substr(r.size() - 3), std::string("\r\n\0", 3));
  // Stopping before the last byte keeps r[i + 1] in range.
  for (size_t i = 0; i + 1 < r.size(); ++i) {
    if (r[i] == '\n') {
      EXPECT_TRUE(i > 0 && r[i - 1] == '\r') << "bare LF at " << i;
    }
    if (r[i] == '\r') {
      EXPECT_EQ(r[i + 1], '\n') << "bare CR at " << i;
    }
  }
}

TEST(ReadMe, IsPlainPrintableText) {
  std::string r = ReadMe();
  // The terminator lies below 0x20 and would fail the range check.
  r.pop_back();
  for (size_t i = 0; i < r.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(r[i]);
    EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " at " << i;
  }
}

TEST(ReadMe, CoversInstallingAndUninstalling) {
  std::string r = ReadMe();
  for (const char* part : {"Welcome", "\r\n=====", "Installing", "Uninstalling", "Create Desktop Folder",
                           "Uninstall button is disabled", "help file", "profile", "by hand"})
    EXPECT_NE(r.find(part), std::string::npos) << part;
}

}  // namespace
