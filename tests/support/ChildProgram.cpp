/*
 * Starts a program with posix_spawn, its output redirected to two files, and later turns its end
 * into an exit code and the text of those files. The process id carries the state: positive while
 * there is a child to collect, -1 when none was started or Wait has reaped it. The output is read
 * back only after the child has ended, so each program running at the same time needs a folder of
 * its own.
 */
#include "tests/support/ChildProgram.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace tv::test {

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& set, const std::string& folder)
    : folder_(folder) {
  std::vector<std::string> env;
  for (char** var = environ; *var; ++var) {
    const std::string entry = *var;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An inherited variable that is also in the set is dropped here, so the child does not see two
    // entries of one name.
    for (const auto& [setName, value] : set) replaced = replaced || setName == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argvPointers, envPointers;
  // The pointers lead into the strings of argv and env, so neither vector may change from here
  // until the spawn.
  for (std::string& arg : argv) argvPointers.push_back(arg.data());
  argvPointers.push_back(nullptr);
  for (std::string& entry : env) envPointers.push_back(entry.data());
  envPointers.push_back(nullptr);

  const std::string outPath = folder + "/out.txt", errPath = folder + "/err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argvPointers[0], &actions, nullptr, argvPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself. On failure pid_ stays -1, and Wait then returns
  // at once with exit code -1.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return;
  }
  pid_ = child;
}

StartedProgram::~StartedProgram() {
  // The check matters beyond saving a call: kill with -1 would signal every process this user may
  // signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

ProgramRun StartedProgram::Wait(int seconds) {
  ProgramRun run;
  if (pid_ <= 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid_, &status, seconds < 0 ? 0 : WNOHANG);
    if (ended == pid_) break;
    if (ended < 0 && errno != EINTR) return run;
    // The deadline is tested after waitpid, so even 0 seconds collects a child that has already
    // ended. On a timeout pid_ is kept, and Wait can be called again.
    if (seconds >= 0 && std::chrono::steady_clock::now() >= deadline) return run;
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The id is free for reuse once reaped, so the destructor must not signal it.
  pid_ = -1;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadWhole(folder_ + "/out.txt");
  run.err = ReadWhole(folder_ + "/err.txt");
  return run;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& set, const std::string& folder) {
  return StartedProgram(program, args, set, folder).Wait();
}

}  // namespace tv::test
