#pragma once

void LoadSavedPaths();
void SaveInstallPaths();
void DeleteSavedSettings();
