// Anchor block, the message queue, sending, posting and the default window
// procedure.
#include <algorithm>
#include <chrono>
#include <deque>

#include "platform/cp/system.h"
#include "platform/pm/internal.h"
#include "platform/process_state.h"

namespace pm::internal {
namespace {

constexpr HAB kAnchorBlock = 1;
constexpr HMQ kQueueHandle = 1;

std::deque<QMSG>& Queue() { return os2::TheProcess().windowSystem.queue; }

ULONG Now() {
  using namespace std::chrono;
  // Set on the first call, so message times count milliseconds from the first post.
  static const steady_clock::time_point start = steady_clock::now();
  return ULONG(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

// A NULLHANDLE filter accepts every window's messages, and a range of 0 to 0 every message number.
// Messages posted to the queue itself match only the NULLHANDLE filter.
bool Matches(const QMSG& m, HWND filter, ULONG first, ULONG last) {
  if (filter != NULLHANDLE && m.hwnd != filter) return false;
  if (first == 0 && last == 0) return true;
  return m.msg >= first && m.msg <= last;
}

}  // namespace

void ForgetQueued(HWND hwnd) {
  std::erase_if(Queue(), [hwnd](const QMSG& m) { return m.hwnd == hwnd; });
}

void ClearQueue() { Queue().clear(); }

}  // namespace pm::internal

using namespace pm::internal;

extern "C" {

HAB WinInitialize(ULONG) {
  // Comes before the back end is asked for, so an unusable setting ends the process first.
  CheckStart();
  pm::CurrentBackend();
  return kAnchorBlock;
}

BOOL WinTerminate(HAB hab) {
  if (hab != kAnchorBlock) return FALSE;
  // May not return: the process can exit here with the run's outcome as its status.
  EndWithOutcomeIfAsked();
  return TRUE;
}

HMQ WinCreateMsgQueue(HAB, LONG) { return kQueueHandle; }

BOOL WinDestroyMsgQueue(HMQ hmq) {
  if (hmq != kQueueHandle) return FALSE;
  // There is one queue for the process, so this discards all pending messages, while the constant
  // handle goes on working.
  ClearQueue();
  return TRUE;
}

// Calls the window procedure directly, past the queue. The record is not touched after the call,
// since the procedure may destroy its own window.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Record* r = FindRecord(hwnd);
  if (!r) return 0;
  PFNWP proc = r->w.proc ? r->w.proc : WinDefWindowProc;
  return proc(hwnd, msg, mp1, mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // NULLHANDLE posts to the queue itself; anything else must be a window.
  if (hwnd != NULLHANDLE && !FindRecord(hwnd)) return FALSE;
  QMSG m{};
  m.hwnd = hwnd;
  m.msg = msg;
  m.mp1 = mp1;
  m.mp2 = mp2;
  m.time = Now();
  Queue().push_back(m);
  return TRUE;
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl) {
  auto find = [&] {
    auto& q = Queue();
    return std::find_if(q.begin(), q.end(),
                        [&](const QMSG& m) { return Matches(m, hwndFilter, msgFirst, msgLast); });
  };
  auto it = find();
  if (it == Queue().end()) {
    // Input is polled only when no queued message matches, and once per call, so what one action
    // posted is seen before the next action is taken. The search is repeated because posting to
    // the deque invalidates the iterator.
    pm::CurrentBackend().PollInput();
    it = find();
    if (it == Queue().end()) return FALSE;
  }
  if (pqmsg) *pqmsg = *it;
  // Erased only after the copy above, as erasing invalidates the iterator. Without PM_REMOVE the
  // next matching peek finds the same message again.
  if (fl & PM_REMOVE) Queue().erase(it);
  return TRUE;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
  if (!pqmsg) return 0;
  // A message posted with NULLHANDLE has no window record, so dispatching it just returns 0.
  return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

MRESULT WinDefWindowProc(HWND, ULONG, MPARAM, MPARAM) { return 0; }

}  // extern "C"
