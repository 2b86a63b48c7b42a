#pragma once
#include "platform/os2.h"

int PrepareConfigSys(HWND dialog);
int AddToPathStatement(const char *statementName, const char *directory);
void CycleWorkingFiles();
int CommitConfigSys(HWND dialog, ULONG writeBack);
