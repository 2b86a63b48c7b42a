// Choosing the back end, and the hooks that let it see pauses and the end
// of the process.
#include "platform/pm/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/cp/system.h"
#include "platform/pm/headless/headless.h"
#include "platform/pm/internal.h"

namespace pm {
namespace {

Backend* current = nullptr;
bool exitHookSet = false;

void SleepThunk(ULONG ms) {
  if (current) current->Slept(ms);
}

void ExitThunk(int status, void*) {
  if (current) current->Exiting(status);
}

[[noreturn]] void NoBackend(const std::string& why) {
  fprintf(stderr,
          "vorbex: no window back end could start: %s\n"
          "Choose one with the environment variable PM_UI:\n"
          "  PM_UI=headless  no window; the user's actions come from the script file named\n"
          "                  by PM_SCRIPT, and what happens is written to the file named by\n"
          "                  PM_TRANSCRIPT (both optional; PM_SCREEN=WxH sets the screen)\n"
          "  PM_UI=fltk      a real window; needs an X display in DISPLAY\n",
          why.c_str());
  exit(1);
}

Backend* Choose() {
  const char* ui = getenv("PM_UI");
  std::string choice = ui ? ui : "";
  if (choice.empty()) {
    const char* display = getenv("DISPLAY");
    if (display && *display) {
      choice = "fltk";
    } else {
      NoBackend("PM_UI is not set and there is no display (DISPLAY is not set)");
    }
  }
  if (choice == "headless") {
    std::string error;
    std::unique_ptr<Backend> b = MakeHeadlessBackendFromEnvironment(error);
    if (!b) {
      fprintf(stderr, "vorbex: %s\n", error.c_str());
      exit(1);
    }
    return b.release();
  }
  if (choice == "fltk") {
    if (!CreateFltkBackend) NoBackend("this program was built without the FLTK back end");
    std::string whyNot;
    Backend* b = CreateFltkBackend(whyNot);
    if (!b) NoBackend("the FLTK back end did not start" + (whyNot.empty() ? "" : ": " + whyNot));
    return b;
  }
  NoBackend("PM_UI=" + choice + " is not a back end (headless or fltk)");
}

}  // namespace

ULONG Backend::RunMessageBox(HWND, std::string_view, std::string_view, ULONG style) {
  return BoxAnswer(style, false);
}

ULONG BoxAnswer(ULONG style, bool affirmative) {
  switch (style & 0x000Fu) {
    case MB_OK: return MBID_OK;
    case MB_OKCANCEL: return affirmative ? MBID_OK : MBID_CANCEL;
    case MB_RETRYCANCEL: return affirmative ? MBID_RETRY : MBID_CANCEL;
    case MB_ABORTRETRYIGNORE: return affirmative ? MBID_RETRY : MBID_ABORT;
    case MB_YESNO: return affirmative ? MBID_YES : MBID_NO;
    case MB_YESNOCANCEL: return affirmative ? MBID_YES : MBID_CANCEL;
    case MB_CANCEL: return MBID_CANCEL;
    case MB_ENTER: return MBID_ENTER;
    case MB_ENTERCANCEL: return affirmative ? MBID_ENTER : MBID_CANCEL;
    default: return affirmative ? MBID_OK : MBID_CANCEL;
  }
}

Backend& CurrentBackend() {
  if (!current) {
    // Chosen once and kept until the process ends: the exit hook still needs
    // it after static objects are gone, so it is never destroyed.
    current = Choose();
    os2::SetSleepHook(SleepThunk);
    if (!exitHookSet) {
      exitHookSet = true;
      on_exit(ExitThunk, nullptr);
    }
  }
  return *current;
}

void SetBackendForTesting(Backend* backend) {
  current = backend;
  os2::SetSleepHook(backend ? SleepThunk : nullptr);
}

namespace internal {
Backend* InstalledBackend() { return current; }
}  // namespace internal

}  // namespace pm
