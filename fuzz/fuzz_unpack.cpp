// Fuzz target: the unpack command on arbitrary bytes as a pack file,
// unpacked as a tree into a fresh folder (a bare drive with a root, as the
// standalone tool does it). A pack of 16 members or more goes through the
// worker threads. Whatever the bytes:
//  - no temporary file is left;
//  - every file in the tree holds the whole decoded data of a member stored
//    at its path: nothing partial poses as a member;
//  - a command that succeeds wrote every member, each as the last member of
//    its path decodes, and none that cannot be decoded.
// Flushes cost most of each run: preload bench/skip_flushes.c to fuzz
// faster (what is checked does not depend on them).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pack/host_place.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace {

const std::string& Scratch() {
  static const std::string dir = [] {
    const char* tmp = getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-unpack-XXXXXX";
    if (!mkdtemp(t.data())) __builtin_trap();
    return t;
  }();
  return dir;
}

void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
          RemoveTree(path + "/" + e->d_name);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Every regular file under dir, by its path relative to root.
void ListFiles(const std::string& root, const std::string& rel,
               std::map<std::string, std::string>& files) {
  const std::string dir = rel.empty() ? root : root + "/" + rel;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    const std::string name = rel.empty() ? e->d_name : rel + "/" + e->d_name;
    struct stat st;
    if (lstat((root + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ListFiles(root, name, files);
    } else {
      std::ifstream in(root + "/" + name, std::ios::binary);
      files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string packFile = Scratch() + "/in.pk@";
  const std::string root = Scratch() + "/tree";
  {
    std::ofstream(packFile, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                    std::streamsize(size));
  }
  RemoveTree(root);
  if (mkdir(root.c_str(), 0777) != 0) __builtin_trap();

  std::FILE* sink = std::fopen("/dev/null", "w");
  pack::HostPlace place(root);
  pack::UnpackOutput output{sink, sink, false};
  const int code = pack::RunUnpack({packFile, "C:"}, place, output);
  std::fclose(sink);

  // What each path may hold: the decoded data of the members stored there
  // (nullopt for one that cannot be decoded), in pack order.
  std::map<std::string, std::vector<std::optional<std::string>>> expected;
  bool chainRead = false;
  try {
    pack::Reader reader(std::span<const uint8_t>(data, size));
    chainRead = true;
    for (const pack::Member& m : reader.members()) {
      std::vector<std::string> components;
      std::string why;
      if (!pack::CheckStoredPath(m.storedPath, components, why)) continue;
      std::string path;
      for (const std::string& c : components) path += (path.empty() ? "" : "/") + c;
      if (m.attributes & pack::kAttrDirectory) continue;
      std::optional<std::string> content;
      try {
        const std::vector<uint8_t> bytes = reader.ReadData(m);
        content.emplace(bytes.begin(), bytes.end());
      } catch (const pack::FormatError&) {
      }
      expected[path].push_back(std::move(content));
    }
  } catch (const pack::FormatError&) {
  }

  std::map<std::string, std::string> files;
  ListFiles(root, "", files);
  for (const auto& [path, content] : files) {
    // A temporary file left is one that no member is stored as (a member
    // may itself be named like one).
    auto it = expected.find(path);
    if (it == expected.end()) __builtin_trap();
    bool whole = false;
    for (const auto& c : it->second) whole |= c && *c == content;
    if (!whole) __builtin_trap();  // not the whole data of any member of its path
  }
  if (code == pack::rc::kOk) {
    if (!chainRead) __builtin_trap();  // success on a pack that cannot be read
    for (const auto& [path, contents] : expected) {
      // Members of one path are written in pack order: the last one stays.
      if (!contents.back()) __builtin_trap();  // success with a member not decoded
      auto f = files.find(path);
      if (f == files.end() || f->second != *contents.back()) __builtin_trap();
    }
  }
  return 0;
}
