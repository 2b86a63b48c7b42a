// How an error box's text is put together from a message and its suffix.
#pragma once

#include <stddef.h>

// message is a buffer of cbMessage bytes holding a text that may fill it
// without a terminator. Appends suffix so that the whole, with its
// terminator, fits the buffer: a message that leaves no room is cut, at a
// blank close to the limit when there is one, and the blanks and line ends
// before the cut are dropped; a message that fits is kept as it is. The
// suffix is never cut (unless it alone exceeds the buffer). Returns the
// length of the result.
size_t FitMessageAndSuffix(char *message, size_t cbMessage, const char *suffix);
