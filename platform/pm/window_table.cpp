// The handle table. A handle is a slot index (low 16 bits) and the slot's
// generation (high 16 bits, never 0), so every handle is above the four
// reserved ones (HWND_DESKTOP .. HWND_BOTTOM) and a handle whose window was
// destroyed is refused even after its slot is reused.
#include <algorithm>
#include <cstring>

#include "common/diagnostics.h"
#include "common/le.h"
#include "platform/pm/internal.h"
#include "platform/process_state.h"

namespace pm {
namespace internal {
namespace {

using Table = WindowTable;

Table& TheTable() { return os2::TheProcess().windowSystem.windows; }

constexpr size_t kMaxSlots = 0xFFFF;

}  // namespace

Record* FindRecord(HWND hwnd) {
  Table& t = TheTable();
  size_t index = hwnd & 0xFFFFu;
  uint16_t generation = uint16_t(hwnd >> 16);
  if (generation == 0 || index >= t.slots.size()) return nullptr;
  Slot& s = t.slots[index];
  if (!s.rec || s.generation != generation) return nullptr;
  return s.rec.get();
}

Record& NewRecord() {
  Table& t = TheTable();
  size_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    if (t.slots.size() >= kMaxSlots) {
      // A program that leaks 65535 windows is broken; fail loudly rather than
      // hand out a handle that aliases another.
      diag::Say("the window table is full");
      abort();
    }
    index = t.slots.size();
    t.slots.emplace_back();
  }
  Slot& s = t.slots[index];
  s.generation = uint16_t(s.generation == 0xFFFF ? 1 : s.generation + 1);
  s.rec = std::make_unique<Record>();
  s.rec->w.handle = (HWND(s.generation) << 16) | HWND(index);
  return *s.rec;
}

void FreeRecord(HWND hwnd) {
  Table& t = TheTable();
  if (!FindRecord(hwnd)) return;
  size_t index = hwnd & 0xFFFFu;
  t.slots[index].rec.reset();
  t.free.push_back(uint16_t(index));
  std::erase(t.topLevel, hwnd);
}

std::vector<HWND> TopLevelWindows() { return TheTable().topLevel; }

void AddTopLevel(HWND hwnd) { TheTable().topLevel.push_back(hwnd); }

bool IsShowing(const Window& w) {
  const Window* at = &w;
  for (int depth = 0; at && depth < 64; ++depth) {
    if (!at->visible) return false;
    if (at->parent == HWND_DESKTOP || at->parent == NULLHANDLE) return true;
    at = Find(at->parent);
  }
  return at == nullptr;  // a parent that is gone leaves nothing to hide it
}

LONG CopyOut(std::string_view text, LONG cch, char* buf) {
  if (cch < 1 || buf == nullptr) return 0;
  size_t n = std::min(text.size(), size_t(cch - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return LONG(n);
}

}  // namespace internal

const Window* Find(HWND hwnd) {
  internal::Record* r = internal::FindRecord(hwnd);
  return r ? &r->w : nullptr;
}

std::optional<LONG> ForegroundColorIndex(const Window& w) {
  for (const PresParam& pp : w.presParams) {
    if (pp.id == PP_FOREGROUNDCOLORINDEX && pp.value.size() == 4) {
      return LONG(le::Load32(pp.value.data()));
    }
  }
  return std::nullopt;
}

std::vector<HWND> Dialogs() {
  std::vector<HWND> up;
  for (HWND h : internal::TopLevelWindows()) {
    internal::Record* r = internal::FindRecord(h);
    if (r && r->isDialog && !r->dismissed && r->w.visible) up.push_back(h);
  }
  return up;
}

}  // namespace pm
