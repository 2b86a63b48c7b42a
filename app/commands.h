// The install dialog's three commands and its reaction to a selection in the
// help list, each run to its end on the dialog thread. A command that
// finishes ends the run: the log closed, installer.running cleared, the
// dialog dismissed. One that fails leaves the dialog up: after a failed
// install only Cancel is enabled, and selecting a help directory enables
// Install again for another attempt, logged to the same log.
#pragma once
#include "platform/os2.h"

// Command 1: reads the directories from the dialog and, holding the system
// (app/commands.cpp's lock), makes the install directory, runs the install
// sequence and saves the directories.
void InstallCommand(HWND dialog);
// Command 2 (and closing the dialog): ends the run at once, logging nothing.
void CancelCommand(HWND dialog);
// Command 1005: after the user's confirmation, runs the removal holding the
// system. Declined or failed, every button stays disabled; when the system
// cannot be held, only Cancel is enabled.
void UninstallCommand(HWND dialog);
// A help list entry was selected: Install enabled, status "Ready".
void HelpListSelected(HWND dialog);
