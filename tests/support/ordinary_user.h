// Permission checks that bind a test run by the super-user. Root ignores a
// folder's or a file's mode, so a test of what happens when one may not be
// written would prove nothing under root (as in CI). While an AsOrdinaryUser
// lives, a root process checks permissions as an unprivileged user (uid and
// gid 65534) that owns the test's tree, as an ordinary user owns theirs;
// files made meanwhile belong to that user. Root comes back when it is
// destroyed. A process that is not root is left as it is.
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

class AsOrdinaryUser {
 public:
  explicit AsOrdinaryUser(const std::string& tree);
  ~AsOrdinaryUser();
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

  // False when root could not become that user with the tree in reach
  // (say, a TMPDIR only root may enter); why() says what failed.
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  bool switched_ = false;
  gid_t group_ = 0;  // the effective group before
  std::string why_;
};

}  // namespace test_support
