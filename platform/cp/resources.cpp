// Resources of the running executable: the table that tools/rc binds into
// its ELF section ".os2res", found through the section header table and read
// once through a read-only mapping of the whole file (so a resource is
// handed out where it lies, never copied).
#include "platform/cp/resources.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

#include "common/unique_fd.h"
#include "formats/elf_section.h"
#include "formats/resource_table.h"
#include "platform/cp/internal.h"
#include "platform/process_state.h"

namespace os2::res {
namespace {

using detail::Bound;
using detail::Mapping;
using detail::Verdict;
using State = detail::ResourceState;

Mapping MapFd(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return {};
  void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) return {};
  return {static_cast<const uint8_t*>(p), size_t(st.st_size)};
}

// The running program's file, through the descriptor the system holds open
// for as long as it runs (one open fewer), or opened here when it has none.
Mapping MapExecutable() {
  if (int held = os2::detail::ExecutableFd(); held >= 0) return MapFd(held);
  UniqueFd fd(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  return fd.get() < 0 ? Mapping{} : MapFd(fd.get());
}

State& S() { return TheProcess().resources; }

// Reads the table of the executable once. An executable without a valid
// table simply has no resources.
void LoadLocked(State& s) {
  if (s.loaded) return;
  s.loaded = true;
  Mapping m = MapExecutable();
  if (!m.data) return;
  std::span<const uint8_t> bytes;
  formats::ResourceTable table;
  if (formats::FindSection({m.data, m.size}, formats::kResourceSection, bytes) !=
          formats::SectionStatus::Found ||
      formats::ReadTable(bytes, table) != formats::TableStatus::Valid) {
    ::munmap(const_cast<uint8_t*>(m.data), m.size);
    return;
  }
  s.mapping = m;
  s.tableBase = bytes.data();
  for (const auto& e : table.entries) s.table[{e.type, e.id}] = Bound{e};
}

// An empty resource still gets a pointer that can be freed.
const uint8_t kEmpty[1] = {0};

APIRET FindLocked(State& s, HMODULE module, ULONG type, ULONG id, std::span<const uint8_t>& data) {
  if (module != 0) return ERROR_INVALID_HANDLE;
  if (auto t = s.testing.find({type, id}); t != s.testing.end()) {
    data = t->second.empty() ? std::span<const uint8_t>(kEmpty, 0)
                             : std::span<const uint8_t>(t->second);
    return NO_ERROR;
  }
  LoadLocked(s);
  auto it = s.table.find({type, id});
  if (it == s.table.end()) return ERROR_INVALID_PARAMETER;
  Bound& b = it->second;
  std::span<const uint8_t> bytes(s.tableBase + b.entry.offset, b.entry.size);
  if (b.verdict == Verdict::Unknown)
    b.verdict = formats::Crc32(bytes) == b.entry.checksum ? Verdict::Good : Verdict::Bad;
  if (b.verdict == Verdict::Bad) return ERROR_CRC;
  data = b.entry.size ? bytes : std::span<const uint8_t>(kEmpty, 0);
  return NO_ERROR;
}

}  // namespace

APIRET Find(HMODULE module, ULONG type, ULONG id, std::span<const uint8_t>& data) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return FindLocked(s, module, type, id, data);
}

void AddResourceForTesting(ULONG type, ULONG id, std::vector<uint8_t> data) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.testing[{type, id}] = std::move(data);
}

void ClearResourcesForTesting() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.testing.clear();
}

}  // namespace os2::res

extern "C" {

APIRET DosQueryResourceSize(HMODULE hmod, ULONG idt, ULONG idn, PULONG pulsize) {
  if (!pulsize) return ERROR_INVALID_PARAMETER;
  std::span<const uint8_t> data;
  APIRET rc = os2::res::Find(hmod, idt, idn, data);
  if (rc == NO_ERROR) *pulsize = ULONG(data.size());
  return rc;
}

APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb) {
  if (!ppb) return ERROR_INVALID_PARAMETER;
  auto& s = os2::res::S();
  std::lock_guard lock(s.mutex);
  std::span<const uint8_t> data;
  APIRET rc = os2::res::FindLocked(s, hmod, idType, idName, data);
  if (rc != NO_ERROR) return rc;
  // The pointer is to read-only memory: the caller must not write through it.
  *ppb = const_cast<uint8_t*>(data.data());
  ++s.outstanding[data.data()];
  return NO_ERROR;
}

APIRET DosFreeResource(PVOID pb) {
  auto& s = os2::res::S();
  std::lock_guard lock(s.mutex);
  auto it = s.outstanding.find(pb);
  if (it == s.outstanding.end()) return ERROR_INVALID_HANDLE;
  if (--it->second == 0) s.outstanding.erase(it);
  return NO_ERROR;
}

}  // extern "C"
