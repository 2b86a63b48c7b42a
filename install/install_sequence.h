#pragma once
#include "platform/os2.h"

// 1 when every admitted step succeeded; 0 after the failing step reported.
int RunInstall(HWND dialog);
// 1 when path exists afterwards; 0 after an error box captioned with path.
int EnsureDirectory(HWND dialog, const char *path);
// 1 when every path the install will form under the install directory, the
// help directory and (when the sample project is chosen) the sample
// directory fits 259
// characters; otherwise 0 after a log line and an error box captioned with
// the directory that is too long, naming its longest length. Checked
// before any step.
int DirectoriesFit(HWND dialog);
