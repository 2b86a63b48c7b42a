/*
 * Maps the unpack command's names to host paths and turns failed system calls into a Failure with
 * an OS/2 code and a message. OpenTarget must succeed before PlaceMember is called, since it sets
 * the base_ and tree_ that PlaceMember builds on. In a tree, PlaceMember also creates the
 * directories it needs on the way.
 */
#include "pack/host_place.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "common/codepage.h"
#include "common/os2_errno.h"

namespace pack {
namespace {

// On false, err holds stat's errno, or ENOTDIR when the path exists as something else; on true it
// is 0.
bool IsDirectory(const std::string& path, int& err) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    err = errno;
    return false;
  }
  err = S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  return err == 0;
}

}  // namespace

bool HostPlace::FindPack(const std::string& name, std::string& host, Failure& failure) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) {
    // Saved first, because building the message may change errno.
    const int e = errno;
    failure = {static_cast<int>(os2_errno::Code(e, os2_errno::Context::kExisting)),
               "cannot open the pack file " + name + ": " + std::strerror(e)};
    return false;
  }
  host = name;
  return true;
}

bool HostPlace::OpenTarget(const std::string& target, bool& tree, Failure& failure) {
  int e = 0;
  if (IsBareDrive(target)) {
    if (root_.empty()) {
      failure = {rc::kInvalidParameter,
                 target +
                     " is a drive, which has no meaning for host paths: give a directory, "
                     "or --root FOLDER to unpack every member at its stored path under FOLDER"};
      return false;
    }
    if (!IsDirectory(root_, e)) {
      failure = {rc::kPathNotFound, "the root folder " + root_ + " does not exist or is no folder"};
      return false;
    }
    base_ = root_;
    tree_ = tree = true;
    return true;
  }
  // An empty target means the current directory.
  base_ = target.empty() ? std::string(".") : target;
  if (!IsDirectory(base_, e)) {
    failure = {rc::kPathNotFound, e == ENOTDIR
                                      ? "the target " + base_ + " is not a directory"
                                      : "the target directory " + base_ + " does not exist"};
    return false;
  }
  tree_ = tree = false;
  return true;
}

bool HostPlace::PlaceMember(const std::vector<std::string>& components, bool makeDirectory,
                            std::string& host, std::string& display, Failure& failure) {
  // Stored names are code-page text; the host's names are their UTF-8 forms.
  std::string path = base_;
  // Outside a tree only the last component counts, and nothing is created.
  if (!tree_) {
    host = display = path + "/" + codepage::ToUtf8(components.back());
    return true;
  }
  // components must not be empty. With base_ "out" and A, B, C.TXT for a file, dirs is 2: out/A
  // and out/A/B are made, and host becomes out/A/B/C.TXT.
  const size_t dirs = makeDirectory ? components.size() : components.size() - 1;
  for (size_t i = 0; i < dirs; ++i) {
    path += "/" + codepage::ToUtf8(components[i]);
    // Members of one directory follow each other: it is made once.
    if (madeDirectories_.count(path) != 0) continue;
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      const int e = errno;
      failure = {static_cast<int>(os2_errno::Code(e, os2_errno::Context::kCreating)),
                 "cannot make the directory " + path + ": " + std::strerror(e)};
      return false;
    }
    int e = 0;
    // EEXIST passes the test above even when a plain file holds the name, so the kind is checked
    // here.
    if (!IsDirectory(path, e)) {
      failure = {rc::kPathNotFound, path + " is in the way of a directory of the same name"};
      return false;
    }
    madeDirectories_.insert(path);
  }
  host = display = makeDirectory ? path : path + "/" + codepage::ToUtf8(components.back());
  return true;
}

}  // namespace pack
