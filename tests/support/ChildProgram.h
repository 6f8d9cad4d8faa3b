// Runs a program of the build as its own process and collects what it printed, for tests of
// host programs and of what a whole process does.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tv::test {

struct ProgramRun {
  int exitCode = -1;  // 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// Runs `program` with `args` in this process's environment, where `set` replaces (or adds) the
// variables it names, and waits for it. Standard output and error go to out.txt and err.txt in
// `folder` and are read back whole. A program that cannot be started is a test failure.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& set, const std::string& folder);

}  // namespace tv::test
