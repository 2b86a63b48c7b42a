#include "tools/rc/bind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/cp/resources.h"

namespace rc {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
  Put32(out, uint32_t(v));
  Put32(out, uint32_t(v >> 32));
}

}  // namespace

std::vector<uint8_t> Bind(std::span<const uint8_t> exe, const std::vector<Resource>& resources) {
  os2::res::BoundTable old;
  size_t keep = exe.size();
  switch (os2::res::ReadTable(exe, old)) {
    case os2::res::TableStatus::None: break;
    case os2::res::TableStatus::Valid: keep = size_t(old.executableEnd); break;
    case os2::res::TableStatus::Damaged:
      throw Error("the executable has a damaged resource table; bind to an unbound executable");
  }
  std::vector<uint8_t> out(exe.begin(), exe.begin() + keep);
  std::vector<uint8_t> dir;
  for (const auto& r : resources) {
    if (r.data.size() > 0xFFFFFFFFu) throw Error("resource too large");
    uint64_t offset = out.size();
    out.insert(out.end(), r.data.begin(), r.data.end());
    Put32(dir, r.type);
    Put32(dir, r.id);
    Put64(dir, offset);
    Put32(dir, uint32_t(r.data.size()));
    Put32(dir, os2::res::Crc32(r.data));
  }
  uint64_t dirOffset = out.size();
  out.insert(out.end(), dir.begin(), dir.end());
  Put64(out, dirOffset);
  Put32(out, uint32_t(resources.size()));
  Put32(out, os2::res::Crc32(dir));
  out.insert(out.end(), os2::res::kTrailerMagic, os2::res::kTrailerMagic + sizeof os2::res::kTrailerMagic);
  return out;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot read: " + std::strerror(errno));
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Error(path + ": read error");
  return data;
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, unsigned mode) {
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw Error(path + ": cannot create a temporary file beside it: " + std::strerror(errno));
  auto fail = [&](const char* what) {
    int e = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    throw Error(path + ": " + what + ": " + std::strerror(e));
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write");
    }
    done += size_t(n);
  }
  if (::fchmod(fd, mode) != 0) fail("cannot set the mode");
  if (::fsync(fd) != 0) fail("cannot write");
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    throw Error(path + ": cannot write: " + std::strerror(e));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    throw Error(path + ": cannot replace: " + std::strerror(e));
  }
}

}  // namespace rc
