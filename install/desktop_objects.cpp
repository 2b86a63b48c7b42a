/*
 * Builds the desktop folder and its contents from a fixed table. CreateDesktopObjects walks the
 * table in order, has ComposeDesktopSetup put the install directory into each setup format, and
 * passes the result to CreateDesktopObject, which reports progress and calls WinCreateObject. The
 * composed text lives in installer.text, the buffer the CONFIG.SYS passes also read lines into, so
 * neither may count on its contents surviving the other.
 */
#include "install/desktop_objects.h"

#include <stdio.h>

#include "app/installer_state.h"
#include "report/report.h"

enum {
  kObjectTextSize = 260,  // "Creating %s object"
  kPauseMs = 500,
};

#define FOLDER_LOCATION "<VORBEXFOLD>"

// The folder must stay first: the later entries name its OBJECTID as their location.
const struct DesktopObject kDesktopObjects[kDesktopObjectCount] = {
    {"WPFolder", "Vorbex for OS/2", "OBJECTID=<VORBEXFOLD>", "<WP_DESKTOP>", "Folder"},
    {"WPProgram", "Vorbex",
     "MINWIN=DESKTOP;CCVIEW=YES;PROGTYPE=PM;EXENAME=%s\\VORBEX.EXE;OBJECTID=<VORBEX>;NOPRINT=YES;",
     FOLDER_LOCATION, "Program"},
    {"WPProgram", "Using\nVorbex",
     "MINWIN=DESKTOP;CCVIEW=DEFAULT;PROGTYPE=PM;EXENAME=VIEW.EXE;PARAMETERS=%s\\VORBEX.INF;",
     FOLDER_LOCATION, "Information"},
    {"WPProgram", "Brentiva\nVorbex",
     "MINWIN=DESKTOP;CCVIEW=DEFAULT;PROGTYPE=PM;EXENAME=%s\\BRENTIVA.EXE;STARTUPDIR=%s;",
     FOLDER_LOCATION, "Brentiva"},
    {"WPShadow", "CALDOMIR.DOC", "SHADOWID=%s\\CALDOMIR.DOC;", FOLDER_LOCATION, "CALDOMIR.DOC"},
    {"WPShadow", "TORMILEX.DOC", "SHADOWID=%s\\TORMILEX.DOC;", FOLDER_LOCATION, "TORMILEX.DOC"},
};

int ComposeDesktopSetup(const struct DesktopObject *object, const char *dir, char *out,
                        size_t cbOut) {
  // The format is the table's own; a setup without %s ignores the directory.
  const int n = snprintf(out, cbOut, object->setup, dir, dir);
  // snprintf returns the length of the full text without its terminator, so a 10-character result
  // in a 10-byte buffer gives n = 10 and counts as cut.
  return n >= 0 && (size_t)n < cbOut;
}

int CreateDesktopObject(HWND owner, const char *className, const char *title, const char *setup,
                        const char *location, const char *label) {
  char text[kObjectTextSize];
  snprintf(text, sizeof text, "Creating %s object", label);
  LogWrite("%s\n", text);
  ShowStatus(owner, text);
  DosSleep(kPauseMs);

  // WinCreateObject returns a handle, and 0 means failure.
  if (WinCreateObject(className, title, setup, location, CO_UPDATEIFEXISTS) != 0) return 1;

  LogWrite("Error - %s failed\n", text);
  WinMessageBox(HWND_DESKTOP, owner, "Error @WinCreateObject - no idea why...", label, 0,
                MB_OK | MB_ERROR);
  return 0;
}

int CreateDesktopObjects(HWND owner) {
  // installDir has at most 259 characters, so the longest setup string (76
  // characters and installDir twice) fits the shared buffer.
  char *setup = installer.text;
  for (int i = 0; i < kDesktopObjectCount; ++i) {
    const struct DesktopObject *object = &kDesktopObjects[i];
    IgnoreResult(ComposeDesktopSetup(object, installer.installDir, setup, sizeof installer.text));
    // Objects made before a failure stay on the desktop; nothing is rolled back.
    if (!CreateDesktopObject(owner, object->className, object->title, setup, object->location,
                             object->label))
      return 0;
  }
  return 1;
}
