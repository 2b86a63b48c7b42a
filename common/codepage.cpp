// The tables of code pages 850 and 437 and the conversions through them.
#include "common/codepage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace codepage {
namespace {

// The characters of bytes 0x80-0xFF; bytes below 0x80 are ASCII in both.
constexpr char16_t kHigh850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0-B7
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8-CF
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0-D7
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8-DF
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0-E7
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8-EF
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0-F7
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// Laid out as kHigh850 is: the entry at byte - 0x80 is the character. No character may stand twice
// in one table, or the sort in MakePage would leave open which of its bytes FromUnicode finds.
constexpr char16_t kHigh437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// Small letter and capital, for the letters above 0x7F whose capital is in
// the page (the case map; A-Z are added to it below).
struct CasePair {
  unsigned char small;
  unsigned char capital;
};

// The capital may lie below 0x80, as for ı. Each row's small byte is distinct and no capital is
// also listed as a small letter, so folding a byte twice gives the same as folding it once.
constexpr CasePair kCase850[] = {
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x83, 0xB6},  // â Â
    {0x84, 0x8E},  // ä Ä
    {0x85, 0xB7},  // à À
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x88, 0xD2},  // ê Ê
    {0x89, 0xD3},  // ë Ë
    {0x8A, 0xD4},  // è È
    {0x8B, 0xD8},  // ï Ï
    {0x8C, 0xD7},  // î Î
    {0x8D, 0xDE},  // ì Ì
    {0x91, 0x92},  // æ Æ
    {0x93, 0xE2},  // ô Ô
    {0x94, 0x99},  // ö Ö
    {0x95, 0xE3},  // ò Ò
    {0x96, 0xEA},  // û Û
    {0x97, 0xEB},  // ù Ù
    {0x9B, 0x9D},  // ø Ø
    {0xA0, 0xB5},  // á Á
    {0xA1, 0xD6},  // í Í
    {0xA2, 0xE0},  // ó Ó
    {0xA3, 0xE9},  // ú Ú
    {0xA4, 0xA5},  // ñ Ñ
    {0xC6, 0xC7},  // ã Ã
    {0xD0, 0xD1},  // ð Ð
    {0xD5, 0x49},  // ı I
    {0xE4, 0xE5},  // õ Õ
    {0xE7, 0xE8},  // þ Þ
    {0xEC, 0xED},  // ý Ý
};

// Pairs belong to their own page's table: 0xE5 is σ here but Õ in 850, so mixing the two lists
// would fold the wrong letters.
constexpr CasePair kCase437[] = {
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
    {0xE5, 0xE4},  // σ Σ
    {0xED, 0xE8},  // φ Φ
};

// A character of the high half and its byte, for the way back.
struct Slot {
  char16_t c;
  unsigned char byte;
};

// All that is needed for one page: high reads bytes into characters, byCharacter goes back, and
// upper folds case. high points at a constant table that lasts as long as the program.
struct Page {
  const char16_t* high;
  std::array<unsigned char, 256> upper;
  std::array<Slot, 128> byCharacter;  // sorted by character
};

// Builds a page from its two hand-written tables, so that the case map and the reverse table
// cannot drift from them. N comes from the length of the pair list.
template <size_t N>
constexpr Page MakePage(const char16_t* high, const CasePair (&pairs)[N]) {
  Page page{high, {}, {}};
  for (unsigned b = 0; b < 256; ++b) {
    page.upper[b] = static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
  }
  // Goes after the loop that fills the whole map, since it overwrites entries: 0x81 (ü) first maps
  // to itself, then to 0x9A (Ü).
  for (const CasePair& p : pairs) page.upper[p.small] = p.capital;
  for (unsigned i = 0; i < 128; ++i) {
    page.byCharacter[i] = {high[i], static_cast<unsigned char>(0x80 + i)};
  }
  // FromUnicode searches this array by halves, which works only on sorted slots. In 850 the first
  // slot becomes U+00A0 with byte 0xFF, and the last U+25A0 with byte 0xFE.
  std::sort(page.byCharacter.begin(), page.byCharacter.end(),
            [](const Slot& a, const Slot& b) { return a.c < b.c; });
  return page;
}

// Both pages are worked out at compile time, so they are ready even for code that runs in static
// constructors, and threads can read them without a lock.
constexpr Page k850 = MakePage(kHigh850, kCase850);
constexpr Page k437 = MakePage(kHigh437, kCase437);

const Page& PageOf(unsigned page) { return page == 437 ? k437 : k850; }

}  // namespace

// Only the exact text 437 selects that page; unset, empty or anything else gives 850. The static
// is set at the first call, also when several threads arrive together, and changing the variable
// afterwards has no effect.
unsigned Current() {
  static const unsigned current = [] {
    const char* value = std::getenv("OS2_CODEPAGE");
    return value != nullptr && std::strcmp(value, "437") == 0 ? 437u : 850u;
  }();
  return current;
}

// The conversions take an unknown page as 850 without complaint, so a caller that wants to refuse
// one asks here first.
bool Known(unsigned page) { return page == 850 || page == 437; }

// The same byte can differ by page: 0x9B has index 27 in the high table, which is ø in 850 and ¢
// in 437.
char32_t ToUnicode(unsigned page, unsigned char b) {
  return b < 0x80 ? char32_t{b} : char32_t{PageOf(page).high[b - 0x80]};
}

