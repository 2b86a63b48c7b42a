#pragma once
#include "platform/os2.h"

void InstallCommand(HWND dialog);
void CancelCommand(HWND dialog);
void UninstallCommand(HWND dialog);
void HelpListSelected(HWND dialog);
