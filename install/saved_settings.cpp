#include "install/saved_settings.h"

#include "app/installer_state.h"
#include "report/report.h"

static const char kApplication[] = "Program Maintenance VORBEX";

// Why the profile call that just failed did so; a failure that left no
// reason is a general one.
static ULONG ProfileFailureCode() {
  ULONG rc = ERRORIDERROR(WinGetLastError(NULLHANDLE));
  return rc != 0 ? rc : ERROR_GEN_FAILURE;
}

// The read lengths are not examined: a missing key gives its default.
void LoadSavedPaths() {
  IgnoreResult(PrfQueryProfileString(kProfile, kApplication, "ipm", "C:\\VORBEX",
                                     installer.installDir, kDirSize));
  IgnoreResult(
      PrfQueryProfileString(kProfile, kApplication, "hpp", "", installer.helpDir, kDirSize));
  IgnoreResult(PrfQueryProfileString(kProfile, kApplication, "spp2", "C:\\VORBEX\\NELKA",
                                     installer.sampleDir, kDirSize));
}

// A write that fails is reported, once, and the rest are not tried: the
// next run would start from a mixture of old and new directories anyway,
// and a profile that is locked or full would only fail again. The install
// counts as finished all the same: its files are in place.
void SaveInstallPaths(HWND dialog) {
  if (!PrfWriteProfileString(kProfile, kApplication, "ipm", installer.installDir) ||
      !PrfWriteProfileString(kProfile, kApplication, "hpp", installer.helpDir) ||
      !PrfWriteProfileString(kProfile, kApplication, "spp2", installer.sampleDir)) {
    ULONG rc = ProfileFailureCode();
    LogWrite("Error - Profile update failed rc = %d\n", (int)rc);
    ReportError(dialog, "@Update profile", rc);
    return;
  }
  LogWrite("Profile Updated\n");
}

void DeleteSavedSettings(HWND owner) {
  LogWrite("Delete ini profile\n");
  if (PrfWriteProfileData(kProfile, kApplication, NULL, NULL, 0)) return;
  ULONG rc = ProfileFailureCode();
  LogWrite("Error - Delete ini profile failed rc = %d\n", (int)rc);
  ReportError(owner, "@Delete ini profile", rc);
}
