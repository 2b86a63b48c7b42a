// Texts of the window table (the system's code page) as a terminal shows
// them: decoded to characters, measured in terminal columns, cut to a
// width and wrapped into lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pm::tty {

// The system's code-page text to characters. Control characters other
// than line ends and tabs become '?', so that nothing reaches the terminal
// that would move its cursor.
std::wstring Decode(std::string_view text);
// The code page has the character (typed text takes no other).
bool InCodePage(wchar_t c);
// Characters to code-page text; one that the page lacks becomes '?'.
std::string Encode(std::wstring_view text);

// Columns a character takes: 0 for a combining one, 2 for a wide one.
int Columns(wchar_t c);
int Columns(std::wstring_view text);
// The longest start of text that fits width columns.
std::wstring_view Fit(std::wstring_view text, int width);

// A text too wide cut in its middle with "...", as the window cuts a
// path: the start up to its first backslash (the drive) and the end from
// its last one (the last folder) stay when they fit, then as much of each
// side as fits.
std::wstring ElideMiddle(std::wstring_view text, int width);

// Lines of at most width columns: a line end (LF, CR LF or a lone CR) ends a
// line; a line too long is broken at its last blank that fits, a word too
// long for a whole line is broken where the width ends. Blanks at a break
// are dropped. An empty text is no lines; width < 1 is taken as 1.
std::vector<std::wstring> Wrap(std::wstring_view text, int width);

}  // namespace pm::tty
