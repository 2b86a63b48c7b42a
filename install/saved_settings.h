#pragma once

#include "platform/os2.h"

void LoadSavedPaths();
// After a finished install. A failed write is logged and shown in a box
// owned by dialog; the install still counts as finished.
void SaveInstallPaths(HWND dialog);
// The last step of an uninstall; a failed removal is logged and shown the
// same way.
void DeleteSavedSettings(HWND owner);
