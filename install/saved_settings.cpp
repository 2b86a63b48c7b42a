#include "install/saved_settings.h"

#include "app/installer_state.h"
#include "report/report.h"

static const char kApplication[] = "Program Maintenance VORBEX";

// Neither the read lengths nor the write results are examined: a missing key
// gives its default, and a failed write is not reported.
void LoadSavedPaths() {
  PrfQueryProfileString(kProfile, kApplication, "ipm", "C:\\VORBEX", installer.installDir,
                        kDirSize);
  PrfQueryProfileString(kProfile, kApplication, "hpp", "", installer.helpDir, kDirSize);
  PrfQueryProfileString(kProfile, kApplication, "spp2", "C:\\VORBEX\\NELKA", installer.sampleDir,
                        kDirSize);
}

void SaveInstallPaths() {
  PrfWriteProfileString(kProfile, kApplication, "ipm", installer.installDir);
  PrfWriteProfileString(kProfile, kApplication, "hpp", installer.helpDir);
  PrfWriteProfileString(kProfile, kApplication, "spp2", installer.sampleDir);
  LogWrite("Profile Updated\n");
}

void DeleteSavedSettings() {
  LogWrite("Delete ini profile\n");
  PrfWriteProfileData(kProfile, kApplication, NULL, NULL, 0);
}