bool FromUnicode(unsigned page, char32_t c, unsigned char& out) {
  if (c < 0x80) {
    out = static_cast<unsigned char>(c);
    return true;
  }
  // The tables hold 16-bit characters, so nothing above U+FFFF can be in a page.
  if (c > 0xFFFF) return false;
  const auto& slots = PageOf(page).byCharacter;
  // Finds the first slot not below c, which is c itself only when the page has it. For € (U+20AC)
  // in 850 the search stops at U+2500, the next higher character, so the answer is false and out
  // is left alone.
  const auto at = std::lower_bound(slots.begin(), slots.end(), c,
                                   [](const Slot& s, char32_t key) { return s.c < key; });
  if (at == slots.end() || at->c != c) return false;
  out = at->byte;
  return true;
}

unsigned char Upper(unsigned page, unsigned char b) { return PageOf(page).upper[b]; }

// Picks the shortest form by the size of c: up to 7 bits in one byte, 11 in two, 16 in three, the
// rest in four. ü (U+00FC) gives 0xC0 | 3 and 0x80 | 0x3C, the bytes C3 BC. The caller passes a
// scalar value.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Sets c and length only on success. The lead byte fixes the number of bytes, the first bits of
// the value and the least value that needs that many bytes.
bool DecodeUtf8(std::string_view s, char32_t& c, size_t& length) {
  if (s.empty()) return false;
  const auto lead = static_cast<unsigned char>(s[0]);
  size_t n;
  char32_t value;
  char32_t least;
  if (lead < 0x80) {
    c = lead;
    length = 1;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // Leads 0xC0 and 0xC1 are left out because they could only begin a two-byte form of a
    // character below 0x80.
    n = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return false;
  }
  // Checked before the loop, which reads up to s[n - 1]; a sequence cut off by the end of the text
  // is invalid.
  if (s.size() < n) return false;
  for (size_t i = 1; i < n; ++i) {
    const auto next = static_cast<unsigned char>(s[i]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  // The lead alone does not rule these out: E0 80 80 gives 0, below the least 0x800; ED A0 80
  // gives the surrogate U+D800; F4 90 80 80 gives 0x110000, past the last character.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  c = value;
  length = n;
  return true;
}

std::string ToUtf8(unsigned page, std::string_view text) {
  std::string out;
  // Two bytes a character is an estimate that suits accented letters; box-drawing characters take
  // three, and the string then grows by itself.
  out.reserve(text.size() * 2);
  for (char ch : text) AppendUtf8(ToUnicode(page, static_cast<unsigned char>(ch)), out);
  return out;
}

// out is emptied first, so utf8 must not be a view of it.
bool FromUtf8(unsigned page, std::string_view utf8, std::string& out) {
  out.clear();
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t c;
    size_t length;
    unsigned char b;
    // The order matters: c is set only once decoding has succeeded. The length is then at least 1,
    // so the loop always moves on.
    if (!DecodeUtf8(utf8, c, length) || !FromUnicode(page, c, b)) return false;
    out.push_back(static_cast<char>(b));
    utf8.remove_prefix(length);
  }
  return true;
}

std::string_view FirstUnconvertible(std::string_view utf8) {
  return FirstUnconvertible(Current(), utf8);
}

// Makes the same two tests in the same order as FromUtf8, so both stop at the same place. The
// result is a view into utf8 and is valid only as long as that text is.
std::string_view FirstUnconvertible(unsigned page, std::string_view utf8) {
  for (size_t at = 0; at < utf8.size();) {
    char32_t c;
    size_t length;
    unsigned char b;
    if (!DecodeUtf8(utf8.substr(at), c, length)) {
      // The bad sequence: its lead and the continuation bytes after it.
      size_t end = at + 1;
      // Takes at most three continuation bytes, as the longest sequence has four bytes. For E2 82
      // followed by A the result is E2 82, without the A.
      while (end < utf8.size() && end < at + 4 &&
             (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
        ++end;
      }
      return utf8.substr(at, end - at);
    }
    if (!FromUnicode(page, c, b)) return utf8.substr(at, length);
    at += length;
  }
  return {};
}

// The forms without a page pass Current() to the ones above.
char32_t ToUnicode(unsigned char b) { return ToUnicode(Current(), b); }
bool FromUnicode(char32_t c, unsigned char& out) { return FromUnicode(Current(), c, out); }
std::string ToUtf8(std::string_view text) { return ToUtf8(Current(), text); }
bool FromUtf8(std::string_view utf8, std::string& out) { return FromUtf8(Current(), utf8, out); }
unsigned char Upper(unsigned char b) { return Upper(Current(), b); }

// Folding replaces one byte by one byte, so texts of different length can never be equal.
bool EqualIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const Page& page = PageOf(Current());
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast keeps the index in 0 to 255; where char is signed, a byte such as 0x81 would
    // otherwise be a negative index.
    if (page.upper[static_cast<unsigned char>(a[i])] !=
        page.upper[static_cast<unsigned char>(b[i])]) {
      return false;
    }
  }
  return true;
}

// The order is that of the folded byte values, not of an alphabet: ü folds to 0x9A and z to 0x5A,
// so ü sorts after z.
int CompareIgnoreCase(std::string_view a, std::string_view b) {
  const Page& page = PageOf(Current());
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = page.upper[static_cast<unsigned char>(a[i])];
    const unsigned char cb = page.upper[static_cast<unsigned char>(b[i])];
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string Uppered(std::string_view s) {
  const Page& page = PageOf(Current());
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(page.upper[static_cast<unsigned char>(ch)]);
  return out;
}

}  // namespace codepage
