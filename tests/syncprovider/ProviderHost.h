// The device sync host program run on a test's machine with the built provider library, each run
// a process of its own (a library once loaded stays for the process, and the host's whole run is
// what a user sees).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/ScopedPrefix.h"

namespace tv::test {

// The library installed as the installer leaves it, in the program folder beside the desktop
// program's databases, and its path in the Windows form the host is given.
inline constexpr char kProviderFolder[] = "drive_c/Program Files/Trimvantage";
inline constexpr char kProviderLibraryPath[] = "C:\\Program Files\\Trimvantage\\TrimvantageSync.so";

#if defined(TV_SYNCPROVIDER_LIBRARY) && defined(TV_ACTIVESYNC_HOST)
// Copies the built library to kProviderLibraryPath of the machine (replacing an earlier copy).
void InstallProviderLibrary(const ScopedPrefix& machine);

// Runs activesync-host with these arguments on the machine, offscreen.
// `more`: variables set for this run besides the prefix and the offscreen platform.
ProgramRun RunActiveSyncHost(const ScopedPrefix& machine, const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& more = {});
#endif

}  // namespace tv::test
