// The directories remembered in the user profile (application "Program
// Maintenance VORBEX", keys "ipm", "hpp" and "spp2"), read as the next
// run's defaults.
#pragma once

#include "platform/os2.h"

// At dialog start: installDir, helpDir and sampleDir from the profile,
// each with its default when missing ("C:\VORBEX", "", "C:\VORBEX\NELKA").
void LoadSavedPaths();
// After a finished install. A failed write is logged and shown in a box
// owned by dialog; the install still counts as finished.
void SaveInstallPaths(HWND dialog);
// The last step of an uninstall: the application's entries removed. A
// failed removal is logged and shown the same way.
void DeleteSavedSettings(HWND owner);
