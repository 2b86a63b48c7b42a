// The resource calls on a real bound executable: this program, bound with
// probe/probe.rc, checks DosQueryResourceSize, DosGetResource and
// DosFreeResource on itself, and runs damaged copies of itself.
//
//   resource_probe                      the test suite
//   resource_probe --expect-none        every resource of the script is missing
//   resource_probe --expect-crc T ID    resource T/ID fails its checksum, the
//                                       others are whole
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/le.h"
#include "formats/dialog_template.h"
#include "formats/elf_section.h"
#include "formats/icon.h"
#include "formats/resource_table.h"
#include "platform/cp/resources.h"
#include "platform/os2.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

// Handed to posix_spawn, so that the copies run with this process's environment.
extern char** environ;

namespace {

using test_support::ReadBytes;

struct Expected {
  ULONG type, id;
  const char* file;  // the bound file, or null for the dialog
};
// Shared by the suite and by the child runs. An entry without a file is checked by its return
// codes alone; the dialog's content is checked by decoding it in TheDialogAndTheIconDecode.
const Expected kBound[] = {
    {123, 10, PROBE_FIXTURES "/notes.txt"},
    {123, 20, PROBE_FIXTURES "/blob.bin"},
    {123, 30, PROBE_FIXTURES "/empty.bin"},
    {RT_POINTER, 1, PROBE_FIXTURES "/../../vorbex.ico"},
    {RT_DIALOG, 1000, nullptr},
};

// A resource read through both calls; the pointer is freed again.
struct Got {
  APIRET sizeRc, getRc;
  ULONG size = 0;
  std::vector<uint8_t> bytes;
};
// Makes both calls whatever the first returns, so a test can compare the two codes. bytes is a
// copy taken before the free, and stays empty unless both calls succeed.
Got Load(ULONG type, ULONG id, HMODULE module = 0) {
  Got g{};
  // A marker value: if the query fails, finding it unchanged shows that the size was not written.
  g.size = 0xDEADBEEF;
  g.sizeRc = DosQueryResourceSize(module, type, id, &g.size);
  PVOID p = reinterpret_cast<PVOID>(uintptr_t(0x1));
  g.getRc = DosGetResource(module, type, id, &p);
  if (g.getRc == NO_ERROR && g.sizeRc == NO_ERROR) {
    auto b = static_cast<const uint8_t*>(p);
    g.bytes.assign(b, b + g.size);
    // A failed free is reported through getRc, so a caller that expects NO_ERROR fails without a
    // check of its own.
    if (DosFreeResource(p) != NO_ERROR) g.getRc = 0xFFFF;
  }
  return g;
}

// The permissions of the mapping that holds address p ("r--p" and so on).
std::string MappingOf(const void* p) {
  // Each line starts with a hexadecimal address range, whose end is exclusive, and four permission
  // letters. When no range holds the address the result is empty, which the caller tells by its
  // length.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  uintptr_t a = uintptr_t(p);
  while (std::getline(maps, line)) {
    unsigned long lo, hi;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &lo, &hi, perms) == 3 && a >= lo && a < hi) return perms;
  }
  return "";
}

TEST(Probe, EveryBoundResourceReadsBackWhole) {
  for (const auto& e : kBound) {
    SCOPED_TRACE("type " + std::to_string(e.type) + " id " + std::to_string(e.id));
    Got g = Load(e.type, e.id);
    ASSERT_EQ(g.sizeRc, NO_ERROR);
    ASSERT_EQ(g.getRc, NO_ERROR);
    if (e.file) {
      std::vector<uint8_t> want = ReadBytes(e.file);
      EXPECT_EQ(g.size, want.size());
      EXPECT_EQ(g.bytes, want);
    }
  }
}

TEST(Probe, TheDialogAndTheIconDecode) {
  Got dlgBytes = Load(RT_DIALOG, 1000);
  formats::DialogTemplate dlg;
  ASSERT_TRUE(formats::DecodeTemplate(dlgBytes.bytes, dlg));
  EXPECT_EQ(dlg.frame.text, "Probe");
  ASSERT_EQ(dlg.frame.children.size(), 2u);
  EXPECT_EQ(dlg.frame.children[0].id, 1004);
  EXPECT_EQ(dlg.frame.children[1].text, "OK");
  std::vector<formats::IconImage> images;
  EXPECT_TRUE(formats::DecodeIcon(Load(RT_POINTER, 1).bytes, images));
  // Asserted, since the next line dereferences the result.
  ASSERT_NE(formats::PickIconImage(images, 32), nullptr);
  EXPECT_EQ(formats::PickIconImage(images, 32)->width, 32);
}

