#pragma once
#include "platform/os2.h"

int CreateDesktopObjects(HWND owner);
int CreateDesktopObject(HWND owner, const char *className, const char *title, const char *setup,
                        const char *location, const char *label);
