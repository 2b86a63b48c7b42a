#include "tests/support/ordinary_user.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace test_support {
namespace {

constexpr uid_t kUser = 65534;  // nobody
constexpr gid_t kGroup = 65534;

int GiveToUser(const char* path, const struct stat*, int, struct FTW*) {
  return lchown(path, kUser, kGroup) == 0 ? 0 : errno;
}

std::string Failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

AsOrdinaryUser::AsOrdinaryUser(const std::string& tree) {
  if (geteuid() != 0) return;
  if (nftw(tree.c_str(), GiveToUser, 16, FTW_PHYS) != 0) {
    why_ = Failed("giving the test's tree to the unprivileged user");
    return;
  }
  // The group first: once the user is no longer root, it may not be changed.
  group_ = getegid();
  if (setegid(kGroup) != 0) {
    why_ = Failed("setegid");
    return;
  }
  if (seteuid(kUser) != 0) {
    why_ = Failed("seteuid");
    setegid(group_);
    return;
  }
  switched_ = true;
  // access() would check as the real user, root.
  if (faccessat(AT_FDCWD, tree.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
    why_ = Failed(("reaching " + tree).c_str());
}

AsOrdinaryUser::~AsOrdinaryUser() {
  if (!switched_) return;
  // The saved user is still root, so both come back as they were.
  if (seteuid(0) != 0 || setegid(group_) != 0) std::abort();
}

}  // namespace test_support
