// The terminal back end: the window table drawn in a terminal with
// ncurses, the keyboard and the mouse turned into pm::User* calls. It
// registers itself as PM_UI=tty, opened on standard input and output;
// tests open it on a pseudo-terminal.
#pragma once

#include <memory>
#include <string>

#include "platform/pm/backend.h"

namespace pm {

// A terminal back end on inFd and outFd with the terminal type term. Null
// with whyNot filled when they are not a terminal or the type is unknown.
std::unique_ptr<Backend> MakeTtyBackend(int inFd, int outFd, const char* term, std::string& whyNot);

// The registered factory: on standard input and output, with TERM. The
// window system owns the result.
Backend* CreateTtyBackend(std::string& whyNot);

}  // namespace pm
