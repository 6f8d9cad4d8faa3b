// Runs a piece of work in a child process that is killed (SIGKILL) as it makes its nth rename (or
// its nth removal of a file), before the call takes effect: what a process stopped between two
// steps leaves on the disk, for tests of work that moves several files into place. The kernel
// stops each such call of the child and this process lets it go on or kills the child there, so
// every call the work makes, whichever layer makes it, counts. It can also tell, in order, which
// files the child renamed, removed and flushed to the disk.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tv::test {

enum class Cut {
  kKilled,     // the child was killed at its nth rename
  kRanToEnd,    // the work ended with fewer renames
  kCrashed,     // the child ended otherwise (the status is printed)
  kNotPossible  // the system cannot stop renames (the reason is printed); the test should skip
};

enum class CutCall { kRename, kUnlink };

// Runs `work` in a forked child, killed at its nth call of `call` (never for 0). The work must not
// start threads; what it asserts is not seen. With `trace`, every rename, removal and flush of the
// child up to its end or its kill goes there in order, with the paths it named (a flush with the
// path of the file flushed): "rename FROM TO", "unlink PATH", "fsync PATH".
Cut RunCutAtCall(CutCall call, unsigned nth, const std::function<void()>& work,
                 std::vector<std::string>* trace = nullptr);
inline Cut RunCutAtRename(unsigned nth, const std::function<void()>& work) {
  return RunCutAtCall(CutCall::kRename, nth, work);
}

}  // namespace tv::test
