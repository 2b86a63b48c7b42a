#include "tools/rc/bind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "formats/resource_table.h"

namespace rc {

std::vector<uint8_t> Bind(std::span<const uint8_t> exe, const std::vector<Resource>& resources) {
  formats::ResourceTable old;
  size_t keep = exe.size();
  switch (formats::ReadTable(exe, old)) {
    case formats::TableStatus::None: break;
    case formats::TableStatus::Valid: keep = size_t(old.dataStart); break;
    case formats::TableStatus::Damaged:
      throw Error("the executable has a damaged resource table; bind to an unbound executable");
  }
  std::vector<formats::TableResource> table;
  for (const auto& r : resources) {
    if (r.data.size() > 0xFFFFFFFFu) throw Error("resource too large");
    table.push_back({r.type, r.id, r.data});
  }
  std::vector<uint8_t> out(exe.begin(), exe.begin() + keep);
  formats::AppendTable(out, table);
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
