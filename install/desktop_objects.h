// The product's place on the desktop: a folder "<VORBEXFOLD>" with program
// objects and shadows pointing into installer.installDir. Objects that
// exist already are updated, so a second install does not duplicate them.
#pragma once
#include "platform/os2.h"

// The folder, then its five objects, in order; stops at the first that
// fails. 1 when all were made.
int CreateDesktopObjects(HWND owner);
// One object: logs and shows "Creating <label> object", pauses, and calls
// WinCreateObject. 1 on success; 0 after a log line and an error box
// owned by owner with label as its caption.
int CreateDesktopObject(HWND owner, const char *className, const char *title, const char *setup,
                        const char *location, const char *label);
