// Measures a full-screen terminal program on a pseudo-terminal of its own.
//   tty_probe COLS ROWS SECONDS END COMMAND [ARG...]
// Starts COMMAND on the terminal (TERM=xterm-256color), reads everything it
// writes, and takes as its first full screen the last byte it wrote before
// 300 ms of quiet. Then lets it idle for SECONDS, reading the CPU time it
// used from /proc before and after, and ends it: END is "esc" (Escape
// typed), "key" (a q typed) or "term" (SIGTERM). One line of output:
//   screen_ms=N idle_user_ms=N idle_sys_ms=N idle_s=N bytes=N idle_bytes=N exit=N
// (bytes: written up to the first full screen; idle_bytes: while idling).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// User and system CPU time of the process in clock ticks.
bool CpuTicks(pid_t pid, long& user, long& sys) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The command name is in parentheses and may hold blanks: count from after it.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 13; ++i) rest >> field;  // state .. cmajflt
  rest >> user >> sys;
  return bool(rest);
}

// Reads what there is within ms; returns the bytes read (0: quiet, -1: end).
long Drain(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return 0;
  char buf[8192];
  const ssize_t n = read(fd, buf, sizeof buf);
  return n <= 0 ? -1 : long(n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: tty_probe COLS ROWS SECONDS esc|key|term COMMAND [ARG...]\n");
    return 2;
  }
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(atoi(argv[1]));
  ws.ws_row = static_cast<unsigned short>(atoi(argv[2]));
  const double idle = atof(argv[3]);
  const std::string end = argv[4];
  int master = -1;
  const double start = Now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    perror("forkpty");
    return 1;
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    execvp(argv[5], argv + 5);
    _exit(127);
  }
  long bytes = 0;
  double lastByte = start;
  for (;;) {
    const long n = Drain(master, 300);
    if (n <= 0) break;
    bytes += n;
    lastByte = Now();
  }
  const double screenMs = (lastByte - start) * 1000.0;
  long u0 = 0, s0 = 0, u1 = 0, s1 = 0;
  CpuTicks(pid, u0, s0);
  const double idleStart = Now();
  long idleBytes = 0;
  while (Now() - idleStart < idle) {
    const long n = Drain(master, 100);
    if (n < 0) break;
    idleBytes += n;
  }
  CpuTicks(pid, u1, s1);
  const double idled = Now() - idleStart;
  if (end == "esc") {
    if (write(master, "\033", 1) != 1) perror("write");
  } else if (end == "key") {
    if (write(master, "q", 1) != 1) perror("write");
  } else {
    kill(pid, SIGTERM);
  }
  int status = 0;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) Drain(master, 50);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  const long tick = sysconf(_SC_CLK_TCK);
  printf("screen_ms=%.1f idle_user_ms=%ld idle_sys_ms=%ld idle_s=%.2f bytes=%ld idle_bytes=%ld exit=%d\n",
         screenMs, (u1 - u0) * 1000 / tick, (s1 - s0) * 1000 / tick, idled, bytes, idleBytes,
         WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  close(master);
  return 0;
}
