// The command interpreter's built-in unpack: the PACK engine of pack/ with
// every path an OS/2 path, resolved through the emulated system (drive
// letters, names found ignoring case). Files are written on the host paths
// the resolution gives, each through a temporary file renamed over it.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pack/unpack.h"
#include "platform/cmd/builtins.h"
#include "platform/cp/system.h"
#include "platform/os2.h"

namespace os2::cmd {
namespace {

bool IsBareDrive(const std::string& t) {
  return t.size() == 2 && t[1] == ':' &&
         ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'));
}

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsHostDirectory(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Explain(APIRET rc) {
  const char* text = MessageText(rc);
  return text ? std::string(text) : "return code " + std::to_string(rc);
}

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

  bool OpenTarget(const std::string& target, bool& tree, pack::Failure& failure) override {
    if (IsBareDrive(target)) {
      drive_ = std::string(1, UpperLetter(target[0])) + ":";
      std::string folder;
      if (DriveFolder(drive_[0], folder) != NO_ERROR) {
        failure = {ERROR_INVALID_DRIVE, "the drive " + drive_ + " does not exist"};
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
      failure = {static_cast<int>(rc), "cannot use the target directory " + name + ": " + Explain(rc)};
      return false;
    }
    if (!IsHostDirectory(r.host)) {
      failure = {ERROR_PATH_NOT_FOUND, "the target " + name + " is not a directory"};
      return false;
    }
    directory_ = r.full;
    if (directory_.empty() || directory_.back() != '\\') directory_ += '\\';
    tree_ = tree = false;
    return true;
  }

  bool PlaceMember(const std::vector<std::string>& components, bool makeDirectory,
                   std::string& host, std::string& display, pack::Failure& failure) override {
    if (!tree_) return Resolve(directory_ + components.back(), host, display, failure);
    std::string path = drive_;
    const size_t dirs = makeDirectory ? components.size() : components.size() - 1;
    for (size_t i = 0; i < dirs; ++i) {
      path += "\\" + components[i];
      ResolvedPath r;
      APIRET rc = ResolvePath(path, Lookup::ParentExists, r);
      if (rc == NO_ERROR && !r.exists) rc = DosCreateDir(path.c_str(), nullptr);
      else if (rc == NO_ERROR && !IsHostDirectory(r.host)) {
        failure = {ERROR_PATH_NOT_FOUND, r.full + " is a file where a directory is needed"};
        return false;
      }
      if (rc != NO_ERROR) {
        failure = {static_cast<int>(rc), "cannot make the directory " + path + ": " + Explain(rc)};
        return false;
      }
    }
    if (makeDirectory) {
      host.clear();
      display = path;
      return true;
    }
    return Resolve(path + "\\" + components.back(), host, display, failure);
  }

 private:
  static bool Resolve(const std::string& path, std::string& host, std::string& display,
                      pack::Failure& failure) {
    ResolvedPath r;
    APIRET rc = ResolvePath(path, Lookup::ParentExists, r);
    if (rc != NO_ERROR) {
      failure = {static_cast<int>(rc), "cannot write " + path + ": " + Explain(rc)};
      return false;
    }
    // An existing file keeps the case of its name; a new one gets the case stored.
    host = r.host;
    display = r.full;
    return true;
  }

  bool tree_ = false;
  std::string drive_;      // "C:" for a tree
  std::string directory_;  // "C:\VORBEX\" for a directory target
};

}  // namespace

int BuiltinUnpack(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "/?") {
    std::fputs(pack::UnpackUsage(), stdout);
    return NO_ERROR;
  }
  Os2Place place;
  return pack::RunUnpack(args, place);
}

}  // namespace os2::cmd
