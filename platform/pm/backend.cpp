// Choosing the back end, and the hooks that let it see pauses and the end
// of the process.
#include "platform/pm/backend.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "platform/cp/system.h"
#include "platform/pm/headless/headless.h"
#include "platform/pm/internal.h"
#include "platform/pm/transcript.h"
#include "platform/process_state.h"

namespace pm {
namespace {

// The back end in use (internal::BackendState, in the process record).
internal::BackendState& Installed() { return os2::TheProcess().windowSystem.backend; }

void SleepThunk(ULONG ms) {
  if (Backend* b = Installed().current) b->Slept(ms);
}

bool WaitThunk(ULONG ms) {
  Backend* b = Installed().current;
  return b != nullptr && b->WaitForInput(ms);
}

void SetHooks(bool on) {
  os2::SetSleepHook(on ? SleepThunk : nullptr);
  os2::SetWaitHook(on ? WaitThunk : nullptr);
}

void ExitThunk(int status, void*) {
  if (Backend* b = Installed().current) b->Exiting(status);
}

[[noreturn]] void NoBackend(const std::string& why) {
  diag::Say(
      "no window back end could start: %s\n"
      "Choose one with the environment variable PM_UI:\n"
      "  PM_UI=headless  no window; the user's actions come from the script file named\n"
      "                  by PM_SCRIPT, and what happens is written to the file named by\n"
      "                  PM_TRANSCRIPT (both optional; PM_SCREEN=WxH sets the screen)\n"
      "  PM_UI=fltk      a real window; needs an X display in DISPLAY and the X libraries\n"
      "  PM_UI=tty       the dialog in the terminal; needs a terminal on standard input\n"
      "                  and output\n",
      why.c_str());
  exit(1);
}

// The back ends a program carries, by PM_UI name. Filled by static
// registrations before main, so a plain array that needs no constructor.
struct Registered {
  const char* name;
  BackendFactory factory;
};
Registered registered[4];
int registeredCount = 0;

BackendFactory Registration(std::string_view name) {
  for (int i = 0; i < registeredCount; ++i)
    if (name == registered[i].name) return registered[i].factory;
  return nullptr;
}

// The back ends tried when PM_UI is unset, in order. whyNotNow says why a
// candidate is not even tried (null when it may be).
struct Candidate {
  const char* name;
  const char* title;  // for messages
  const char* (*whyNotNow)();
};

const char* NoDisplay() {
  const char* display = getenv("DISPLAY");
  // An empty DISPLAY counts as unset.
  return display && *display ? nullptr
                             : "PM_UI is not set and there is no display (DISPLAY is not set)";
}

const char* NoTerminal() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)
             ? nullptr
             : "standard input and output are not both a terminal";
}

// Headless is not listed here, so it is used only when PM_UI names it.
const Candidate kCandidates[] = {
    {"fltk", "FLTK", NoDisplay},
    {"tty", "terminal", NoTerminal},
};

const Candidate* FindCandidate(std::string_view name) {
  for (const Candidate& c : kCandidates)
    if (name == c.name) return &c;
  return nullptr;
}

// Starts the named back end; null with whyNot filled when it cannot.
Backend* Start(const Candidate& c, std::string& whyNot) {
  BackendFactory factory = Registration(c.name);
  if (!factory) {
    whyNot = std::string("this program was built without the ") + c.title + " back end";
    return nullptr;
  }
  std::string reason;
  Backend* b = factory(reason);
  if (!b)
    whyNot = std::string("the ") + c.title + " back end did not start" +
             (reason.empty() ? "" : ": " + reason);
  return b;
}

Backend* ChooseFirstThatStarts() {
  std::string reasons;
  for (const Candidate& c : kCandidates) {
    std::string whyNot;
    // A candidate that is ruled out or fails adds its reason and the loop goes on; with neither
    // display nor terminal, NoBackend prints both reasons joined by a semicolon.
    if (const char* notNow = c.whyNotNow()) {
      whyNot = notNow;
    } else if (Backend* b = Start(c, whyNot)) {
      return b;
    }
    if (!reasons.empty()) reasons += "; ";
    reasons += whyNot;
  }
  NoBackend(reasons);
}

[[noreturn]] void CannotStart(const std::string& error) {
  diag::Say("%s", error.c_str());
  exit(1);
}

// A back end that shows the dialog, with the transcript laid over it when
// PM_TRANSCRIPT names one. The file is made before the back end starts, so
// that a transcript that cannot be made stops the run before the screen is
// taken.
Backend* ChooseShowing(const char* choice) {
  const char* path = getenv("PM_TRANSCRIPT");
  std::shared_ptr<Transcript> transcript;
  if (path && *path) {
    std::string error;
    transcript = OpenTranscript(path, error);
    if (!transcript) CannotStart(error);
  }
  Backend* b;
  if (!choice) {
    b = ChooseFirstThatStarts();
  } else {
    const Candidate* c = FindCandidate(choice);
    if (!c)
      NoBackend(std::string("PM_UI=") + choice + " is not a back end (headless, fltk or tty)");
    std::string whyNot;
    b = Start(*c, whyNot);
    if (!b) NoBackend(whyNot);
  }
  if (!transcript) return b;
  return WithTranscript(std::unique_ptr<Backend>(b), std::move(transcript)).release();
}

Backend* Choose() {
  const char* ui = getenv("PM_UI");
  std::string choice = ui ? ui : "";
  if (choice.empty()) return ChooseShowing(nullptr);
  if (choice == "headless") {
    std::string error;
    std::unique_ptr<Backend> b = MakeHeadlessBackendFromEnvironment(error);
    if (!b) CannotStart(error);
    return b.release();
  }
  return ChooseShowing(choice.c_str());
}

}  // namespace

ULONG Backend::RunMessageBox(HWND, std::string_view, std::string_view, ULONG style) {
  return BoxAnswer(style, false);
}

ULONG BoxAnswer(ULONG style, bool affirmative) {
  // The low four bits pick the button set; the icon bits in 0x00F0 are masked off. Closing an
  // MB_YESNO box gives MBID_NO, while MB_OK and MB_ENTER have one answer whatever affirmative
  // says.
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
  internal::BackendState& s = Installed();
  if (!s.current) {
    // Chosen once and kept until the process ends: the exit hook still needs
    // it after static objects are gone, so it is never destroyed.
    s.current = Choose();
    SetHooks(true);
    if (!s.exitHookSet) {
      s.exitHookSet = true;
      on_exit(ExitThunk, nullptr);
    }
  }
  return *s.current;
}

void RegisterBackend(const char* name, BackendFactory factory) {
  for (int i = 0; i < registeredCount; ++i) {
    if (std::string_view(name) == registered[i].name) {
      registered[i].factory = factory;
      return;
    }
  }
  if (registeredCount == static_cast<int>(std::size(registered))) {
    diag::Say("too many back ends registered (%s)", name);
    abort();
  }
  registered[registeredCount++] = {name, factory};
}

void SetBackendForTesting(Backend* backend) {
  Installed().current = backend;
  SetHooks(backend != nullptr);
}

namespace internal {
Backend* InstalledBackend() { return Installed().current; }
}  // namespace internal

}  // namespace pm
