// The command interpreter's built-in unpack: the PACK engine of pack/ with
// every path an OS/2 path, resolved through the emulated system (drive
// letters, names found ignoring case through the code page's case map, host
// names in UTF-8). The target is resolved once; each member's path is then
// found from it folder by folder, each folder's names read once, so that a
// pack of many files in one folder costs no more per file than a small one.
// Files are written through temporary files renamed over their targets. Its
// listing and messages reach the host as UTF-8.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/ascii.h"
#include "common/codepage.h"
#include "common/host_path.h"
#include "common/unique_fd.h"
#include "pack/unpack.h"
#include "platform/cmd/builtins.h"
#include "platform/cp/system.h"
#include "platform/os2.h"

namespace os2::cmd {
namespace {

std::string Explain(APIRET rc) {
  const char* text = MessageText(rc);
  return text ? std::string(text) : "return code " + std::to_string(rc);
}

// The names of one host folder, read once: every member that goes to the
// folder is then found in it (or added to it) ignoring case without reading
// the folder again. Names placed by this command are added as they are
// placed, so that two members whose names differ only in case go to one
// file, as on OS/2, even before the first is renamed into place.
class FolderNames {
 public:
  // NO_ERROR, or the code of a folder that cannot be read.
  APIRET Load(const std::string& host) {
    UniqueDir dir(opendir(host.c_str()));
    if (!dir) return ApiretFromErrno(errno);
    std::string name;
    while (dirent* e = readdir(dir.get())) {
      // A host name with no form in the code page is no OS/2 name.
      if (!codepage::FromUtf8(e->d_name, name)) continue;
      if (name == "." || name == "..") continue;
      Add(name);
    }
    return NO_ERROR;
  }
  // The stored name of name (code-page text, as every name here): an exact
  // match first, then one ignoring case through the code page's case map;
  // null when the folder has none.
  const std::string* Find(const std::string& name) const {
    if (auto exact = exact_.find(name); exact != exact_.end()) return &*exact;
    auto folded = folded_.find(codepage::Uppered(name));
    return folded == folded_.end() ? nullptr : &folded->second;
  }
  void Add(std::string name) {
    folded_.emplace(codepage::Uppered(name), name);  // the first of a case wins
    exact_.insert(std::move(name));
  }

 private:
  std::unordered_set<std::string> exact_;
  std::unordered_map<std::string, std::string> folded_;
};

class Os2Place : public pack::UnpackPlace {
 public:
  bool FindPack(const std::string& name, std::string& host, pack::Failure& failure) override {
    ResolvedPath r;
    APIRET rc = ResolvePath(name, Lookup::Existing, r);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) {
      failure = {ERROR_FILE_NOT_FOUND, "the pack file " + name + " was not found"};
      return false;
    }
    if (rc != NO_ERROR) {
      failure = {static_cast<int>(rc), "cannot open the pack file " + name + ": " + Explain(rc)};
      return false;
    }
    host = r.host;
    return true;
  }

  // The target is resolved once; every member's path is then found from it
  // through the folders' names, each folder read once.
  bool OpenTarget(const std::string& target, bool& tree, pack::Failure& failure) override {
    if (pack::IsBareDrive(target)) {
      base_.full = std::string(1, ascii::Upper(target[0])) + ":";
      if (DriveFolder(base_.full[0], base_.host) != NO_ERROR) {
        failure = {ERROR_INVALID_DRIVE, "the drive " + base_.full + " does not exist"};
        return false;
      }
      tree_ = tree = true;
      return true;
    }
    // No target: the current directory.
    const std::string name = target.empty() ? std::string(".") : target;
    ResolvedPath r;
    APIRET rc = ResolvePath(name, Lookup::Existing, r);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) {
      failure = {ERROR_PATH_NOT_FOUND, "the target directory " + name + " does not exist"};
      return false;
    }
    if (rc != NO_ERROR) {
      failure = {static_cast<int>(rc),
                 "cannot use the target directory " + name + ": " + Explain(rc)};
      return false;
    }
    if (!host_path::IsDirectory(r.host)) {
      failure = {ERROR_PATH_NOT_FOUND, "the target " + name + " is not a directory"};
      return false;
    }
    base_.host = r.host;
    base_.full = r.full;
    while (!base_.full.empty() && base_.full.back() == '\\') base_.full.pop_back();
    tree_ = tree = false;
    return true;
  }

