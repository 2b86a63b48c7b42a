/*
 * Checks the code page conversions, the case map and the name comparison built on it, for pages
 * 850 and 437. Most tests walk a table of cases or all 256 byte values and name the failing page
 * and character in the message. Functions that take a page are tried with both; those without one
 * follow the process's current page, which the comparison test requires to be 850. Since that page
 * is read from the environment once, the choice itself is tested in child processes.
 */
#include "common/codepage.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr unsigned kPages[] = {850, 437};

// Getting the same byte back from its character also proves that no two bytes of a page share one,
// as the second of them would come back as the first.
TEST(Codepage, EveryByteRoundTripsThroughUnicodeAndUtf8) {
  for (unsigned page : kPages) {
    std::string all;
    for (unsigned b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      const char32_t c = codepage::ToUnicode(page, byte);
      // The lower half must be plain ASCII in both pages, control bytes included.
      if (b < 0x80) {
        EXPECT_EQ(c, char32_t{byte}) << page << " byte " << b;
      }
      unsigned char back = 0;
      ASSERT_TRUE(codepage::FromUnicode(page, c, back)) << page << " byte " << b;
      EXPECT_EQ(back, byte) << page << " byte " << b;
      // The string holds all 256 bytes, the zero byte among them, so the conversions below must go
      // by its length and not stop at a NUL.
      all.push_back(static_cast<char>(byte));
    }
    const std::string utf8 = codepage::ToUtf8(page, all);
    std::string again;
    ASSERT_TRUE(codepage::FromUtf8(page, utf8, again)) << page;
    EXPECT_EQ(again, all) << page;
  }
}

// A round trip alone would pass with two characters swapped in the table, so these fixed pairs pin
// the places down. Byte 0x9B tells the pages apart: ø in 850, ¢ in 437.
TEST(Codepage, KnownCharactersSitWhereThePagesPutThem) {
  struct Case {
    unsigned page;
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {850, 0x81, "ü"}, {850, 0x9A, "Ü"}, {850, 0x82, "é"}, {850, 0x90, "É"},
      {850, 0x85, "à"}, {850, 0xB7, "À"}, {850, 0xA4, "ñ"}, {850, 0xA5, "Ñ"},
      {850, 0x9B, "ø"}, {850, 0x9D, "Ø"}, {850, 0xE1, "ß"}, {850, 0x98, "ÿ"},
      {850, 0x8A, "è"}, {850, 0xD5, "ı"}, {850, 0xCD, "═"}, {850, 0xFF, "\u00A0"},
      {437, 0x81, "ü"}, {437, 0x9A, "Ü"}, {437, 0x9B, "¢"}, {437, 0x9E, "₧"},
      {437, 0xE1, "ß"}, {437, 0xE4, "Σ"}, {437, 0xE5, "σ"}, {437, 0xCD, "═"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codepage::ToUtf8(c.page, std::string(1, static_cast<char>(c.byte))), c.utf8)
        << c.page << " byte " << unsigned{c.byte};
    std::string bytes;
    ASSERT_TRUE(codepage::FromUtf8(c.page, c.utf8, bytes)) << c.utf8;
    EXPECT_EQ(bytes, std::string(1, static_cast<char>(c.byte))) << c.page << " " << c.utf8;
  }
}

// The cases are written as UTF-8 and turned into page bytes first, because Upper works on single
// bytes: in 850 "ü" becomes 0x81 and must fold to 0x9A, the byte of "Ü".
TEST(Codepage, CaseMapFoldsSmallLettersToCapitalsThePageHas) {
  struct Case {
    unsigned page;
    const char* small;
    const char* upper;  // what the small letter folds to
  } cases[] = {
      {850, "a", "A"}, {850, "z", "Z"}, {850, "ü", "Ü"}, {850, "é", "É"}, {850, "à", "À"},
      {850, "ñ", "Ñ"}, {850, "ø", "Ø"}, {850, "æ", "Æ"}, {850, "å", "Å"}, {850, "ç", "Ç"},
      {850, "ô", "Ô"}, {850, "ý", "Ý"}, {850, "þ", "Þ"}, {850, "ı", "I"},
      // No capital in 850: the letter is its own.
      {850, "ß", "ß"}, {850, "ÿ", "ÿ"}, {850, "µ", "µ"}, {850, "ƒ", "ƒ"},
      // Capitals, signs and digits stay.
      {850, "Ü", "Ü"}, {850, "É", "É"}, {850, "@", "@"}, {850, "[", "["}, {850, "1", "1"},
      {850, "÷", "÷"}, {850, "═", "═"},
      {437, "ü", "Ü"}, {437, "é", "É"}, {437, "ñ", "Ñ"}, {437, "ä", "Ä"}, {437, "σ", "Σ"},
      {437, "φ", "Φ"},
      // 437 has no À, Á, Ê, Ø: their small letters stay as they are.
      {437, "à", "à"}, {437, "á", "á"}, {437, "ê", "ê"}, {437, "ß", "ß"}, {437, "ÿ", "ÿ"},
      {437, "α", "α"},
  };
  for (const Case& c : cases) {
    std::string small, upper;
    ASSERT_TRUE(codepage::FromUtf8(c.page, c.small, small)) << c.small;
    ASSERT_TRUE(codepage::FromUtf8(c.page, c.upper, upper)) << c.upper;
    // Two bytes of UTF-8 such as "ü" must have become one byte of the page, or small[0] would not
    // be the whole letter.
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(codepage::Upper(c.page, static_cast<unsigned char>(small[0])),
              static_cast<unsigned char>(upper[0]))
        << c.page << " " << c.small;
  }
}

