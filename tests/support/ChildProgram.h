// Runs a program of the build as its own process and collects what it printed, for tests of
// host programs and of what a whole process does.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tv::test {

// The variable a test sets for the programs it starts so that they make no pause for a reader: a
// HotSync's conduit pauses 100 ms after each progress step, minutes of a sync under the sanitizers
// on a busy machine.
inline const std::pair<std::string, std::string> kNoReadingPauses{"TRIMVANTAGE_PAUSE_MS", "0"};

struct ProgramRun {
  int exitCode = -1;  // 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// `program` with `args` started in this process's environment, where `set` replaces (or adds) the
// variables it names, without waiting for it: for programs that run until asked to end. Standard
// output and error go to out.txt and err.txt in `folder`. A program that cannot be started is a
// test failure. Killed and reaped when the object goes, unless Wait collected it.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& set, const std::string& folder);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  int pid() const { return pid_; }
  // Waits for it to end, at most `seconds` (negative: no limit), and reads what it printed; an
  // exit code of -1 when it is still running then.
  ProgramRun Wait(int seconds = -1);

 private:
  int pid_ = -1;
  std::string folder_;
};

// Runs `program` as StartedProgram starts it and waits for it to end.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& set, const std::string& folder);

}  // namespace tv::test
