// Fuzz target: the unpack command on arbitrary bytes as a pack file,
// unpacked as a tree into a fresh folder (a bare drive with a root, as the
// standalone tool does it). A pack of 16 or more members small enough for
// one decode window goes through the worker threads. Whatever the bytes:
//  - no temporary file is left;
//  - every file in the tree holds the whole decoded data of a member stored
//    at its path: nothing partial poses as a member;
//  - a command that succeeds wrote every member, each as the last member of
//    its path decodes, and none that cannot be decoded.
// Its flushes are skipped (bench/skip_flushes.c is linked in): they cost
// most of each run, and what is checked does not depend on them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/scratch.h"
#include "common/codepage.h"
#include "pack/host_place.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace {

// A scratch folder for the process, removed when it ends.
const std::string& Scratch() {
  static const std::string dir = fuzz_support::MakeScratchDir("fuzz-unpack");
  static const bool removedAtExit = [] {
    return std::atexit([] { std::filesystem::remove_all(Scratch()); }) == 0;
  }();
  (void)removedAtExit;
  return dir;
}

// Every regular file under root, by its path relative to root.
std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::vector<uint8_t> bytes;
    if (pack::ReadHostFile(e.path().string(), bytes) != 0) __builtin_trap();
    files[std::filesystem::relative(e.path(), root).string()] = std::string(bytes.begin(), bytes.end());
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string packFile = Scratch() + "/in.pk@";
  const std::string root = Scratch() + "/tree";
  fuzz_support::Overwrite(packFile, data, size);
  std::filesystem::remove_all(root);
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
      // Stored names are code-page text; their host names are UTF-8.
      for (const std::string& c : components)
        path += (path.empty() ? "" : "/") + codepage::ToUtf8(c);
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

  const std::map<std::string, std::string> files = Files(root);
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
      for (const auto& c : contents)
        if (!c) __builtin_trap();  // success with a member that cannot be decoded
      // Members of one path are written in pack order: the last one stays.
      auto f = files.find(path);
      if (f == files.end() || f->second != *contents.back()) __builtin_trap();
    }
  }
  return 0;
}
