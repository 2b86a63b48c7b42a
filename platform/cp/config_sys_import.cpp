// The CONFIG.SYS environment import: once per process, the SET lines of the
// boot drive's CONFIG.SYS fill the environment's unset names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/ascii.h"
#include "common/host_path.h"
#include "common/unique_fd.h"
#include "platform/cp/internal.h"

namespace os2 {
namespace detail {

// "SET NAME=value" lines of the CONFIG.SYS in the boot drive's folder go into the
// environment when NAME (upper-cased) is not set.
void ImportConfigSys(const std::string& folder) {
  std::string stored;
  if (detail::FindInFolder(folder, "CONFIG.SYS", stored) != NO_ERROR) return;
  // Only a file is read: a pipe or a device of that name would be waited
  // on for ever before the dialog appears. Opened without waiting, then
  // looked at; anything else counts as no CONFIG.SYS.
  UniqueFd fd(open(host_path::Join(folder, stored).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::string text;
  char buf[8192];
  constexpr size_t kLimit = 1 << 20;  // a boot configuration is small
  bool cut = false;
  for (;;) {
    ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kLimit) {
      cut = true;
      break;
    }
  }
  fd.Reset();
  // Past the limit only whole lines count: the last one read may be a part.
  if (cut) {
    size_t lastEnd = text.rfind('\n');
    text.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
  }
  if (!text.empty() && text.back() == '\x1a') text.pop_back();

  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (line.size() < i + 4 || !ascii::EqualIgnoreCase(line.substr(i, 3), "SET") ||
        (line[i + 3] != ' ' && line[i + 3] != '\t')) {
      continue;
    }
    i += 4;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t eq = line.find('=', i);
    if (eq == std::string_view::npos) continue;
    std::string name(line.substr(i, eq - i));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    bool ok = !name.empty();
    for (char& c : name) {
      if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) ok = false;
      c = ascii::Upper(c);
    }
    if (!ok) continue;
    std::string value(line.substr(eq + 1));
    if (value.find('\0') != std::string::npos) continue;
    if (getenv(name.c_str()) == nullptr) setenv(name.c_str(), value.c_str(), 0);
  }
}

}  // namespace detail
}  // namespace os2
