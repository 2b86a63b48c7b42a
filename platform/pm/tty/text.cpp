/*
 * Turns code-page bytes into wide characters and back, and cuts or breaks such text by terminal
 * columns. Decode and Encode map one byte to one character, so an index counts the same in both
 * forms. Columns is the one measure of width: Fit adds it up, and ElideMiddle and Wrap build on
 * the two. No function here keeps state.
 */
#include "platform/pm/tty/text.h"

#include <cwchar>

#include "common/codepage.h"

namespace pm::tty {

std::wstring Decode(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (char ch : text) {
    // char may be signed; without the cast a byte such as 0xE4 could be negative and pass for a
    // control character.
    const unsigned char b = static_cast<unsigned char>(ch);
    const bool control = (b < 0x20 && b != '\n' && b != '\r' && b != '\t') || b == 0x7F;
    out += control ? L'?' : wchar_t(codepage::ToUnicode(b));
  }
  return out;
}

bool InCodePage(wchar_t c) {
  unsigned char b = 0;
  return codepage::FromUnicode(char32_t(c), b);
}

std::string Encode(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    unsigned char b = '?';
    // The result is ignored: b already holds the '?' that stands when no byte is found.
    codepage::FromUnicode(char32_t(c), b);
    out += char(b);
  }
  return out;
}

int Columns(wchar_t c) {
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
    // A combining character adds 0, so it is still taken once the width is used up and stays with
    // its base.
    if (used + w > width) break;
    used += w;
  }
  return text.substr(0, i);
}

std::wstring ElideMiddle(std::wstring_view text, int width) {
  if (Columns(text) <= width) return std::wstring(text);
  static constexpr std::wstring_view kDots = L"...";
  // head: text[0, h); tail: text[t, end).
  auto shown = [&](size_t h, size_t t) {
    return std::wstring(text.substr(0, h)) + std::wstring(kDots) + std::wstring(text.substr(t));
  };
  auto fits = [&](size_t h, size_t t) { return h <= t && Columns(shown(h, t)) <= width; };
  if (!fits(0, text.size())) return std::wstring(Fit(kDots, width));
  size_t h = 0, t = text.size();
  // The first folder's start (a drive) and the last one stay when they fit.
  const size_t first = text.find(L'\\'), last = text.rfind(L'\\');
  // Two different backslashes are needed. "C:\AA\BB\CC" in 10 columns starts as "C:\...\CC" (9);
  // the loop below then adds one character to the head: "C:\A...\CC".
  if (first != std::wstring_view::npos && first < last && fits(first + 1, last)) {
    h = first + 1;
    t = last;
  }
  for (bool grew = true; grew;) {
    grew = false;
    if (h < t && fits(h + 1, t)) {
      ++h;
      grew = true;
    }
    if (h < t && fits(h, t - 1)) {
      --t;
      grew = true;
    }
  }
  return shown(h, t);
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
      size_t cut = fits.size();
      // Break at the last blank that fits, when the line has one.
      const size_t blank = line.substr(0, cut + 1).find_last_of(L" \t");
      // The search took in one character past the cut, so a word that ends right at the width
      // stays whole: "abc def" in 3 columns breaks at index 3. A blank at index 0 would leave
      // nothing to cut off.
      if (blank != std::wstring_view::npos && blank > 0) cut = blank;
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
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  // A final line end opens no further line: "a\n" is one line, "a\n\nb" is three.
  if (start < text.size()) wrapLine(text.substr(start));
  return lines;
}

}  // namespace pm::tty