// For example 0x81 (ü) folds to 0x9A (Ü) in 850, and 0x9A must then fold to itself. Without this,
// a name already folded could change when folded again.
TEST(Codepage, CaseMapOnlyEverLandsOnAFixedPoint) {
  // Folding twice is folding once, and no byte folds to a small letter.
  for (unsigned page : kPages) {
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned char once = codepage::Upper(page, static_cast<unsigned char>(b));
      EXPECT_EQ(codepage::Upper(page, once), once) << page << " byte " << b;
    }
  }
}

// Conversion has to fail as a whole, both for well-formed characters outside the page and for
// broken UTF-8. FirstUnconvertible must return the complete offending sequence, such as both bytes
// of the overlong form, but just the one stray byte in the Latin-1 case.
TEST(Codepage, RefusesWhatThePageLacksAndInvalidUtf8) {
  struct Case {
    unsigned page;
    const char* utf8;
    const char* first;  // what FirstUnconvertible names, in 850 only
  } cases[] = {
      {850, "caf\u20AC", "\u20AC"},   // euro: not in 850
      {850, "\u0141odz", "\u0141"},   // Ł
      {850, "a\u4E2Db", "\u4E2D"},
      {850, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {850, "M\xFCller", "\xFC"},     // Latin-1, not UTF-8
      {850, "\xC3", "\xC3"},          // cut short
      {850, "\xC0\xAF", "\xC0\xAF"},  // overlong
      {850, "\xED\xA0\x80", "\xED\xA0\x80"},  // surrogate
      {850, "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},  // above U+10FFFF
      {437, "\u00C0", nullptr},       // À: in 850, not in 437
      {437, "\u00F8", nullptr},       // ø
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_FALSE(codepage::FromUtf8(c.page, c.utf8, out)) << c.page << " " << c.utf8;
    // FirstUnconvertible takes no page, so its answer can be checked against the 850 rows only
    // while 850 is current; the 437 rows carry a null here.
    if (c.first != nullptr && codepage::Current() == 850) {
      EXPECT_EQ(codepage::FirstUnconvertible(c.utf8), c.first) << c.utf8;
    }
  }
  // Text that converts completely gives an empty result; ü is in both pages, so this needs no
  // check of the current one.
  EXPECT_EQ(codepage::FirstUnconvertible("Müller.txt"), "");
}

TEST(Codepage, NamesCompareThroughTheCaseMap) {
  ASSERT_EQ(codepage::Current(), 850u) << "the tests run in the default page";
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"PRÜFUNG", "prüfung", 0}, {"CAFÉ.TXT", "café.txt", 0}, {"Straße", "STRAßE", 0},
      {"ÿ", "Ÿ", 1},  // Ÿ is not in 850: these are not the same name
      {"a", "B", -1}, {"ab", "AB", 0}, {"ab", "abc", -1}, {"Ü", "Z", 1},
  };
  for (const Case& c : cases) {
    std::string a, b;
    // "Ÿ" takes this branch: its order of 1 only marks the pair as different and is not compared.
    if (!codepage::FromUtf8(850, c.a, a) || !codepage::FromUtf8(850, c.b, b)) {
      // A character the page lacks cannot be a name in it.
      EXPECT_NE(c.order, 0) << c.a << " " << c.b;
      continue;
    }
    const int got = codepage::CompareIgnoreCase(a, b);
    // Only the sign of the result counts. "a" sorts before "B" because it is compared as "A" (0x41
    // against 0x42), and "Ü" (0x9A) after "Z" (0x5A), which requires bytes to be compared as
    // unsigned.
    EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " " << c.b;
    EXPECT_EQ(codepage::EqualIgnoreCase(a, b), c.order == 0) << c.a << " " << c.b;
  }
  std::string name;
  ASSERT_TRUE(codepage::FromUtf8(850, "prüfung", name));
  std::string upper;
  ASSERT_TRUE(codepage::FromUtf8(850, "PRÜFUNG", upper));
  EXPECT_EQ(codepage::Uppered(name), upper);
}

}  // namespace

namespace {

TEST(CodepageDeathTest, Os2CodepageChoosesThePageOnce) {
  // Run in a fresh process, where the page has not been read yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child, so its setenv calls do not reach the other tests, and the exit
  // code carries the verdict back: 0 when all the conditions held, 1 otherwise.
  EXPECT_EXIT(
      {
        setenv("OS2_CODEPAGE", "437", 1);
        const bool is437 = codepage::Current() == 437;
        setenv("OS2_CODEPAGE", "850", 1);
        unsigned char b = 0;
        // Still 437: the page is read once; 437 has ₧ (0x9E), 850 has ×.
        _exit(is437 && codepage::Current() == 437 && codepage::FromUnicode(U'\u20A7', b) &&
                      b == 0x9E
                  ? 0
                  : 1);
      },
      testing::ExitedWithCode(0), "");
  // A second child is needed, since the first has already fixed its page; with the variable unset
  // the default must be 850.
  EXPECT_EXIT(
      {
        unsetenv("OS2_CODEPAGE");
        _exit(codepage::Current() == 850 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
