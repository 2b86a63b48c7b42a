// Runs one of the tools as a build or a person runs it: its exit status and
// what it printed, caught in files of a folder of its own. A run that does
// not end within a generous while is killed and reported as hung, so that
// a tool waiting on its input fails the test instead of stopping it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

extern char** environ;

namespace tools_test {

struct Outcome {
  int code = -1;  // the exit status; -1 when it ended by a signal
  bool hung = false;
  std::string out, err;
};

// env: "NAME=value" entries put before the test's own environment, or
// "NAME" alone to leave NAME out of it. cwd: the folder it runs in (the
// test's own when empty).
inline Outcome RunTool(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}, const std::string& cwd = {}) {
  test_support::ScratchDir logs;
  const std::string out = logs / "out", err = logs / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env)
    if (e.find('=') != std::string::npos) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const std::string& mine : env) {
      const std::string name = mine.substr(0, mine.find('='));
      if (std::string(*e).rfind(name + "=", 0) == 0) replaced = true;
    }
    if (!replaced) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  pid_t pid;
  Outcome o;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    for (int waited = 0;; ++waited) {
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      if (waited == 2000) {  // 20 s
        o.hung = true;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      const timespec tick{0, 10'000'000};
      nanosleep(&tick, nullptr);
    }
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  o.out = test_support::ReadText(out);
  o.err = test_support::ReadText(err);
  return o;
}

}  // namespace tools_test
