// Host paths: '/'-separated, as the host's system calls take them.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace host_path {

// folder and name joined with exactly one '/' between them.
inline std::string Join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  out.append(name);
  return out;
}

// The folder that holds path: "." for a bare name, "/" for an entry of the root.
inline std::string Parent(std::string_view path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// True when path names a directory, or a link to one.
inline bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace host_path
