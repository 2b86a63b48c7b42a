// del PATTERN...: deletes the files of one directory whose names match the
// pattern (OS/2 wildcards, ignoring case). Directories are never deleted and
// never entered; hidden files are not seen, except that the temporary files
// a killed install left in the directory are removed. A read-only file and
// an open one are kept, as OS/2's del keeps them. Nothing is ever asked:
// "del X:\DIR\*.*" runs unattended.
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/diagnostics.h"
#include "common/host_path.h"
#include "common/open_files.h"
#include "common/temp_files.h"
#include "common/unique_fd.h"
#include "platform/cmd/builtins.h"
#include "platform/cp/system.h"
#include "platform/os2.h"

namespace os2::cmd {
namespace {

void Complain(std::string_view subject, APIRET rc) {
  const char* text = MessageText(rc);
  if (text) {
    diag::Say("del: %s: %s", codepage::ToUtf8(subject).c_str(), text);
  } else {
    diag::Say("del: %s: failed with return code %u", codepage::ToUtf8(subject).c_str(),
              static_cast<unsigned>(rc));
  }
}

void Usage() {
  diag::Say(
      "del: no file named. Usage: del [drive:][path]name [...] [/N]\n"
      "     The name may hold the wildcards * and ?; only files are deleted.");
}

// A file to delete; one the owner may not write is read-only.
struct Candidate {
  std::string name;
  bool readOnly = false;
};

// What a pattern names in a directory: its regular files (a symbolic link
// counts as the file it leads to). Directories and other kinds are skipped.
APIRET ListMatches(const std::string& hostDir, const std::string& pattern,
                   std::vector<Candidate>& files, bool& namedDirectory) {
  namedDirectory = false;
  UniqueDir dir(opendir(hostDir.c_str()));
  if (!dir) return ApiretFromErrno(errno);
  std::string hostPath;
  for (;;) {
    errno = 0;
    dirent* entry = readdir(dir.get());
    if (!entry) {
      if (errno != 0) return ApiretFromErrno(errno);
      break;
    }
    // The name in the code page: a host name that has none is no OS/2 name.
    std::string name;
    if (!codepage::FromUtf8(entry->d_name, name)) continue;
    if (name == "." || name == "..") continue;
    if (!WildcardMatch(pattern, name)) continue;
    hostPath = host_path::Join(hostDir, entry->d_name);
    struct stat link, info;
    if (lstat(hostPath.c_str(), &link) != 0) continue;  // gone meanwhile
    if (stat(hostPath.c_str(), &info) != 0) continue;   // a link that leads nowhere
    if (S_ISDIR(info.st_mode)) {
      namedDirectory = true;
      continue;
    }
    if (!S_ISREG(info.st_mode)) continue;
    // The host's dot files are the system's hidden files, which del does
    // not see.
    if (name[0] == '.') continue;
    // A link is deleted itself (never what it leads to); the link has no
    // read-only attribute of its own.
    bool readOnly = !S_ISLNK(link.st_mode) && (link.st_mode & S_IWUSR) == 0;
    files.push_back({std::move(name), readOnly});
  }
  std::sort(files.begin(), files.end(),
            [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
  return NO_ERROR;
}

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

// Deletes what one pattern names; returns the first failure's code.
APIRET DeletePattern(const std::string& fileSpec) {
  ResolvedPath dir;
  std::string pattern;
  APIRET rc = ResolvePattern(fileSpec, dir, pattern);
  if (rc != NO_ERROR) {
    Complain(fileSpec, rc);
    return rc;
  }

  // What a killed install left in the folder goes with the files it wrote.
  temp_files::RemoveLeftovers(dir.host);

  std::vector<Candidate> files;
  bool namedDirectory = false;
  rc = ListMatches(dir.host, pattern, files, namedDirectory);
  if (rc != NO_ERROR) {
    Complain(fileSpec, rc);
    return rc;
  }
  if (files.empty()) {
    // A name (not a pattern) that is a directory: del removes files only,
    // and it does not empty the directory either.
    if (namedDirectory && !HasWildcard(pattern)) {
      diag::Say("del: %s is a directory; del deletes files only.",
                codepage::ToUtf8(fileSpec).c_str());
      return ERROR_ACCESS_DENIED;
    }
    Complain(fileSpec, ERROR_FILE_NOT_FOUND);
    return ERROR_FILE_NOT_FOUND;
  }

  APIRET first = NO_ERROR;
  std::string os2Path;
  std::string hostPath;
  for (const Candidate& file : files) {
    os2Path = dir.full;
    if (os2Path.empty() || os2Path.back() != '\\') os2Path += '\\';
    os2Path += file.name;
    APIRET fileRc = NO_ERROR;
    if (file.readOnly) {
      fileRc = ERROR_ACCESS_DENIED;
      diag::Say("del: %s is read-only and was not deleted.", codepage::ToUtf8(os2Path).c_str());
    } else {
      hostPath = host_path::Join(dir.host, codepage::ToUtf8(file.name));
      // An open file (the log of the run that deletes, a running program)
      // stays, and its code tells the caller.
      if (int e = open_files::Unlink(hostPath)) {
        fileRc = ApiretFromErrno(e);
        Complain(os2Path, fileRc);
      }
    }
    if (first == NO_ERROR) first = fileRc;
  }
  return first;
}

// Switches: /N (no prompt) is what we always do; /P would ask before each
// file, which an unattended run cannot.
bool IsSwitch(std::string_view word) { return word.size() == 2 && word[0] == '/'; }

}  // namespace

int BuiltinDel(const std::vector<std::string>& args) {
  std::vector<const std::string*> fileSpecs;
  for (const std::string& word : args) {
    if (IsSwitch(word)) {
      char letter = word[1];
      if (letter == 'n' || letter == 'N') continue;
      diag::Say("del: the switch %s is not supported here (only /N is).",
                codepage::ToUtf8(word).c_str());
      return ERROR_INVALID_PARAMETER;
    }
    fileSpecs.push_back(&word);
  }
  if (fileSpecs.empty()) {
    Usage();
    return ERROR_INVALID_PARAMETER;
  }
  APIRET first = NO_ERROR;
  for (const std::string* fileSpec : fileSpecs) {
    APIRET rc = DeletePattern(*fileSpec);
    if (first == NO_ERROR) first = rc;
  }
  return static_cast<int>(first);
}

}  // namespace os2::cmd
