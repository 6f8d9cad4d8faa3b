// Runs a piece of work in a child process that is killed (SIGKILL) as it makes its nth rename,
// before the rename takes effect: what a process stopped between two renames leaves on the disk,
// for tests of work that moves several files into place. The kernel stops each rename of the
// child and this process lets it go on or kills the child there, so every rename the work makes,
// whichever layer makes it, counts.
#pragma once

#include <functional>

namespace tv::test {

enum class Cut {
  kKilled,     // the child was killed at its nth rename
  kRanToEnd,    // the work ended with fewer renames
  kCrashed,     // the child ended otherwise (the status is printed)
  kNotPossible  // the system cannot stop renames (the reason is printed); the test should skip
};

// Runs `work` in a forked child. The work must not start threads; what it asserts is not seen.
Cut RunCutAtRename(unsigned nth, const std::function<void()>& work);

}  // namespace tv::test
