// The resource section of an ELF file: found through the section table,
// put in without moving what the program loads, kept by strip, and every
// out-of-bounds header refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/le.h"
#include "formats/elf_section.h"
#include "tests/support/scratch_dir.h"

namespace {

using formats::SectionStatus;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

// A real program of the host to put sections into.
const std::vector<uint8_t>& Program() {
  static const std::vector<uint8_t> bytes = ReadFile("/bin/true");
  return bytes;
}

std::vector<uint8_t> Vec(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> Put(const std::vector<uint8_t>& file, const std::string& content,
                         const char* name = formats::kResourceSection) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(formats::PutSection(file, name, Vec(content), out, error)) << error;
  return out;
}

std::string Found(const std::vector<uint8_t>& file, const char* name = formats::kResourceSection) {
  std::span<const uint8_t> bytes;
  if (formats::FindSection(file, name, bytes) != SectionStatus::Found) return "(not found)";
  return std::string(bytes.begin(), bytes.end());
}

// Every byte the program loads: the program header table and each
// segment's file image; the first holds the ELF header, whose section
// table fields alone may change.
std::vector<std::vector<uint8_t>> LoadedBytes(std::vector<uint8_t> f) {
  le::Store64(f.data() + 0x28, 0);
  le::Store16(f.data() + 0x3C, 0);
  std::vector<std::vector<uint8_t>> parts;
  uint64_t phoff = le::Load64(f.data() + 0x20);
  uint16_t phnum = le::Load16(f.data() + 0x38);
  parts.emplace_back(f.begin() + phoff, f.begin() + phoff + phnum * 56);
  for (uint16_t i = 0; i < phnum; ++i) {
    const uint8_t* p = f.data() + phoff + i * 56;
    uint64_t offset = le::Load64(p + 8), size = le::Load64(p + 32);
    parts.emplace_back(f.begin() + offset, f.begin() + offset + size);
  }
  return parts;
}

TEST(ElfSection, PutThenFound) {
  ASSERT_EQ(Found(Program()), "(not found)");
  std::vector<uint8_t> once = Put(Program(), "first content");
  EXPECT_EQ(Found(once), "first content");
  EXPECT_EQ(LoadedBytes(once), LoadedBytes(Program()));
  // Replacing gives the same file as putting into the program afresh, and
  // no section is added a second time.
  std::vector<uint8_t> twice = Put(once, "second, longer content");
  EXPECT_EQ(Found(twice), "second, longer content");
  EXPECT_EQ(twice, Put(Program(), "second, longer content"));
  EXPECT_EQ(le::Load16(twice.data() + 0x3C), le::Load16(Program().data() + 0x3C) + 1);
  // Other sections keep their content.
  EXPECT_EQ(Found(twice, ".shstrtab").find(".os2res"), Found(once, ".shstrtab").find(".os2res"));
  EXPECT_EQ(Found(twice, ".dynstr"), Found(Program(), ".dynstr"));
  EXPECT_EQ(Found(Put(Program(), ""), formats::kResourceSection), "");
}

// This test program has its symbols (and, in a debugging build, debugging
// sections) for strip to take away; with the section it must still run.
TEST(ElfSection, TheProgramRunsAndStripKeepsTheSection) {
  test_support::ScratchDir d;
  const std::vector<uint8_t> self = ReadFile("/proc/self/exe");
  for (const char* strip : {"", "strip", "objcopy --strip-debug", "strip --strip-unneeded"}) {
    SCOPED_TRACE(strip);
    std::string path = d / "prog";
    const std::vector<uint8_t> bound = Put(self, "resources that must stay");
    WriteFile(path, bound);
    if (*strip) {
      ASSERT_EQ(std::system((std::string(strip) + " " + path).c_str()), 0);
    }
    // strip proper takes the symbols: the file was really rewritten.
    if (std::string(strip).rfind("strip", 0) == 0) {
      EXPECT_LT(ReadFile(path).size(), bound.size());
    }
    std::string run = "chmod +x " + path + " && " + path + " --gtest_list_tests >/dev/null";
    EXPECT_EQ(std::system(run.c_str()), 0);
    EXPECT_EQ(Found(ReadFile(path)), "resources that must stay");
  }
}

// A header field of the bound program overwritten with a value.
struct Damage {
  const char* what;
  size_t at;     // offset of the field; from the section table's start when inTable
  bool inTable;
  int width;
  uint64_t value;
  SectionStatus want;
  bool ownHeader = false;  // only the resource section's header: a rebind replaces it
};

// Section 0 is the null section, never one that holds bytes: a file that
// says its section names are there (its header a copy of the names' own)
// is damaged. Were it read, the names would stay behind when the sections
// after the loaded part move, and the section put would not be found.
TEST(ElfSection, SectionNamesInTheNullSectionAreDamaged) {
  std::vector<uint8_t> f = Put(Program(), "content");
  const uint64_t shoff = le::Load64(f.data() + 0x28);
  const uint16_t names = le::Load16(f.data() + 0x3E);
  std::copy_n(f.begin() + long(shoff + size_t(names) * 64), 64, f.begin() + long(shoff));
  le::Store16(f.data() + 0x3E, 0);
  std::span<const uint8_t> bytes;
  EXPECT_EQ(formats::FindSection(f, formats::kResourceSection, bytes), SectionStatus::Damaged);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(formats::PutSection(f, formats::kResourceSection, Vec("x"), out, error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

TEST(ElfSection, OutOfBoundsHeadersAreDamagedNotRead) {
  const std::vector<uint8_t> bound = Put(Program(), "content");
  const uint64_t shoff = le::Load64(bound.data() + 0x28);
  const uint16_t shnum = le::Load16(bound.data() + 0x3C);
  const uint16_t names = le::Load16(bound.data() + 0x3E);
  const size_t last = size_t(shnum - 1) * 64;  // the resource section's header
  const Damage cases[] = {
      {"32-bit class", 4, false, 1, 1, SectionStatus::NotElf},
      {"big endian", 5, false, 1, 2, SectionStatus::NotElf},
      {"magic", 1, false, 1, 'X', SectionStatus::NotElf},
      {"table offset past the end", 0x28, false, 8, bound.size(), SectionStatus::Damaged},
      {"table offset wraps", 0x28, false, 8, ~uint64_t(0) - 10, SectionStatus::Damaged},
      {"entry size", 0x3A, false, 2, 40, SectionStatus::Damaged},
      {"count past the end", 0x3C, false, 2, uint64_t(shnum) + 1, SectionStatus::Damaged},
      {"names index past the count", 0x3E, false, 2, shnum, SectionStatus::Damaged},
      {"names offset past the end", size_t(names) * 64 + 24, true, 8, bound.size(), SectionStatus::Damaged},
      {"names size past the end", size_t(names) * 64 + 32, true, 8, bound.size(), SectionStatus::Damaged},
      {"name offset past the names", last, true, 4, 0xFFFFFF, SectionStatus::Damaged},
      {"section offset past the end", last + 24, true, 8, bound.size(), SectionStatus::Damaged, true},
      {"section size wraps", last + 32, true, 8, ~uint64_t(0), SectionStatus::Damaged, true},
      {"section without bytes", last + 4, true, 4, 8 /* SHT_NOBITS */, SectionStatus::Damaged, true},
      {"no section table", 0x3C, false, 2, 0, SectionStatus::Damaged},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> f = bound;
    uint8_t* p = f.data() + (c.inTable ? shoff : 0) + c.at;
    if (c.width == 1) {
      *p = uint8_t(c.value);
    }
    if (c.width == 2) le::Store16(p, uint16_t(c.value));
    if (c.width == 4) le::Store32(p, uint32_t(c.value));
    if (c.width == 8) le::Store64(p, c.value);
    std::span<const uint8_t> bytes;
    EXPECT_EQ(formats::FindSection(f, formats::kResourceSection, bytes), c.want);
    if (c.want == SectionStatus::Damaged && !c.ownHeader) {
      std::vector<uint8_t> out;
      std::string error;
      EXPECT_FALSE(formats::PutSection(f, formats::kResourceSection, Vec("x"), out, error));
      EXPECT_FALSE(error.empty());
    }
  }
  std::span<const uint8_t> bytes;
  for (size_t n : {size_t(0), size_t(4), size_t(63)}) {
    std::vector<uint8_t> cut(bound.begin(), bound.begin() + n);
    EXPECT_EQ(formats::FindSection(cut, formats::kResourceSection, bytes), SectionStatus::NotElf);
  }
  std::vector<uint8_t> out;
  std::string error;
  // The section names' own section called by the resource section's name,
  // and first with that name: putting the resources there would replace
  // the names.
  {
    std::vector<uint8_t> f = bound;
    le::Store32(f.data() + shoff + size_t(names) * 64, le::Load32(f.data() + shoff + last));
    EXPECT_FALSE(formats::PutSection(f, formats::kResourceSection, Vec("x"), out, error));
    EXPECT_NE(error.find("section names"), std::string::npos) << error;
  }
  EXPECT_FALSE(formats::PutSection(Vec("not an executable at all, but long enough to be read as one: "
                                       "...................................................."),
                                   formats::kResourceSection, Vec("x"), out, error));
  EXPECT_NE(error.find("not a 64-bit little-endian ELF file"), std::string::npos) << error;
}

}  // namespace
