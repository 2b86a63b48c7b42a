#pragma once
#include "platform/os2.h"

int RunUninstall(HWND owner);
int DeleteFileWithLog(HWND owner, const char *dir, const char *name, int confirm);
int ConfirmDirectoryDelete(HWND owner, const char *dir, const char *pattern, const char *label);
int DeleteAllInDirectory(HWND owner, const char *dir, const char *pattern);
