/*
 * Sets up and tears down one test's emulated system by changing state that belongs to the whole
 * process: the environment, the working directory and the platform's caches. The constructor saves
 * the first two before it touches them, and the destructor puts them back before it deletes the
 * folder. In between, the file methods go through Host, which maps an OS/2 path to a host path
 * under the root, where drives are symbolic links named like "d:". Two live objects would
 * overwrite each other's settings.
 */
#include "tests/support/temp_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "common/host_path.h"
#include "common/unique_fd.h"
#include "platform/cp/system.h"
#include "platform/prf/profile_db.h"

extern char** environ;

namespace test_support {
namespace {

// Reads errno when called, so call it straight after the failing call, before a cleanup step can
// change the value.
void Fail(const std::string& what) {
  throw std::runtime_error("TempSystem: " + what + ": " + std::strerror(errno));
}

// Works from the leaf upwards: a missing "/t/root/drives" first recurses to make "/t/root". The
// check uses stat, so a symbolic link to a folder counts as one.
void MakeDirs(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  size_t slash = path.find_last_of('/');
  // A slash at position 0 ends the recursion, since the parent is then the host's root.
  if (slash != std::string::npos && slash > 0) MakeDirs(path.substr(0, slash));
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) Fail("mkdir " + path);
}

// Removes a folder tree without following symbolic links (drive links point
// at real folders, z: at the host's root).
void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    unlink(path.c_str());
    return;
  }
  chmod(path.c_str(), 0700);  // a test may have made it read-only
  if (UniqueDir dir(opendir(path.c_str())); dir) {
    while (dirent* e = readdir(dir.get())) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      RemoveTree(path + "/" + e->d_name);
    }
  }
  rmdir(path.c_str());
}

// Returns an empty string on failure, which the destructor takes as having no folder to go back
// to.
std::string CurrentDir() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return {};
  return buf;
}

}  // namespace

TempSystem::TempSystem() {
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) savedEnv_.emplace_back(*e);
  if (const char* r = getenv("OS2_ROOT")) {
    hadRoot_ = true;
    oldRoot_ = r;
  }
  const char* tmp = getenv("TMPDIR");
  // An empty TMPDIR counts as unset. The text must be a writable string because mkdtemp puts the
  // chosen name over the X's in place.
  std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/os2test-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) Fail("mkdtemp " + tmpl);
  // The canonical form, as the working directory will report it.
  std::unique_ptr<char, decltype(&free)> real(realpath(tmpl.c_str(), nullptr), &free);
  base_ = real ? real.get() : tmpl;
  root_ = base_ + "/root";
  oldCwd_ = CurrentDir();

  setenv("OS2_ROOT", root_.c_str(), 1);
  unsetenv("OS2_BOOT_DRIVE");
  setenv("OS2_SLEEP_SCALE", "0", 1);  // tests do not wait
  if (chdir(base_.c_str()) != 0) Fail("chdir " + base_);
  // Done after the variables and the working directory are set, so that nothing kept from an
  // earlier system outlives the switch to the new root.
  os2::ResetSystemForTesting();
  os2::prf::CloseKeptConnection();
}

TempSystem::~TempSystem() {
  if (!oldCwd_.empty()) (void)chdir(oldCwd_.c_str());
  // Clearing first also drops variables the test added; setting the saved ones again would only
  // restore changed or removed ones.
  clearenv();
  for (const std::string& entry : savedEnv_) {
    size_t eq = entry.find('=');
    // An entry without a name before "=" cannot be given to setenv, which refuses an empty name.
    if (eq == std::string::npos || eq == 0) continue;
    setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
  }
  os2::ResetSystemForTesting();
  os2::prf::CloseKeptConnection();
  RemoveTree(base_);
}

std::string TempSystem::DriveC() const { return root_ + "/drive_c"; }

void TempSystem::LinkDrive(char letter, const std::string& hostFolder) {
  // Setting bit 0x20 lowers an ASCII letter: 'D' (0x44) becomes 'd' (0x64). Other characters fall
  // to the range check.
  char l = static_cast<char>(letter | 0x20);
  if (l < 'a' || l > 'z') throw std::invalid_argument("TempSystem::LinkDrive: not a letter");
  MakeDirs(hostFolder);
  MakeDirs(root_ + "/drives");
  std::string link = root_ + "/drives/" + l + ":";
  // symlink fails when the name exists, so an earlier link for this drive goes first; a missing
  // one is no error here.
  unlink(link.c_str());
  if (symlink(hostFolder.c_str(), link.c_str()) != 0) Fail("symlink " + link);
}

std::string TempSystem::Host(const std::string& os2Path) const {
  if (os2Path.size() < 2 || os2Path[1] != ':') {
    throw std::invalid_argument("TempSystem::Host: needs a drive letter: " + os2Path);
  }
  char l = static_cast<char>(os2Path[0] | 0x20);
  if (l < 'a' || l > 'z') throw std::invalid_argument("TempSystem::Host: not a drive: " + os2Path);
  std::string link = root_ + "/drives/" + l + ":";
  struct stat st;
  // Until a link for c: exists, C: means the drive_c folder. Other letters give the link path
  // whether or not it exists.
  std::string host = (l == 'c' && lstat(link.c_str(), &st) != 0) ? DriveC() : link;
  // "D:\A\B\" gives rest "A/B" and so ROOT/drives/d:/A/B; "D:\" leaves rest empty and gives the
  // drive's link itself.
  std::string rest = os2Path.substr(2);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (!rest.empty()) host += "/" + rest;
  return host;
}

void TempSystem::WriteFile(const std::string& os2Path, const std::string& bytes) const {
  std::string host = Host(os2Path);
  MakeDirs(host_path::Parent(host));
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  if (!out) Fail("open " + host);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("write " + host);
}

std::string TempSystem::ReadFile(const std::string& os2Path) const {
  std::string host = Host(os2Path);
  std::ifstream in(host, std::ios::binary);
  if (!in) Fail("open " + host);
  std::ostringstream text;
  // An empty file sets the fail bit of text, but str() still returns the right empty string.
  text << in.rdbuf();
  return text.str();
}

bool TempSystem::Exists(const std::string& os2Path) const {
  struct stat st;
  // Because of lstat, a link whose target is gone still counts as existing.
  return lstat(Host(os2Path).c_str(), &st) == 0;
}

void TempSystem::ChangeDir(const std::string& os2Dir) const {
  std::string host = Host(os2Dir);
  if (chdir(host.c_str()) != 0) Fail("chdir " + host);
}

}  // namespace test_support
