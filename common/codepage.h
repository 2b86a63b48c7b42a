// The system's code page: where OS/2 text (bytes) meets host text (UTF-8).
//
// The system works in one code page, 850 unless OS2_CODEPAGE says 437, as
// an OS/2 system does; the host works in UTF-8. Names cross between them
// through these tables and nowhere else, and the file system finds names
// ignoring case through Upper. The tables are data in codepage.cpp: no
// iconv, whose converter modules a minimal root does not have.
//
// The case map: a small letter whose capital is in the page maps to that
// capital; every other byte (a capital, ß, ÿ, µ, a letter whose capital
// the page lacks, a sign) maps to itself. The dotless ı of 850 folds to I,
// its capital, as it does in Unicode. In 437 that leaves â à ê ë è ï
// î ì ô ò û ù á í ó ú α π τ δ ε as they are, and folds σ to Σ and φ to Φ.
#pragma once

#include <string>
#include <string_view>

namespace codepage {

// The system's code page: 850, or 437 when OS2_CODEPAGE=437. Read once.
unsigned Current();

// The Unicode character of a code-page byte (identity below 0x80).
char32_t ToUnicode(unsigned char b);
// The code-page byte of a character; false when the code page lacks it.
bool FromUnicode(char32_t c, unsigned char& out);
// Code-page text as UTF-8 (always succeeds).
std::string ToUtf8(std::string_view text);
// UTF-8 into code-page text; false at invalid UTF-8 or a character the
// code page lacks (out then holds what came before it).
bool FromUtf8(std::string_view utf8, std::string& out);
// The file system's case map (capital of a small letter whose capital is
// in the page; else the byte).
unsigned char Upper(unsigned char b);

// The same for a named page (850 or 437; any other is taken as 850), for
// a template or tool that states its own page, and for tests.
bool Known(unsigned page);
char32_t ToUnicode(unsigned page, unsigned char b);
bool FromUnicode(unsigned page, char32_t c, unsigned char& out);
std::string ToUtf8(unsigned page, std::string_view text);
bool FromUtf8(unsigned page, std::string_view utf8, std::string& out);
unsigned char Upper(unsigned page, unsigned char b);

// Names compared and ordered as the file system does: both folded through
// the current page's Upper, bytes unsigned, a prefix first.
bool EqualIgnoreCase(std::string_view a, std::string_view b);
int CompareIgnoreCase(std::string_view a, std::string_view b);
// A name folded through Upper.
std::string Uppered(std::string_view s);

// One UTF-8 sequence at the start of s: its character and length; false
// when s does not start with a valid, shortest-form sequence of a scalar
// value (no surrogates, nothing above U+10FFFF).
bool DecodeUtf8(std::string_view s, char32_t& c, size_t& length);
// A character appended as UTF-8.
void AppendUtf8(char32_t c, std::string& out);
// The first character of utf8 that the page lacks, or the sequence that is
// not valid UTF-8, as it stands (empty when FromUtf8 would succeed): what
// a message names.
std::string_view FirstUnconvertible(std::string_view utf8);
std::string_view FirstUnconvertible(unsigned page, std::string_view utf8);

}  // namespace codepage
