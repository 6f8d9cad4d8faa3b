/*
 * Copies the built provider library into a test's machine folder, then starts the sync host as a
 * child process against that same folder; compiled only when the build defines both paths.
 */
#include "tests/syncprovider/ProviderHost.h"

#if defined(TV_SYNCPROVIDER_LIBRARY) && defined(TV_ACTIVESYNC_HOST)

#include <filesystem>

namespace tv::test {

void InstallProviderLibrary(const ScopedPrefix& machine) {
  const std::filesystem::path folder = machine.file(kProviderFolder);
  // copy_file creates no missing parents; a folder already there is no error.
  std::filesystem::create_directories(folder);
  // Without overwrite_existing a second install on one machine would throw.
  std::filesystem::copy_file(TV_SYNCPROVIDER_LIBRARY, folder / "TrimvantageSync.so",
                             std::filesystem::copy_options::overwrite_existing);
}

ProgramRun RunActiveSyncHost(const ScopedPrefix& machine, const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& more) {
  std::vector<std::pair<std::string, std::string>> set = {{"TRIMVANTAGE_PREFIX", machine.path()},
                                                          {"QT_QPA_PLATFORM", "offscreen"}};
  // A name repeated in `more` reaches RunProgram twice, the caller's value last.
  set.insert(set.end(), more.begin(), more.end());
  return RunProgram(TV_ACTIVESYNC_HOST, args, set, machine.path());
}

}  // namespace tv::test

#endif
