#include "common/diagnostics.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/host_io.h"

namespace diag {
namespace {

constexpr char kPrefix[] = "vorbex: ";

std::atomic<Handler> current{nullptr};

}  // namespace

void WriteToStderr(std::string_view message) {
  // Nothing can be done when standard error cannot take it.
  (void)host_io::WriteAll(STDERR_FILENO, message.data(), message.size());
}

void Say(const char* format, ...) {
  char message[kMaxMessage];
  constexpr size_t prefix = sizeof kPrefix - 1;
  memcpy(message, kPrefix, prefix);
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(message + prefix, sizeof message - prefix, format, args);
  va_end(args);
  if (n < 0) return;
  // Room for the line end is kept: a cut message still ends its line.
  size_t length = prefix + std::min(size_t(n), sizeof message - prefix - 2);
  if (message[length - 1] != '\n') message[length++] = '\n';
  Handler handler = current.load();
  (handler ? handler : WriteToStderr)(std::string_view(message, length));
}

Handler SetHandler(Handler handler) { return current.exchange(handler); }

}  // namespace diag
