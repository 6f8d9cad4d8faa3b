// Files that cut sync runs leave beside the desktop's databases, and files of like names that are
// no sync run's (a person's, the desktop program's, a living process's), planted for a sync run to
// sweep.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tv::test {

// An id that no process has: a child's that has ended and been waited for.
inline std::string EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return std::to_string(child);
}

struct PlantedLeftovers {
  std::vector<std::string> left;  // what the sweep removes
  std::vector<std::string> kept;  // what it leaves
};

// Plants both kinds of file at the native paths `path` gives for a name in the desktop folder.
inline PlantedLeftovers PlantDesktopLeftovers(const std::function<std::string(const std::string&)>& path) {
  const std::string ended = EndedProcessId();
  PlantedLeftovers planted{
      {"FoodDB.wde.tmp", "ExerDB.wde.tmp." + ended + "-1.tmp", "DailyDB1.wde.merging.partial"},
      {"FoodDB.wde.tmp.bak", "ExerDB.wde." + ended + "-1.tmp",
       "UserDB.wde.tmp." + std::to_string(getpid()) + "-1.tmp"}};
  for (const std::string& name : planted.left) std::ofstream(path(name)) << "x";
  for (const std::string& name : planted.kept) std::ofstream(path(name)) << "x";
  return planted;
}

}  // namespace tv::test
