// The install proper, once the dialog's choices are made and DirectoriesFit
// has passed: the packs of the chosen parts, each into its directory, then
// the desktop objects when chosen, then the install directory added to
// CONFIG.SYS's PATH. A step that fails has reported itself (a log line and
// an error box) and the steps after it do not run; CONFIG.SYS reports its
// own failures and never decides the outcome.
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
