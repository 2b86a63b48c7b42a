#pragma once
#include "platform/os2.h"

// 1 when every admitted step succeeded; 0 after the failing step reported.
int RunInstall(HWND dialog);
// 1 when path exists afterwards; 0 after an error box captioned with path.
int EnsureDirectory(HWND dialog, const char *path);
