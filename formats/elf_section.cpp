#include "formats/elf_section.h"

#include <algorithm>
#include <cstring>

#include "common/le.h"

namespace formats {
namespace {

constexpr size_t kEhdrSize = 64;
constexpr size_t kShdrSize = 64;
constexpr size_t kPhdrSize = 56;
constexpr uint32_t kShtProgbits = 1;
constexpr uint32_t kShtNobits = 8;
constexpr uint64_t kShfAlloc = 2;
constexpr uint16_t kShnLoreserve = 0xFF00;
constexpr uint64_t kContentAlign = 8;
constexpr uint64_t kMaxAlign = 65536;

struct Shdr {
  uint32_t name, type;
  uint64_t flags, addr, offset, size;
  uint32_t link, info;
  uint64_t addralign, entsize;
};

Shdr LoadShdr(const uint8_t* p) {
  return {le::Load32(p),      le::Load32(p + 4),  le::Load64(p + 8),  le::Load64(p + 16),
          le::Load64(p + 24), le::Load64(p + 32), le::Load32(p + 40), le::Load32(p + 44),
          le::Load64(p + 48), le::Load64(p + 56)};
}

void StoreShdr(uint8_t* p, const Shdr& s) {
  le::Store32(p, s.name);
  le::Store32(p + 4, s.type);
  le::Store64(p + 8, s.flags);
  le::Store64(p + 16, s.addr);
  le::Store64(p + 24, s.offset);
  le::Store64(p + 32, s.size);
  le::Store32(p + 40, s.link);
  le::Store32(p + 44, s.info);
  le::Store64(p + 48, s.addralign);
  le::Store64(p + 56, s.entsize);
}

bool IsElf64Le(std::span<const uint8_t> f) {
  return f.size() >= kEhdrSize &&
         std::memcmp(f.data(),
                     "\x7f"
                     "ELF",
                     4) == 0 &&
         f[4] == 2 && f[5] == 1;
}

// [offset, offset + size) lies inside a file of fileSize bytes.
bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// The section header table and the names, checked against the file.
struct Sections {
  std::vector<Shdr> headers;
  uint16_t namesIndex = 0;
  std::span<const uint8_t> names;
};

SectionStatus ReadSections(std::span<const uint8_t> f, Sections& s) {
  if (!IsElf64Le(f)) return SectionStatus::NotElf;
  uint64_t shoff = le::Load64(f.data() + 0x28);
  uint16_t shentsize = le::Load16(f.data() + 0x3A);
  uint16_t shnum = le::Load16(f.data() + 0x3C);
  s.namesIndex = le::Load16(f.data() + 0x3E);
  if (shnum == 0) return shoff == 0 ? SectionStatus::Missing : SectionStatus::Damaged;
  // More sections than fit the header (SHN_LORESERVE or more) are counted
  // elsewhere; no executable we bind to has that many.
  // The names in section 0, the null section (SHN_UNDEF: "no names"),
  // would be bytes no section owns: moving the others would lose them.
  if (shentsize != kShdrSize || !Inside(shoff, uint64_t(shnum) * kShdrSize, f.size()) ||
      s.namesIndex == 0 || s.namesIndex >= shnum || s.namesIndex >= kShnLoreserve)
    return SectionStatus::Damaged;
  for (uint16_t i = 0; i < shnum; ++i)
    s.headers.push_back(LoadShdr(f.data() + shoff + size_t(i) * kShdrSize));
  const Shdr& names = s.headers[s.namesIndex];
  if (names.type == kShtNobits || !Inside(names.offset, names.size, f.size()))
    return SectionStatus::Damaged;
  s.names = f.subspan(names.offset, names.size);
  // Every name must be a terminated string inside the names: a name off
  // their end could come to read as a name added later.
  for (const Shdr& h : s.headers)
    if (h.name >= s.names.size() ||
        !std::memchr(s.names.data() + h.name, 0, s.names.size() - h.name))
      return SectionStatus::Damaged;
  return SectionStatus::Found;
}

// The name of a section (ReadSections has checked that it is a terminated
// string inside the names).
std::string_view NameOf(const Sections& s, const Shdr& h) {
  return std::string_view(reinterpret_cast<const char*>(s.names.data()) + h.name);
}

int IndexOf(const Sections& s, std::string_view name) {
  for (size_t i = 1; i < s.headers.size(); ++i)
    if (NameOf(s, s.headers[i]) == name) return int(i);
  return -1;
}

void PadTo(std::vector<uint8_t>& out, uint64_t align) {
  if (align > 1) out.resize((out.size() + align - 1) / align * align, 0);
}

}  // namespace

SectionStatus FindSection(std::span<const uint8_t> file, std::string_view name,
                          std::span<const uint8_t>& bytes) {
  Sections s;
  SectionStatus st = ReadSections(file, s);
  if (st != SectionStatus::Found) return st;
  int i = IndexOf(s, name);
  if (i < 0) return SectionStatus::Missing;
  const Shdr& h = s.headers[size_t(i)];
  if (h.type == kShtNobits || !Inside(h.offset, h.size, file.size())) return SectionStatus::Damaged;
  bytes = file.subspan(h.offset, h.size);
  return SectionStatus::Found;
}

namespace {

// The end of what the program loads, which stays byte for byte where it
// is: the headers, the program header table and every segment's file image.
bool LoadedEnd(std::span<const uint8_t> f, uint64_t& keep, std::string& error) {
  uint64_t phoff = le::Load64(f.data() + 0x20);
  uint16_t phentsize = le::Load16(f.data() + 0x36);
  uint16_t phnum = le::Load16(f.data() + 0x38);
  if (phnum != 0 &&
      (phentsize != kPhdrSize || !Inside(phoff, uint64_t(phnum) * kPhdrSize, f.size()))) {
    error = "the ELF file's program header table is damaged";
    return false;
  }
  keep = std::max<uint64_t>(kEhdrSize, phnum ? phoff + uint64_t(phnum) * kPhdrSize : 0);
  for (uint16_t i = 0; i < phnum; ++i) {
    const uint8_t* p = f.data() + phoff + size_t(i) * kPhdrSize;
    uint64_t offset = le::Load64(p + 8), filesz = le::Load64(p + 32);
    if (!Inside(offset, filesz, f.size())) {
      error = "a segment of the ELF file lies outside it";
      return false;
    }
    keep = std::max(keep, offset + filesz);
  }
  return true;
}

// Sections outside every segment that hold bytes (symbols, debugging data,
// comments, the names) move behind the kept part, in the order of their
// offsets; the others keep their offsets, and so does the part of the file
// they lie in (keep grows to hold them). The target section is left out.
bool SectionsToMove(std::span<const uint8_t> f, const Sections& s, int target, uint64_t& keep,
                    std::vector<size_t>& moved, std::string& error) {
  for (size_t i = 1; i < s.headers.size(); ++i) {
    const Shdr& h = s.headers[i];
    if (int(i) == target || h.type == kShtNobits) continue;
    if (!Inside(h.offset, h.size, f.size()) || h.addralign > kMaxAlign) {
      error = "a section of the ELF file lies outside it or has an unusual alignment";
      return false;
    }
    if (!(h.flags & kShfAlloc) && h.offset >= keep)
      moved.push_back(i);
    else
      keep = std::max(keep, h.offset + h.size);
  }
  std::sort(moved.begin(), moved.end(),
            [&](size_t a, size_t b) { return s.headers[a].offset < s.headers[b].offset; });
  return true;
}

// The section names with the new section's name added when the file has no
// section of that name (target < 0), and where the name stands in them.
bool NamesWith(const Sections& s, std::string_view name, int target,
               const std::vector<size_t>& moved, std::vector<uint8_t>& names, uint32_t& at,
               std::string& error) {
  if (target < 0 && std::find(moved.begin(), moved.end(), s.namesIndex) == moved.end()) {
    // Names inside the loaded part could not grow; linkers never put them there.
    error = "the ELF file's section names cannot be extended";
    return false;
  }
  names.assign(s.names.begin(), s.names.end());
  if (target < 0) {
    at = uint32_t(names.size());
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
    if (s.headers.size() + 1 >= kShnLoreserve) {
      error = "the ELF file has too many sections";
      return false;
    }
  } else {
    at = s.headers[size_t(target)].name;
  }
  if (names.size() > 0xFFFFFFFFu) {
    error = "the ELF file's section names are too large";
    return false;
  }
  return true;
}

// Writes the new file: the kept part, the moved sections (the names from
// names), the content as the section, then the section header table.
void WriteWithSection(std::span<const uint8_t> f, Sections& s, uint64_t keep,
                      const std::vector<size_t>& moved, const std::vector<uint8_t>& names,
                      int target, uint32_t nameAt, std::span<const uint8_t> content,
                      std::vector<uint8_t>& out) {
  out.assign(f.begin(), f.begin() + keep);
  for (size_t i : moved) {
    Shdr& h = s.headers[i];
    PadTo(out, h.addralign);
    uint64_t offset = out.size();
    if (i == s.namesIndex) {
      out.insert(out.end(), names.begin(), names.end());
      h.size = names.size();
    } else {
      out.insert(out.end(), f.begin() + h.offset, f.begin() + h.offset + h.size);
    }
    h.offset = offset;
  }
  PadTo(out, kContentAlign);
  Shdr section{};
  section.name = nameAt;
  section.type = kShtProgbits;
  section.offset = out.size();
  section.size = content.size();
  section.addralign = kContentAlign;
  out.insert(out.end(), content.begin(), content.end());
  if (target < 0)
    s.headers.push_back(section);
  else
    s.headers[size_t(target)] = section;

  PadTo(out, 8);
  uint64_t shoff = out.size();
  out.resize(out.size() + s.headers.size() * kShdrSize);
  for (size_t i = 0; i < s.headers.size(); ++i)
    StoreShdr(out.data() + shoff + i * kShdrSize, s.headers[i]);
  le::Store64(out.data() + 0x28, shoff);
  le::Store16(out.data() + 0x3C, uint16_t(s.headers.size()));
}

}  // namespace

bool PutSection(std::span<const uint8_t> f, std::string_view name, std::span<const uint8_t> content,
                std::vector<uint8_t>& out, std::string& error) {
  Sections s;
  switch (ReadSections(f, s)) {
    case SectionStatus::NotElf: error = "not a 64-bit little-endian ELF file"; return false;
    case SectionStatus::Missing: error = "the ELF file has no section header table"; return false;
    case SectionStatus::Damaged:
      error = "the ELF file's section header table is damaged";
      return false;
    case SectionStatus::Found: break;
  }
  uint64_t keep = 0;
  if (!LoadedEnd(f, keep, error)) return false;
  int target = IndexOf(s, name);
  if (target == int(s.namesIndex)) {
    // Replacing it would leave the file without its section names.
    error = "the ELF file keeps its section names in a section named " + std::string(name);
    return false;
  }
  std::vector<size_t> moved;
  if (!SectionsToMove(f, s, target, keep, moved, error)) return false;
  std::vector<uint8_t> names;
  uint32_t nameAt = 0;
  if (!NamesWith(s, name, target, moved, names, nameAt, error)) return false;
  WriteWithSection(f, s, keep, moved, names, target, nameAt, content, out);
  return true;
}

}  // namespace formats