TEST(Probe, PointerIsIntoAReadOnlyMappingAndStable) {
  PVOID a = nullptr, b = nullptr;
  ASSERT_EQ(DosGetResource(0, 123, 20, &a), NO_ERROR);
  ASSERT_EQ(DosGetResource(0, 123, 20, &b), NO_ERROR);
  EXPECT_EQ(a, b);
  std::string perms = MappingOf(a);
  ASSERT_EQ(perms.size(), 4u) << "no mapping holds the resource";
  EXPECT_EQ(perms[0], 'r');
  // The second letter is the write permission: a caller that wrote through the pointer would
  // fault.
  EXPECT_EQ(perms[1], '-') << perms;
  std::span<const uint8_t> found;
  // The lookup beneath the calls must give the same address, which shows that DosGetResource hands
  // out the resource in place and not a copy.
  ASSERT_EQ(os2::res::Find(0, 123, 20, found), NO_ERROR);
  EXPECT_EQ(found.data(), a);
  // Two gets, two frees; a third free is of a pointer no longer held.
  EXPECT_EQ(DosFreeResource(a), NO_ERROR);
  EXPECT_EQ(DosFreeResource(b), NO_ERROR);
  EXPECT_EQ(DosFreeResource(a), ERROR_INVALID_HANDLE);
}

