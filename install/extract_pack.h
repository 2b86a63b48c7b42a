#pragma once
#include "platform/os2.h"

int ExtractPack(HWND dialog, ULONG resourceId, const char *packDir, const char *packFileName,
                const char *unpackDir, const char *memberName, const char *logLabel,
                const char *statusText);
