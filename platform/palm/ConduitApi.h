// What the HotSync host and a conduit library hand each other: the records of the six entry
// points the host resolves by name, and their signatures. The host fills the records; a conduit
// reads and answers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/Prefix.h"
#include "platform/win/WinTypes.h"

// The sync types a HotSync asks for.
inline constexpr DWORD kSyncFast = 0;
inline constexpr DWORD kSyncSlow = 1;
inline constexpr DWORD kSyncHandheldToDesktop = 2;
inline constexpr DWORD kSyncDesktopToHandheld = 3;
inline constexpr DWORD kSyncDoNothing = 6;

// The sync properties of one HotSync (read only for the conduit).
struct CSyncProperties {
  DWORD syncType = kSyncFast;
  DWORD creator = 0;
  WORD cardNo = 0;
  DWORD dbType = 0;
  char userName[64] = {};
  char localDirectory[256] = {};  // the user's folder of the desktop side (palm::UserConduitFolder)
};

namespace palm {

// The folder the HotSync Manager gives the conduits for the handheld of `user` (a native path,
// <prefix>/palm/<user>): what they keep of that handheld, such as its last-synced state.
inline std::string UserConduitFolder(const std::string& user) { return win::PrefixPath() + "/palm/" + user; }

// Whether `folder` (native or Windows form) is the folder UserConduitFolder gives some user.
inline bool IsUserConduitFolder(const std::string& folder) {
  const std::string native = win::MapPath(folder);
  const std::string user = native.substr(native.find_last_of('/') + 1);
  return !user.empty() && user != "." && user != ".." && UserConduitFolder(user) == native;
}

}  // namespace palm

// The configuration record of CfgConduit: 352 bytes, fields in this order.
struct CfgConduitInfo {
  DWORD version = 1;
  DWORD size = 352;
  DWORD creator = 0;
  DWORD userId = 0;
  char userName[64] = {};
  char path[256] = {};
  DWORD permanentSyncType = kSyncFast;
  DWORD temporarySyncType = kSyncFast;
  DWORD newSyncType = kSyncFast;
  DWORD preference = 0;  // set by the conduit: 1 permanent, 2 this HotSync only
};
static_assert(sizeof(CfgConduitInfo) == 352);

// The request record of GetConduitInfo's name query: 80 bytes.
struct ConduitRequestInfo {
  DWORD version = 1;
  DWORD size = 80;
  DWORD creator = 0;
  DWORD userId = 0;
  char userName[64] = {};
};
static_assert(sizeof(ConduitRequestInfo) == 80);

// The older preference record of ConfigureConduit: its sync type is the 32-bit value at byte 520.
inline constexpr std::size_t kOldPreferenceSyncTypeOffset = 520;

using ProgressFn = long (*)(const char* text);

// The entry points, by name.
using OpenConduitFn = long (*)(ProgressFn progress, CSyncProperties* properties);
using GetConduitNameFn = long (*)(char* buffer, WORD size);
using GetConduitVersionFn = DWORD (*)();
using GetConduitInfoFn = long (*)(int infoType, void* input, void* output, DWORD* outputSize);
using CfgConduitFn = long (*)(int configType, void* record, DWORD* size);
using ConfigureConduitFn = long (*)(void* oldPreferences);