// A type and id that match no resource give ERROR_INVALID_PARAMETER, a module other than 0 gives
// ERROR_INVALID_HANDLE, even for a resource that exists. The type and id must match together: 10
// exists under 123 but not under RT_DIALOG.
TEST(Probe, RefusalsKeepTheirReturnCodes) {
  struct Case {
    const char* what;
    HMODULE module;
    ULONG type, id;
    APIRET rc;
  };
  const Case cases[] = {
      {"missing id", 0, 123, 11, ERROR_INVALID_PARAMETER},
      {"missing type", 0, 124, 10, ERROR_INVALID_PARAMETER},
      {"type of another resource", 0, RT_DIALOG, 10, ERROR_INVALID_PARAMETER},
      {"another module", 1, 123, 10, ERROR_INVALID_HANDLE},
      {"a module handle", 0x1234, RT_DIALOG, 1000, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Got g = Load(c.type, c.id, c.module);
    EXPECT_EQ(g.sizeRc, c.rc);
    EXPECT_EQ(g.getRc, c.rc);
    EXPECT_EQ(g.size, 0xDEADBEEF) << "size written on failure";
  }
  // This resource exists, so the refusal can only come from the null result pointer.
  EXPECT_EQ(DosQueryResourceSize(0, 123, 10, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosGetResource(0, 123, 10, nullptr), ERROR_INVALID_PARAMETER);
  int local = 0;
  EXPECT_EQ(DosFreeResource(&local), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFreeResource(nullptr), ERROR_INVALID_HANDLE);
}

// An added resource hides the bound one with the same type and id until the clear. An empty one is
// found, with NO_ERROR and size 0, unlike a missing one. The added resources outlive a single
// call, so the clear also keeps them from later tests; the checks before it are EXPECTs, which do
// not leave the test early.
TEST(Probe, ResourcesAddedForTestingComeFirst) {
  os2::res::AddResourceForTesting(123, 10, {'x', 'y'});
  os2::res::AddResourceForTesting(123, 99, {});
  Got g = Load(123, 10);
  EXPECT_EQ(g.bytes, (std::vector<uint8_t>{'x', 'y'}));
  Got empty = Load(123, 99);
  EXPECT_EQ(empty.getRc, NO_ERROR);
  EXPECT_EQ(empty.size, 0u);
  os2::res::ClearResourcesForTesting();
  EXPECT_EQ(Load(123, 10).bytes, ReadBytes(PROBE_FIXTURES "/notes.txt"));
  EXPECT_EQ(Load(123, 99).getRc, ERROR_INVALID_PARAMETER);
}

// ---- damaged copies of this program ----

class DamagedCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    self_ = ReadBytes("/proc/self/exe");
    std::span<const uint8_t> section;
    ASSERT_EQ(formats::FindSection(self_, formats::kResourceSection, section), formats::SectionStatus::Found);
    // The section is a view into self_, so the pointer difference is its offset in the file.
    // Offsets in the table's entries count from base_.
    base_ = size_t(section.data() - self_.data());
    end_ = base_ + section.size();
    ASSERT_EQ(formats::ReadTable(section, table_), formats::TableStatus::Valid);
  }

  const formats::ResourceEntry& Entry(ULONG type, ULONG id) const {
    for (const auto& e : table_.entries)
      if (e.type == type && e.id == id) return e;
    // A reference cannot say "not found", so a type and id absent from the table end the program.
    std::abort();
  }

  // Writes bytes as an executable and runs it with args; its exit status.
  int RunCopy(const std::vector<uint8_t>& bytes, std::vector<std::string> args) {
    std::string path = dir_ / "copy";
    test_support::WriteBytes(path, bytes);
    ::chmod(path.c_str(), 0755);
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    // argv points into the strings of args, which therefore must not change from here until the
    // spawn. The list needs the path first and a null pointer last.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int st;
    if (::waitpid(pid, &st, 0) != pid) return -1;
    // A copy killed by a signal gives 128 plus its number, for example 139 for signal 11. Like the
    // -1 for a failed spawn or wait, that differs from the 0 the tests expect.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }

  test_support::ScratchDir dir_{"probe"};
  std::vector<uint8_t> self_;
  size_t base_ = 0, end_ = 0;  // the resource section in self_
  formats::ResourceTable table_;
};

TEST_F(DamagedCopy, TheUndamagedCopyHasItsResources) {
  // Type 0 with id 0 matches no entry of kBound, so the child expects each resource to be whole.
  EXPECT_EQ(RunCopy(self_, {"--expect-crc", "0", "0"}), 0);
}

TEST_F(DamagedCopy, AFlippedByteFailsOnlyThatResource) {
  struct Case {
    ULONG type, id;
    double where;  // fraction into the data
  };
  for (Case c : {Case{123, 20, 0.5}, {123, 10, 0.0}, {RT_DIALOG, 1000, 0.99}, {RT_POINTER, 1, 0.3}}) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " id " + std::to_string(c.id));
    std::vector<uint8_t> copy = self_;
    const auto& e = Entry(c.type, c.id);
    // Scaling by size - 1 keeps the position inside the data: for 101 bytes, 0.5 gives byte 50 and
    // 0.99 gives byte 99. The XOR flips one bit, so the byte is certain to change.
    copy[base_ + e.offset + uint64_t(c.where * (e.size - 1))] ^= 0x20;
    EXPECT_EQ(RunCopy(copy, {"--expect-crc", std::to_string(c.type), std::to_string(c.id)}), 0);
  }
}

