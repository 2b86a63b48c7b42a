// The unpack command on host paths, for the standalone tool.
#pragma once

#include <string>
#include <unordered_set>

#include "pack/unpack.h"

namespace pack {

// Paths are host paths; a member's stored names (code-page text) become
// their UTF-8 forms. A bare drive ("C:") has no meaning on the host: it
// is refused, unless a root folder was given, which then stands for the
// drive (each member at its stored path under the root).
class HostPlace : public UnpackPlace {
 public:
  explicit HostPlace(std::string root = {}) : root_(std::move(root)) {}

  bool FindPack(const std::string& name, std::string& host, Failure& failure) override;
  bool OpenTarget(const std::string& target, bool& tree, Failure& failure) override;
  bool PlaceMember(const std::vector<std::string>& components, bool makeDirectory,
                   std::string& host, std::string& display, Failure& failure) override;

 private:
  std::string root_;
  std::string base_;  // the target directory, or the root of a tree
  bool tree_ = false;
  // The directories of a tree that this command made or found.
  std::unordered_set<std::string> madeDirectories_;
};

}  // namespace pack
