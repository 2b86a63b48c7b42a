// Texts of the window table as a terminal shows them: decoded to characters,
// measured in terminal columns, cut to a width and wrapped into lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pm::tty {

// UTF-8 to characters; a byte that does not begin a valid sequence (a text
// in a single-byte code page) becomes '?'. Control characters other than
// line ends and tabs become '?' too, so that nothing reaches the terminal
// that would move its cursor.
std::wstring Decode(std::string_view text);
// Characters to UTF-8.
std::string Encode(std::wstring_view text);

// Columns a character takes: 0 for a combining one, 2 for a wide one.
int Columns(wchar_t c);
int Columns(std::wstring_view text);
// The longest start of text that fits width columns.
std::wstring_view Fit(std::wstring_view text, int width);

// Lines of at most width columns: a line end (LF, CR LF or a lone CR) ends a
// line; a line too long is broken at its last blank that fits, a word too
// long for a whole line is broken where the width ends. Blanks at a break
// are dropped. An empty text is no lines; width < 1 is taken as 1.
std::vector<std::wstring> Wrap(std::wstring_view text, int width);

}  // namespace pm::tty
