// The command interpreter's built-in commands. Each gets the words after the
// command name, already split (quotes removed), and returns the exit code.
#pragma once

#include <string>
#include <vector>

namespace os2::cmd {

int BuiltinDel(const std::vector<std::string>& args);
// unpack PACKFILE [TARGET] [/N:name] [/SHOW], on OS/2 paths.
int BuiltinUnpack(const std::vector<std::string>& args);

// Splits a command line into words as OS/2's interpreter does: blanks (and
// tabs) separate words, double quotes group them and are removed.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace os2::cmd
