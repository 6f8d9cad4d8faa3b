// The conduit library's exports, under the names the HotSync Manager resolves, and its load and
// unload. Everything here only passes the call on (ConduitInfo.h, HotSyncRun.h).
#include <type_traits>

#include "conduit/ConduitInfo.h"
#include "conduit/HotSyncRun.h"

#define CONDUIT_EXPORT extern "C" __attribute__((visibility("default")))

CONDUIT_EXPORT long OpenConduit(ProgressFn progress, CSyncProperties* properties) {
  if (!properties) return -1;
  return RunHotSync(progress, *properties);
}

CONDUIT_EXPORT long GetConduitName(char* buffer, WORD size) { return ConduitName(buffer, size); }

CONDUIT_EXPORT DWORD GetConduitVersion() { return kConduitVersion; }

CONDUIT_EXPORT long GetConduitInfo(int infoType, void* input, void* output, DWORD* outputSize) {
  return ConduitInfo(infoType, input, output, outputSize);
}

CONDUIT_EXPORT long CfgConduit(int configType, void* record, DWORD* size) {
  return ConduitConfigure(configType, record, size);
}

CONDUIT_EXPORT long ConfigureConduit(void* oldPreferences) { return ConduitConfigureOld(oldPreferences); }

static_assert(std::is_same_v<decltype(&OpenConduit), OpenConduitFn>);
static_assert(std::is_same_v<decltype(&GetConduitName), GetConduitNameFn>);
static_assert(std::is_same_v<decltype(&GetConduitVersion), GetConduitVersionFn>);
static_assert(std::is_same_v<decltype(&GetConduitInfo), GetConduitInfoFn>);
static_assert(std::is_same_v<decltype(&CfgConduit), CfgConduitFn>);
static_assert(std::is_same_v<decltype(&ConfigureConduit), ConfigureConduitFn>);

namespace {

// Loading the library reads its settings and opens its error log; unloading (or the end of the
// process) writes the settings back. The library knows itself only as part of the program that
// loaded it, so its module is the program's.
struct LibraryLifetime {
  LibraryLifetime() { ConduitLibraryAttach(nullptr); }
  ~LibraryLifetime() { ConduitLibraryDetach(); }
  LibraryLifetime(const LibraryLifetime&) = delete;
  LibraryLifetime& operator=(const LibraryLifetime&) = delete;
};

const LibraryLifetime theLibrary;

}  // namespace
