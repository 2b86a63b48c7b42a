// One payload pack onto disk: resource resourceId (type RT_PAYLOAD) is
// written as packDir\packFileName, expanded with the command interpreter's
// "unpack" into unpackDir (only memberName when it is not null), and the
// pack file deleted again. logLabel names the pack in the log and in error
// captions; statusText is shown while UNPACK runs.
#pragma once
#include "platform/os2.h"

// 1 when UNPACK succeeded (the delete that follows is not checked). 0 after
// a log line and an error box owned by dialog: the resource is missing, the
// pack file cannot be written (no cut pack is left behind), or UNPACK
// failed or its command line would not fit.
int ExtractPack(HWND dialog, ULONG resourceId, const char *packDir, const char *packFileName,
                const char *unpackDir, const char *memberName, const char *logLabel,
                const char *statusText);