  bool PlaceMember(const std::vector<std::string>& components, bool makeDirectory,
                   std::string& host, std::string& display, pack::Failure& failure) override {
    Place at = base_;
    if (!tree_) return Enter(at, components.back(), false, host, display, failure);
    const size_t dirs = makeDirectory ? components.size() : components.size() - 1;
    for (size_t i = 0; i < dirs; ++i) {
      if (!Enter(at, components[i], true, host, display, failure)) return false;
    }
    if (makeDirectory) {
      host.clear();
      display = at.full;
      return true;
    }
    return Enter(at, components.back(), false, host, display, failure);
  }

 private:
  struct Place {
    std::string host;  // the host folder
    std::string full;  // the OS/2 path, "C:" or "C:\\VORBEX", stored case
  };

  // Steps from at into its entry name: a directory (made when missing) or
  // the file to write, whose host and display paths are set.
  bool Enter(Place& at, const std::string& name, bool directory, std::string& host,
             std::string& display, pack::Failure& failure) {
    auto [folder, isNew] = folders_.try_emplace(at.host);
    if (isNew) {
      if (APIRET rc = folder->second.Load(at.host); rc != NO_ERROR) {
        folders_.erase(folder);
        failure = {static_cast<int>(rc),
                   "cannot read the directory " + at.full + ": " + Explain(rc)};
        return false;
      }
    }
    FolderNames& names = folder->second;
    const std::string* stored = names.Find(name);
    const bool exists = stored != nullptr;
    // An existing entry keeps the case of its name; a new one gets the case stored.
    const std::string entry = exists ? *stored : name;
    const std::string full = at.full + "\\" + entry;
    if (full.size() > CCHMAXPATH - 1) {
      failure = {ERROR_FILENAME_EXCED_RANGE,
                 "cannot write " + full + ": " + Explain(ERROR_FILENAME_EXCED_RANGE)};
      return false;
    }
    std::string path = host_path::Join(at.host, codepage::ToUtf8(entry));
    if (directory) {
      if (!exists) {
        if (mkdir(path.c_str(), 0777) != 0) {
          const APIRET rc = ApiretFromErrno(errno, os2_errno::Context::kCreating);
          failure = {static_cast<int>(rc),
                     "cannot make the directory " + full + ": " + Explain(rc)};
          return false;
        }
        names.Add(entry);
        knownDirectories_.insert(path);
      } else if (knownDirectories_.count(path) == 0) {
        if (!host_path::IsDirectory(path)) {
          failure = {ERROR_PATH_NOT_FOUND, full + " is a file where a directory is needed"};
          return false;
        }
        knownDirectories_.insert(path);
      }
    } else {
      if (!exists) names.Add(entry);
      host = path;
      display = full;
    }
    at.host = std::move(path);
    at.full = full;
    return true;
  }

  bool tree_ = false;
  Place base_;  // the drive ("C:") for a tree, else the target directory
  std::unordered_map<std::string, FolderNames> folders_;  // by host folder
  std::unordered_set<std::string> knownDirectories_;
};

// The command writes code-page text, as every program of the system does;
// its output goes to the host's streams, which are UTF-8. A stream over one
// of them writes each byte as its character (byte by byte, so a line cut
// anywhere converts the same).
class Utf8Stream {
 public:
  explicit Utf8Stream(std::FILE* to) : to_(to) {
    cookie_io_functions_t io = {};
    io.write = &Write;
    io.close = &Close;
    stream_ = fopencookie(to_, "w", io);
    if (stream_) setvbuf(stream_, nullptr, _IOLBF, 0);
  }
  ~Utf8Stream() {
    if (stream_) std::fclose(stream_);
  }
  Utf8Stream(const Utf8Stream&) = delete;
  Utf8Stream& operator=(const Utf8Stream&) = delete;
  // The converting stream, or the host's own when none could be made.
  std::FILE* get() const { return stream_ ? stream_ : to_; }

 private:
  static ssize_t Write(void* cookie, const char* data, size_t size) {
    const std::string text = codepage::ToUtf8(std::string_view(data, size));
    auto* to = static_cast<std::FILE*>(cookie);
    if (std::fwrite(text.data(), 1, text.size(), to) != text.size()) return -1;
    return static_cast<ssize_t>(size);
  }
  static int Close(void* cookie) { return std::fflush(static_cast<std::FILE*>(cookie)); }

  std::FILE* to_;
  std::FILE* stream_ = nullptr;
};

}  // namespace

int BuiltinUnpack(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "/?") {
    std::fputs(pack::UnpackUsage(), stdout);
    return NO_ERROR;
  }
  Os2Place place;
  Utf8Stream out(stdout), err(stderr);
  pack::UnpackOutput output;
  output.out = out.get();
  output.err = err.get();
  return pack::RunUnpack(args, place, output);
}

}  // namespace os2::cmd
