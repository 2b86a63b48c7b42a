// ASCII case folding: the profile, the desktop, the command interpreter and
// the installer's own comparisons (CONFIG.SYS statements, directories) fold
// A-Z only; other bytes (code page characters included) compare as they
// are, whatever the host locale. The file system finds names through the
// code page's case map instead (common/codepage.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ascii {

constexpr bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// <0, 0 or >0 as a sorts before, with or after b once both are folded: to
// upper case, as the file systems sort names, unless fold says else (the
// list box folds to lower case, so that '_' sorts before the letters).
// Bytes compare unsigned; a prefix sorts first.
constexpr int CompareIgnoreCase(std::string_view a, std::string_view b,
                                char (*fold)(char) = Upper) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(fold(a[i]));
    auto cb = static_cast<unsigned char>(fold(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

constexpr bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualIgnoreCase(s.substr(0, prefix.size()), prefix);
}

inline void UpperInPlace(std::string& s) {
  for (char& c : s) c = Upper(c);
}
inline void LowerInPlace(std::string& s) {
  for (char& c : s) c = Lower(c);
}
inline std::string Uppered(std::string_view s) {
  std::string out(s);
  UpperInPlace(out);
  return out;
}
inline std::string Lowered(std::string_view s) {
  std::string out(s);
  LowerInPlace(out);
  return out;
}

}  // namespace ascii
