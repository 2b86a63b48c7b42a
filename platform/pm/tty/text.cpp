/*
 * Converts between UTF-8 bytes and wide characters and lays the characters out in terminal
 * columns. Wrap cuts with Fit, and Fit measures with Columns, so cutting and wrapping agree on how
 * wide a character is. That width comes from wcwidth above ASCII and so depends on the locale of
 * the process. No state is kept between calls, but Fit returns a view into its argument, which
 * must outlive the result.
 */
#include "platform/pm/tty/text.h"

#include <cwchar>

namespace pm::tty {

std::wstring Decode(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      const bool control = (b < 0x20 && b != '\n' && b != '\r' && b != '\t') || b == 0x7F;
      out += control ? L'?' : wchar_t(b);
      ++i;
      continue;
    }
    // C2 to DF lead two bytes, E0 to EF three and F0 to F4 four. Continuation bytes and C0 and C1,
    // which could only begin overlong forms, get 0. The test for three also catches F5 and above,
    // so the next line sets those back to 0.
    int length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (b >= 0xF5) length = 0;
    char32_t c = length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    // The length is checked against the end of the text first, because the loop reads text[i + k]
    // without a check of its own.
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (n & 0x3F);
    }
    // Overlong forms, surrogates and C1 controls are not shown.
    if (valid) {
      // The least value that needs this many bytes: E0 80 AF decodes to 0x2F, below 0x800, and is
      // refused. For two bytes the bound of 0xA0 is the stricter one and shuts out 0x80 to 0x9F.
      const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      valid = c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) && c >= 0xA0;
    }
    if (!valid) {
      out += L'?';
      // Only the first byte is skipped, so a good character after a broken lead byte survives: C3
      // followed by 'A' gives "?A".
      ++i;
      continue;
    }
    out += wchar_t(c);
    i += size_t(length);
  }
  return out;
}

// The size of the value picks one to four bytes, six bits in each byte after the first. U+20AC
// takes three: E0 | 2 = E2, then 80 | 02 = 82, then 80 | 2C = AC.
std::string Encode(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    const char32_t c = char32_t(wc);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int Columns(wchar_t c) {
  // This also counts a tab or a line end as one cell, where wcwidth would report -1.
  if (c < 0x80) return 1;
  const int w = wcwidth(c);
  // Outside a UTF-8 locale wcwidth knows no character above ASCII; it is
  // shown as one cell (ncurses writes a replacement there).
  return w < 0 ? 1 : w;
}

int Columns(std::wstring_view text) {
  int n = 0;
  for (wchar_t c : text) n += Columns(c);
  return n;
}

std::wstring_view Fit(std::wstring_view text, int width) {
  int used = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const int w = Columns(text[i]);
    // A wide character that would cross the edge is left out whole, so the result may be one
    // column short. A combining character adds 0 and stays with the last character that fitted.
    if (used + w > width) break;
    used += w;
  }
  return text.substr(0, i);
}

std::vector<std::wstring> Wrap(std::wstring_view text, int width) {
  if (width < 1) width = 1;
  std::vector<std::wstring> lines;
  auto wrapLine = [&](std::wstring_view line) {
    if (line.empty()) {
      lines.emplace_back();
      return;
    }
    while (!line.empty()) {
      std::wstring_view fits = Fit(line, width);
      if (fits.size() == line.size()) {
        lines.emplace_back(line);
        return;
      }
      // The search for a blank looks one character past the cut, so a word that ends exactly at
      // the width stays whole: "one two three" at 7 finds the blank at index 7 and keeps "one
      // two".
      size_t cut = fits.size();
      // Break at the last blank that fits, when the line has one.
      const size_t blank = line.substr(0, cut + 1).find_last_of(L" \t");
      // A blank at index 0 is no break, since it would leave an empty head.
      if (blank != std::wstring_view::npos && blank > 0) cut = blank;
      // At least one character must go each time round, or the loop would never end.
      if (cut == 0) cut = 1;  // a character wider than the whole width
      std::wstring_view head = line.substr(0, cut);
      while (!head.empty() && (head.back() == L' ' || head.back() == L'\t')) head.remove_suffix(1);
      lines.emplace_back(head);
      line.remove_prefix(cut);
      while (!line.empty() && (line.front() == L' ' || line.front() == L'\t'))
        line.remove_prefix(1);
    }
  };
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\n' && text[i] != L'\r') continue;
    wrapLine(text.substr(start, i - start));
    // CR LF is one line end; without the extra step the LF would add an empty line.
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) wrapLine(text.substr(start));
  return lines;
}

}  // namespace pm::tty
