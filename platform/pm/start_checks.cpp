// What the program is started with, checked before it does anything else:
// each OS2_* and PM_* variable the system reads, then the system root. A
// value that cannot be used stops the program with one line on standard
// error that names it and says what is wrong, and status 1 whatever PM_EXIT
// says: the installer did not run. No window opens and nothing is written,
// the system root included when a variable is at fault.
//
// One row a variable. Unset or empty is every variable's default and never
// checked; a row's check sees the value and says what is wrong with it, or
// nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/codepage.h"
#include "common/diagnostics.h"
#include "common/unique_fd.h"
#include "platform/cp/system.h"
#include "platform/pm/headless/headless.h"
#include "platform/pm/internal.h"

namespace pm::internal {
namespace {

// What is wrong with a value; empty when it can be used.
using Check = std::string (*)(const char* value);

struct VariableRow {
  const char* name;
  Check check;
  // Only when the headless back end is chosen (the one that reads it);
  // another back end never looks at it.
  bool headlessOnly;
};

std::string BootDrive(const char* value) {
  char letter = 0;
  return os2::ParseBootDrive(value, letter) ? "" : "is not a drive letter (for example C)";
}

std::string SleepScale(const char* value) {
  double scale = 0;
  return os2::ParseSleepScale(value, scale) ? ""
                                            : "is not a number of 0 or more (for example 1, 0.5 or 0)";
}

std::string CodePage(const char* value) {
  char* end = nullptr;
  unsigned long page = strtoul(value, &end, 10);
  bool known = *end == '\0' && codepage::Known(static_cast<unsigned>(page)) &&
               std::to_string(page) == value;
  return known ? "" : "is not a code page of the system (850 or 437)";
}

std::string Root(const char* value) {
  struct stat st;
  if (stat(value, &st) == 0 && !S_ISDIR(st.st_mode)) return "is not a directory";
  return "";
}

std::string Ui(const char* value) {
  for (const char* known : {"headless", "fltk", "tty"}) {
    if (strcmp(value, known) == 0) return "";
  }
  return "is not a back end: choose PM_UI=headless (a script, no window), PM_UI=fltk (a window "
         "on X11) or PM_UI=tty (the dialog in a terminal)";
}

std::string Exit(const char* value) {
  if (strcmp(value, "outcome") == 0) return "";
  return "is not known; PM_EXIT=outcome makes the exit status 0 for a finished run, 1 for a "
         "failed one, 2 for a cancelled one and 3 for one whose script could not be followed "
         "(unset: always 0)";
}

std::string Screen(const char* value) {
  int w = 0, h = 0;
  return ParseScreenSize(value, w, h) ? "" : "is not a screen size WIDTHxHEIGHT (for example 1024x768)";
}

std::string Script(const char* value) {
  // Opened without waiting, so that a pipe with no writer is no hang.
  UniqueFd fd(open(value, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::string("cannot be read: ") + strerror(errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return std::string("cannot be read: ") + strerror(errno);
  if (!S_ISREG(st.st_mode)) return "is not a file";
  return "";
}

std::string Transcript(const char* value) {
  struct stat st;
  if (stat(value, &st) == 0 && S_ISDIR(st.st_mode)) return "is a directory";
  std::string folder(value);
  size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  if (stat(folder.c_str(), &st) != 0) return "is in a folder that does not exist";
  if (!S_ISDIR(st.st_mode)) return "is in a folder that is not a directory";
  return "";
}

const VariableRow kVariables[] = {
    {"OS2_ROOT", Root, false},
    {"OS2_BOOT_DRIVE", BootDrive, false},
    {"OS2_SLEEP_SCALE", SleepScale, false},
    {"OS2_CODEPAGE", CodePage, false},
    {"PM_UI", Ui, false},
    {"PM_EXIT", Exit, false},
    {"PM_SCREEN", Screen, true},
    {"PM_SCRIPT", Script, true},
    {"PM_TRANSCRIPT", Transcript, false},
};

[[noreturn]] void Stop(const std::string& line) {
  diag::Say("%s", line.c_str());
  exit(1);
}

// The system root: the root folder and what is made in it on first use.
// The nearest folder that exists on the way to a root not yet made must
// be a directory the program can write in.
void CheckRoot() {
  const std::string& root = os2::RootDir();
  const char* set = getenv("OS2_ROOT");
  std::string named = "the system root " + root +
                      (set != nullptr && *set != '\0' ? " (OS2_ROOT)" : " (OS2_ROOT unset)");
  struct stat st;
  if (stat(root.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) Stop(named + " is not a directory");
  } else {
    std::string up = root;
    while (up.size() > 1) {
      size_t slash = up.find_last_of('/');
      up = slash == 0 ? "/" : up.substr(0, slash);
      if (stat(up.c_str(), &st) != 0) continue;
      if (!S_ISDIR(st.st_mode)) Stop(named + " cannot be made: " + up + " is not a directory");
      if (access(up.c_str(), W_OK | X_OK) != 0)
        Stop(named + " cannot be made: " + up + " is not writable");
      break;
    }
  }
  if (APIRET rc = os2::EnsureSystem(); rc != NO_ERROR) {
    char text[160] = {};
    ULONG length = 0;
    DosGetMessage(nullptr, 0, text, sizeof text - 1, rc, "OSO001.MSG", &length);
    std::string why(text);
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    Stop(named + " cannot be prepared: " + why);
  }
}

}  // namespace

void CheckStart() {
  const char* ui = getenv("PM_UI");
  bool headless = ui != nullptr && strcmp(ui, "headless") == 0;
  for (const VariableRow& row : kVariables) {
    const char* value = getenv(row.name);
    if (value == nullptr || *value == '\0' || (row.headlessOnly && !headless)) continue;
    std::string wrong = row.check(value);
    if (!wrong.empty()) Stop(std::string(row.name) + "=" + value + " " + wrong);
  }
  CheckRoot();
}

}  // namespace pm::internal
