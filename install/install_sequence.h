#pragma once
#include "platform/os2.h"

// 1 when every admitted step succeeded; 0 after the failing step reported.
int RunInstall(HWND dialog);
// 1 when path exists afterwards; 0 after an error box captioned with path.
int EnsureDirectory(HWND dialog, const char *path);
// 1 when the sample directory's subdirectory paths fit their 260-byte field
// (or the sample project is not chosen); otherwise 0 after a log line and an
// error box captioned with the sample directory. Checked before any step.
int SampleDirectoryFits(HWND dialog);
