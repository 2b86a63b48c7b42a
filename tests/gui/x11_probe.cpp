// X11 helper of the GUI tests and the window benchmark.
//   x11_probe close WINDOW
//     sends WM_DELETE_WINDOW to the window (decimal or 0x hex id), as a
//     window manager does when the user closes it.
//   x11_probe measure SECONDS TITLE COMMAND [ARG...]
//     starts COMMAND, reports the milliseconds until a top-level window
//     named TITLE is mapped, lets it idle for SECONDS, reports the CPU time
//     it used meanwhile, closes it as above and reports its exit status.
//     Output: "mapped_ms=N idle_cpu_ms=N idle_s=N exit=N", one line.
//   x11_probe idle SECONDS COMMAND [ARG...]
//     starts COMMAND (no window needed), lets it settle for a second,
//     reports the CPU time it uses over SECONDS and kills it.
//     Output: "idle_cpu_ms=N idle_s=N", one line.
//   x11_probe resources TEXT
//     sets the screen's X resources (RESOURCE_MANAGER on the root window) to
//     TEXT, as xrdb does; "Xft.dpi:\t192" asks programs for 192 dpi.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

bool SendDelete(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const Status ok = XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  return ok != 0;
}

bool HasName(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  bool same = false;
  if (XFetchName(d, w, &name) && name) {
    same = title == name;
    XFree(name);
  }
  return same;
}

// utime + stime of a process, in milliseconds.
long CpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  // Fields after the command: state(3) ... utime(14) stime(15).
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return static_cast<long>((utime + stime) * 1000 / sysconf(_SC_CLK_TCK));
}

int Close(const char* id) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "x11_probe: cannot open the display\n");
    return 2;
  }
  const Window w = std::strtoul(id, nullptr, 0);
  const bool ok = SendDelete(d, w);
  XCloseDisplay(d);
  return ok ? 0 : 1;
}

int Measure(double seconds, const std::string& title, char** command) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "x11_probe: cannot open the display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(command[0], command);
    fprintf(stderr, "x11_probe: cannot start %s: %s\n", command[0], strerror(errno));
    _exit(127);
  }
  Window mapped = 0;
  double mappedAt = 0;
  while (!mapped) {
    if (Now() - start > 30) {
      fprintf(stderr, "x11_probe: no window \"%s\" within 30 s\n", title.c_str());
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return 1;
    }
    if (!XPending(d)) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        fprintf(stderr, "x11_probe: the program ended before its window was mapped\n");
        return 1;
      }
      usleep(200);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify && HasName(d, e.xmap.window, title)) {
      mapped = e.xmap.window;
      mappedAt = Now();
    }
  }
  const long cpuBefore = CpuMs(pid);
  const double idleStart = Now();
  usleep(static_cast<useconds_t>(seconds * 1e6));
  const long cpuAfter = CpuMs(pid);
  const double idle = Now() - idleStart;
  SendDelete(d, mapped);
  int status = 0;
  for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) != pid; ++i) usleep(10000);
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  printf("mapped_ms=%.1f idle_cpu_ms=%ld idle_s=%.2f exit=%d\n", (mappedAt - start) * 1000,
         cpuAfter - cpuBefore, idle, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  XCloseDisplay(d);
  return 0;
}

}  // namespace

int Idle(double seconds, char** command) {
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(command[0], command);
    fprintf(stderr, "x11_probe: cannot start %s: %s\n", command[0], strerror(errno));
    _exit(127);
  }
  usleep(1000000);
  const long cpuBefore = CpuMs(pid);
  const double idleStart = Now();
  usleep(static_cast<useconds_t>(seconds * 1e6));
  const long cpuAfter = CpuMs(pid);
  const double idle = Now() - idleStart;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (cpuBefore < 0 || cpuAfter < 0) {
    fprintf(stderr, "x11_probe: %s ended early\n", command[0]);
    return 1;
  }
  printf("idle_cpu_ms=%ld idle_s=%.2f\n", cpuAfter - cpuBefore, idle);
  return 0;
}

int SetResources(const char* text) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "x11_probe: cannot open the display\n");
    return 2;
  }
  XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) return Close(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "resources") == 0) return SetResources(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "idle") == 0) return Idle(std::atof(argv[2]), argv + 3);
  if (argc >= 5 && std::strcmp(argv[1], "measure") == 0) {
    return Measure(std::atof(argv[2]), argv[3], argv + 4);
  }
  fprintf(stderr,
          "usage: x11_probe close WINDOW\n"
          "       x11_probe measure SECONDS TITLE COMMAND [ARG...]\n"
          "       x11_probe idle SECONDS COMMAND [ARG...]\n"
          "       x11_probe resources TEXT\n");
  return 2;
}
