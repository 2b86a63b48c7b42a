/*
 * Takes the resource table out of an ELF executable's bytes, builds a new image with another table
 * in its place, and reads and writes the files involved. Bind goes through BoundTable first, so an
 * unsuitable file is refused before anything is built. Status values from the format helpers leave
 * here as Error exceptions.
 */
#include "tools/rc/bind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/host_io.h"
#include "common/unique_fd.h"
#include "formats/elf_section.h"
#include "formats/resource_table.h"
#include "pack/unpack.h"

namespace rc {

std::span<const uint8_t> BoundTable(std::span<const uint8_t> exe) {
  std::span<const uint8_t> table;
  switch (formats::FindSection(exe, formats::kResourceSection, table)) {
    case formats::SectionStatus::NotElf:
      throw Error("not an executable that can carry resources (64-bit little-endian ELF)");
    case formats::SectionStatus::Damaged:
      throw Error("the executable's section header table is damaged");
    case formats::SectionStatus::Missing: return {};
    case formats::SectionStatus::Found: break;
  }
  return table;
}

std::vector<uint8_t> Bind(std::span<const uint8_t> exe, const std::vector<Resource>& resources) {
  std::span<const uint8_t> bound = BoundTable(exe);
  formats::ResourceTable old;
  // The old table is read only to refuse a damaged one; none of its entries is carried over into
  // the new table.
  if (!bound.empty() && formats::ReadTable(bound, old) != formats::TableStatus::Valid)
    throw Error("the executable has a damaged resource table; bind to an unbound executable");
  std::vector<formats::TableResource> table;
  for (const auto& r : resources) {
    if (r.data.size() > 0xFFFFFFFFu) throw Error("resource too large");
    table.push_back({r.type, r.id, r.data});
  }
  std::vector<uint8_t> content;
  formats::AppendTable(content, table);
  std::vector<uint8_t> out;
  std::string error;
  if (!formats::PutSection(exe, formats::kResourceSection, content, out, error)) throw Error(error);
  return out;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<uint8_t> data;
  if (int e = pack::ReadHostFile(path, data, kMaxExecutableSize))
    throw Error(path + ": cannot read: " + pack::ReadHostFileError(e, kMaxExecutableSize));
  return data;
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, unsigned mode) {
  // The temporary file stands beside the target because rename cannot cross file systems.
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(::mkstemp(temp.data()));
  if (!fd)
    throw Error(path + ": cannot create a temporary file beside it: " + std::strerror(errno));
  // The error number is passed in as a value because closing and unlinking may change errno before
  // the message is built.
  auto fail = [&](const char* what, int e) {
    fd.Reset();
    ::unlink(temp.c_str());
    throw Error(path + ": " + what + ": " + std::strerror(e));
  };
  if (int e = host_io::WriteAll(fd.get(), bytes.data(), bytes.size())) fail("cannot write", e);
  if (::fchmod(fd.get(), mode) != 0) fail("cannot set the mode", errno);
  if (::fsync(fd.get()) != 0) fail("cannot write", errno);
  // Release gives up ownership first, so that neither fail nor the destructor closes the
  // descriptor a second time.
  if (::close(fd.Release()) != 0) fail("cannot write", errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) fail("cannot replace", errno);
}

}  // namespace rc
