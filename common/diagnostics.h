// One voice for what the system says on standard error. Every message of
// the platform goes through Say, which writes it with the one prefix
// "vorbex: " through a replaceable handler (as a toolkit's warning hook is):
// a back end that owns the screen, the terminal, holds the messages until
// it has given the screen back.
#pragma once

#include <cstddef>
#include <string_view>

namespace diag {

// The longest message, prefix and line end included; a longer one is cut
// there (it is a diagnostic, not data).
inline constexpr size_t kMaxMessage = 2048;

// Receives one whole message: the prefix, the text and its line end.
// Called from any thread.
using Handler = void (*)(std::string_view message);

// Formats as printf and hands the message on. A message of several lines
// has the prefix on its first.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs handler (null: the default) and returns the one it replaces.
Handler SetHandler(Handler handler);

// The default: the message written whole to file descriptor 2.
void WriteToStderr(std::string_view message);

}  // namespace diag
