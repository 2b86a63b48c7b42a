// Sleeping: DosSleep, scaled by OS2_SLEEP_SCALE and reported to a hook.
// The scale is for the pauses a person sees (100 ms and more, the ones the
// headless transcript records); a shorter wait, such as the message loop's
// 1 ms between looks for input, is kept at any scale, so that an idle
// window never turns into a busy loop.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/cp/system.h"
#include "platform/process_state.h"

namespace os2 {
namespace {

detail::SleepHooks& Hooks() { return TheProcess().sleep; }

constexpr ULONG kShortestScaledMs = 100;

double SleepScale() {
  double v = 1.0;
  ParseSleepScale(getenv("OS2_SLEEP_SCALE"), v);  // a bad one was refused at the start
  return v;
}

}  // namespace

bool ParseSleepScale(const char* text, double& scale) {
  if (text == nullptr || *text == '\0') return true;
  char* end = nullptr;
  double v = strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  scale = v;
  return true;
}

void SetSleepHook(SleepHook hook) { Hooks().sleep.store(hook); }
void SetWaitHook(WaitHook hook) { Hooks().wait.store(hook); }

}  // namespace os2

using namespace os2;

extern "C" {

APIRET DosSleep(ULONG msec) {
  if (SleepHook hook = Hooks().sleep.load(); hook != nullptr) hook(msec);
  double scaled = static_cast<double>(msec);
  if (msec >= kShortestScaledMs) scaled *= SleepScale();
  if (msec == 0) {
    sched_yield();
    return NO_ERROR;
  }
  if (msec < kShortestScaledMs) {
    if (WaitHook wait = Hooks().wait.load(); wait != nullptr && wait(msec)) return NO_ERROR;
  }
  if (scaled <= 0) return NO_ERROR;
  constexpr double kMaxMs = 7.0 * 24 * 3600 * 1000;  // a week
  scaled = std::min(scaled, kMaxMs);
  // Whole nanoseconds in integers: no libm (fmod) for the idle loop, which
  // may run where the C library's maths part is not there to load.
  const auto ns = static_cast<long long>(scaled * 1e6);
  struct timespec req;
  req.tv_sec = static_cast<time_t>(ns / 1000000000LL);
  req.tv_nsec = static_cast<long>(ns % 1000000000LL);
  struct timespec rem;
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
  return NO_ERROR;
}

}  // extern "C"
