#pragma once
#include "platform/os2.h"

MRESULT InstallDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
void FillHelpPathList(HWND list);
void QuerySourceDirectory();
void InitPathFields(HWND dialog);
