// The FLTK back end: mirrors the window table onto a real window on X11 and
// reports what the user does through the pm::User* calls.
#pragma once

#include <string>

#include "platform/pm/backend.h"

namespace pm {

// Opens the display named by DISPLAY. Null, with a reason in whyNot, when no
// display can be opened. The back end lives until the process ends.
Backend* CreateFltkBackend(std::string& whyNot);

}  // namespace pm
