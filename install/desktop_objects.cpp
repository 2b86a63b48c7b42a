/*
 * Builds the desktop folder and then the objects inside it, one at a time, and gives up at the
 * first that fails. CreateDesktopObjects forms each setup string in the shared installer.text and
 * hands it to CreateDesktopObject, which announces the step, pauses and calls WinCreateObject. The
 * folder has to come first, because the later calls name its object id as their location. Objects
 * made before a failure stay on the desktop.
 */
#include "install/desktop_objects.h"

#include <stdio.h>

#include "app/installer_state.h"
#include "report/report.h"

// A longer label is cut by snprintf, in the log and on the status line alike.
enum {
  kObjectTextSize = 260,  // "Creating %s object"
  kPauseMs = 500,
};

static const char kFolderLocation[] = "<VORBEXFOLD>";

int CreateDesktopObject(HWND owner, const char *className, const char *title, const char *setup,
                        const char *location, const char *label) {
  char text[kObjectTextSize];
  snprintf(text, sizeof text, "Creating %s object", label);
  LogWrite("%s\n", text);
  ShowStatus(owner, text);
  DosSleep(kPauseMs);

  // The call gives back an object handle, so zero is the failure here, unlike the Dos calls, where
  // zero is success.
  if (WinCreateObject(className, title, setup, location, CO_UPDATEIFEXISTS) != 0) return 1;

  LogWrite("Error - %s failed\n", text);
  WinMessageBox(HWND_DESKTOP, owner, "Error @WinCreateObject - no idea why...", label, 0,
                MB_OK | MB_ERROR);
  return 0;
}

int CreateDesktopObjects(HWND owner) {
  // installDir has at most 259 characters, so the longest setup string (76
  // characters and installDir twice) fits the shared buffer.
  const char *dir = installer.installDir;
  // One buffer serves every setup string, so each must be used up before the next snprintf
  // overwrites it.
  char *setup = installer.text;
  const size_t cb = sizeof installer.text;

  if (!CreateDesktopObject(owner, "WPFolder", "Vorbex for OS/2", "OBJECTID=<VORBEXFOLD>",
                           "<WP_DESKTOP>", "Folder"))
    return 0;

  snprintf(setup, cb,
           "MINWIN=DESKTOP;CCVIEW=YES;PROGTYPE=PM;EXENAME=%s\\VORBEX.EXE;"
           "OBJECTID=<VORBEX>;NOPRINT=YES;",
           dir);
  if (!CreateDesktopObject(owner, "WPProgram", "Vorbex", setup, kFolderLocation, "Program"))
    return 0;

  snprintf(setup, cb,
           "MINWIN=DESKTOP;CCVIEW=DEFAULT;PROGTYPE=PM;EXENAME=VIEW.EXE;PARAMETERS=%s\\VORBEX.INF;",
           dir);
  if (!CreateDesktopObject(owner, "WPProgram", "Using\nVorbex", setup, kFolderLocation,
                           "Information"))
    return 0;

  snprintf(setup, cb,
           "MINWIN=DESKTOP;CCVIEW=DEFAULT;PROGTYPE=PM;EXENAME=%s\\BRENTIVA.EXE;STARTUPDIR=%s;", dir,
           dir);
  if (!CreateDesktopObject(owner, "WPProgram", "Brentiva\nVorbex", setup, kFolderLocation,
                           "Brentiva"))
    return 0;

  // A shadow finds its original through SHADOWID, here a full path.
  snprintf(setup, cb, "SHADOWID=%s\\CALDOMIR.DOC;", dir);
  if (!CreateDesktopObject(owner, "WPShadow", "CALDOMIR.DOC", setup, kFolderLocation,
                           "CALDOMIR.DOC"))
    return 0;

  snprintf(setup, cb, "SHADOWID=%s\\TORMILEX.DOC;", dir);
  if (!CreateDesktopObject(owner, "WPShadow", "TORMILEX.DOC", setup, kFolderLocation,
                           "TORMILEX.DOC"))
    return 0;

  return 1;
}
