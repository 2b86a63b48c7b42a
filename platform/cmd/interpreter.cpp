// The command interpreter that stands where the C library's system() does.
// A command line is split into words and the first word names a built-in
// command; nothing is ever handed to a shell or started as a program, so no
// character of a path (& | ; % $ ` < > ^) has any meaning beyond itself.
#include <stdio.h>
#include <string.h>

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "common/codepage.h"
#include "common/diagnostics.h"
#include "platform/cmd/builtins.h"
#include "platform/cp/system.h"
#include "platform/os2.h"

namespace os2::cmd {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

using Builtin = int (*)(const std::vector<std::string>&);

struct Command {
  const char* name;
  Builtin run;
};

// "erase" is the interpreter's other name for del. UNPACK is a program of
// the system on OS/2, so it may be named with its extension as well.
constexpr Command kCommands[] = {
    {"del", BuiltinDel},
    {"erase", BuiltinDel},
    {"unpack", BuiltinUnpack},
    {"unpack.exe", BuiltinUnpack},
};

Builtin FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (ascii::EqualIgnoreCase(name, command.name)) return command.run;
  }
  return nullptr;
}

int RunLine(const char* commandLine) {
  APIRET rc = EnsureSystem();
  if (rc != NO_ERROR) {
    const char* text = MessageText(rc);
    diag::Say("the emulated system cannot be prepared (return code %u)%s%s",
              static_cast<unsigned>(rc), text ? ": " : ".", text ? text : "");
    return static_cast<int>(rc);
  }

  std::vector<std::string> words = SplitCommandLine(commandLine);
  // An empty line is no command: the interpreter does nothing and succeeds.
  if (words.empty()) return 0;

  Builtin run = FindCommand(words.front());
  if (!run) {
    diag::Say(
        "SYS1041: The name %s is not recognized as an internal or external command, "
        "operable program or batch file.",
        codepage::ToUtf8(words.front()).c_str());
    return ERROR_COMMAND_NOT_RECOGNIZED;
  }
  words.erase(words.begin());
  int result = run(words);
  fflush(stdout);
  return result;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;    // a word has begun (also an empty one, from "")
  bool inQuotes = false;  // an unclosed quote runs to the end of the line
  for (char c : line) {
    if (c == '"') {
      inQuotes = !inQuotes;
      inWord = true;
    } else if (!inQuotes && IsSeparator(c)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace os2::cmd

extern "C" int os2_system(const char* commandLine) {
  // As the C library's system(NULL) does: a command interpreter exists.
  if (!commandLine) return 1;
  try {
    return os2::cmd::RunLine(commandLine);
  } catch (const std::bad_alloc&) {
    diag::Say("the command interpreter ran out of memory.");
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::exception& e) {
    diag::Say("the command interpreter failed: %s", e.what());
    return ERROR_GEN_FAILURE;
  }
}

extern "C" int os2_quote_path(const char* path, char* out, size_t cbOut) {
  if (!out || cbOut == 0) return -1;
  out[0] = '\0';
  if (!path) return -1;
  size_t length = strlen(path);
  // A double quote cannot be carried inside a quoted word: the interpreter
  // has no escape for it, so such a path has no safe command-line form.
  if (memchr(path, '"', length)) return -1;
  // An empty path is quoted too, so that it stays one (empty) word instead
  // of vanishing and shifting the words after it.
  bool quote = length == 0 || strpbrk(path, " \t") != nullptr;
  size_t needed = length + (quote ? 2 : 0);
  if (needed + 1 > cbOut || needed > static_cast<size_t>(INT32_MAX)) return -1;
  size_t at = 0;
  if (quote) out[at++] = '"';
  memcpy(out + at, path, length);
  at += length;
  if (quote) out[at++] = '"';
  out[at] = '\0';
  return static_cast<int>(needed);
}