TEST_F(DamagedCopy, ADamagedTableMeansNoResources) {
  const size_t n = end_;  // the table ends with its section
  // Counted back from the end of the section: the trailer comes last and the directory entries
  // stand directly before it.
  const size_t dir = size_t(n - formats::kTrailerSize - table_.entries.size() * formats::kEntrySize);
  // In a 64-bit ELF header, 0x28 holds the file offset of the section header table and 0x3C the
  // number of its entries, 64 bytes each. Within an entry the name is at 0, the file offset at 24
  // and the size at 32. The system starts a program from its program headers, so a copy with these
  // fields damaged can still run and report.
  const uint64_t shoff = le::Load64(self_.data() + 0x28);
  const size_t shnum = le::Load16(self_.data() + 0x3C);
  // The resource section's header: the last one, as rc added it.
  const size_t header = size_t(shoff + (shnum - 1) * 64);
  struct Case {
    const char* what;
    size_t at;  // byte to flip; 0: cut the file's last byte instead
  };
  const Case cases[] = {
      {"directory entry's offset", dir + 8},
      {"directory entry's size", dir + formats::kEntrySize + 16},
      {"directory offset in the trailer", n - 24},
      {"count in the trailer", n - 16},
      {"directory checksum", n - 12},
      {"magic", n - 1},
      {"section size in its header", header + 32},
      {"section offset in its header", header + 24},
      {"section name in its header", header},
      {"section table's offset", 0x28},
      {"file cut short", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that only one thing is damaged at a time.
    std::vector<uint8_t> copy = self_;
    if (c.at == 0)
      copy.pop_back();
    else
      copy[c.at] ^= 0x01;
    EXPECT_EQ(RunCopy(copy, {"--expect-none"}), 0);
  }
}

// strip and its relatives rewrite the file; the resources stay and read
// back whole, and a damaged one is still refused.
TEST_F(DamagedCopy, StrippedCopiesKeepTheirResources) {
  for (const char* strip : {"strip", "objcopy --strip-debug", "strip --strip-unneeded"}) {
    SCOPED_TRACE(strip);
    std::string path = dir_ / "stripped";
    test_support::WriteBytes(path, self_);
    // The tool rewrites the file in place, so its bytes are read back only after it has succeeded.
    ASSERT_EQ(std::system((std::string(strip) + " " + path).c_str()), 0);
    std::vector<uint8_t> stripped = ReadBytes(path);
    EXPECT_EQ(RunCopy(stripped, {"--expect-crc", "0", "0"}), 0);
    std::span<const uint8_t> section;
    ASSERT_EQ(formats::FindSection(stripped, formats::kResourceSection, section),
              formats::SectionStatus::Found);
    // Stripping can move the section within the file, so its start is looked up again. The entry's
    // offset counts from that start and can still come from the original's table.
    const size_t at = size_t(section.data() - stripped.data()) + Entry(123, 20).offset;
    stripped[at] ^= 0x01;
    EXPECT_EQ(RunCopy(stripped, {"--expect-crc", "123", "20"}), 0);
  }
}

// ---- the child's checks ----

int ExpectNone() {
  int faults = 0;
  for (const auto& e : kBound) {
    Got g = Load(e.type, e.id);
    if (g.sizeRc != ERROR_INVALID_PARAMETER || g.getRc != ERROR_INVALID_PARAMETER) {
      std::fprintf(stderr, "type %u id %u: rc %u/%u, expected 87\n", e.type, e.id, g.sizeRc, g.getRc);
      ++faults;
    }
  }
  // Even without resources, a foreign module must be refused for its handle, not as a missing
  // resource.
  if (Load(123, 10, 1).getRc != ERROR_INVALID_HANDLE) ++faults;
  // An exit status keeps only the low eight bits, so the count is reduced to 0 or 1.
  return faults ? 1 : 0;
}

int ExpectCrc(ULONG type, ULONG id) {
  int faults = 0;
  for (const auto& e : kBound) {
    bool damaged = e.type == type && e.id == id;
    // Asked twice: the verdict must hold, whether computed or remembered.
    for (int round = 0; round < 2; ++round) {
      Got g = Load(e.type, e.id);
      // Damage must show in the size query as well as in the get, and must not spread to the other
      // resources.
      APIRET want = damaged ? ERROR_CRC : NO_ERROR;
      if (g.sizeRc != want || g.getRc != want) {
        std::fprintf(stderr, "type %u id %u: rc %u/%u, expected %u\n", e.type, e.id, g.sizeRc, g.getRc, want);
        ++faults;
      } else if (!damaged && e.file && g.bytes != ReadBytes(e.file)) {
        std::fprintf(stderr, "type %u id %u: bytes differ\n", e.type, e.id);
        ++faults;
      }
    }
  }
  return faults ? 1 : 0;
}

}  // namespace

// The child modes are handled before GoogleTest starts, so a copy never runs the suite and starts
// copies of its own. Other argument counts, such as --expect-crc without its two numbers, fall
// through to the suite.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--expect-none") == 0) return ExpectNone();
  if (argc == 4 && std::strcmp(argv[1], "--expect-crc") == 0)
    return ExpectCrc(ULONG(std::strtoul(argv[2], nullptr, 10)), ULONG(std::strtoul(argv[3], nullptr, 10)));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
