// The product's place on the desktop: a folder "<VORBEXFOLD>" with program
// objects and shadows pointing into installer.installDir. Objects that
// exist already are updated, so a second install does not duplicate them.
#pragma once
#include <stddef.h>

#include "platform/os2.h"

// One object the install makes, as it is passed to WinCreateObject. setup
// is a format whose every %s stands for the install directory (at most
// twice); label names the object in "Creating <label> object" and is the
// caption of its error box.
struct DesktopObject {
  const char *className;
  const char *title;
  const char *setup;
  const char *location;
  const char *label;
};

enum { kDesktopObjectCount = 6 };
// The folder first, then its five objects, in the order they are made.
extern const struct DesktopObject kDesktopObjects[kDesktopObjectCount];

// The setup string of object for the install directory dir, in out (cbOut
// bytes with the terminator). 0 when it does not fit (out then holds a cut
// text); 1 otherwise.
int ComposeDesktopSetup(const struct DesktopObject *object, const char *dir, char *out,
                        size_t cbOut);

// The folder, then its five objects, in order; stops at the first that
// fails. 1 when all were made.
int CreateDesktopObjects(HWND owner);
// One object: logs and shows "Creating <label> object", pauses, and calls
// WinCreateObject. 1 on success; 0 after a log line and an error box
// owned by owner with label as its caption.
int CreateDesktopObject(HWND owner, const char *className, const char *title, const char *setup,
                        const char *location, const char *label);
