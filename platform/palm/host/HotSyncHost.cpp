// hotsync-host: the HotSync Manager of this machine. It reads the conduit registrations from the
// registry, loads the registered conduit library, and runs one HotSync (or the conduit's
// configuration dialog) for one handheld user with the Sync Manager session of that user open.
// Without a command line, as the installer starts it again, it runs as the resident HotSync
// Manager of the prefix (Manager.h).
//
//   hotsync-host                                                          the resident manager
//   hotsync-host --user NAME [--sync TYPE] [--creator XXXX]               run a HotSync
//   hotsync-host --configure --user NAME [--sync TYPE] [--creator XXXX]   the conduit's dialog
//   hotsync-host --register LIBRARY --creator XXXX [--name NAME]          register a conduit
//   hotsync-host --unregister --creator XXXX                              remove its registration
//   hotsync-host --add-user NAME [--card]                                 a Palm Desktop user
//   hotsync-host --remove-user NAME                                       and one taken out
//
// Before the conduit of a HotSync runs, the files the installer queued for the user's handheld are
// moved onto it (DesktopSetup.h).
//
// TYPE: synchronize, handheld-overwrites-desktop, desktop-overwrites-handheld, nothing, or a number.
//
// The resident manager serves the window "KittyHawk" until the quit request (message 48837,
// wParam 1) is agreed to or the process is killed, and then ends with 0. It refuses to quit
// (answers 0) while a HotSync of the prefix runs. A second manager for the same prefix ends at
// once with 0, saying so on standard error. A HotSync run serves the busy probe "Bell XS-1"
// (message 48836, answered 48836) for as long as it runs, whether a manager runs or not; a second
// HotSync while one runs in the prefix is refused (exit 1).
//
// Registrations live under HKEY_CURRENT_USER "Software\U.S. Robotics\Pilot Desktop": one subkey
// per conduit with its library's file in "Conduit" and its creator code in "Creator". The library
// is found by one rule: a "Conduit" value that holds a folder ('\' or '/') is the library's path
// (a Windows path maps through the prefix, a native absolute path is taken as it is); a bare file
// name is looked for in the folder of the HotSync Manager's program, the "HotSyncPath" value of
// the "Core" subkey, where the installer puts conduit files.
//
// The program links the whole of the platform libraries and exports them, so the conduit it loads
// binds its Sync Manager and platform calls to this program's copies: the session the host opens
// is the one the conduit sees, and its windows belong to the host's QApplication.
//
// A message box the conduit shows under QT_QPA_PLATFORM=offscreen is written to standard error
// and answered with its default button, since no one could answer it. A HotSync and --configure
// need a display (or that platform); without one they say why and exit 1. The other commands show
// no window and need none.
//
// Exit code: 0 when the conduit answered 0, 1 for any other answer or when the conduit cannot be
// found, loaded or resolved, 2 for a command line that is not understood.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/Bytes.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WindowProc.h"
#include "platform/palm/ConduitApi.h"
#include "platform/palm/HandheldUser.h"
#include "platform/palm/PdbFile.h"
#include "platform/palm/SyncMgr.h"
#include "platform/palm/host/DesktopSetup.h"
#include "platform/palm/host/HostRegistry.h"
#include "platform/palm/host/Manager.h"
#include "platform/palm/Vfs.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"

// A conduit library carries its own copy of the platform layer, which this program's exported
// copy replaces when the library is loaded, so that both work on one session and one window
// layer. The address checker of a sanitizer build takes a global registered by both copies for
// two definitions; that one check is off for this program (other builds ignore the function).
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }
// Memory the system's display libraries keep until the process ends is not this program's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

using palm::host::Fail;
using palm::host::ReadString;
using palm::host::RegistryError;
using palm::host::WriteDword;
using palm::host::WriteString;

constexpr char kPalmDesktopKey[] = "Software\\U.S. Robotics\\Pilot Desktop";
constexpr char kCoreKey[] = "Core";
constexpr char kHotSyncPath[] = "HotSyncPath";
constexpr char kConduitPrefix[] = "Application";
// Values of a conduit registration, in the order they are written; COMClient only for COM
// conduits, which this host does not register but removes with the rest.
constexpr const char* kConduitValues[] = {"Conduit", "Creator", "Arguments", "Directory", "File0",     "Information",
                                          "Integrate", "Module", "Name",      "Priority",  "Remote0",   "COMClient"};
constexpr DWORD kDefaultPriority = 2;
constexpr int kExitUsage = 2;

enum class Mode { kSync, kConfigure, kRegister, kUnregister, kAddUser, kRemoveUser };

struct Options {
  Mode mode = Mode::kSync;
  std::string user;
  DWORD syncType = kSyncFast;
  std::optional<DWORD> creator;
  std::string library;
  std::string name;
  bool card = false;
};

const char kUsage[] =
    "usage: hotsync-host                    (the resident HotSync Manager, until asked to quit)\n"
    "       hotsync-host --user NAME [--sync TYPE] [--creator XXXX]\n"
    "       hotsync-host --configure --user NAME [--sync TYPE] [--creator XXXX]\n"
    "       hotsync-host --register LIBRARY --creator XXXX [--name NAME]\n"
    "       hotsync-host --unregister --creator XXXX\n"
    "       hotsync-host --add-user NAME [--card]\n"
    "       hotsync-host --remove-user NAME\n"
    "TYPE: synchronize, handheld-overwrites-desktop, desktop-overwrites-handheld, nothing, or a number\n";

std::string CreatorText(DWORD creator) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>(creator >> (24 - 8 * i));
  return text;
}

std::optional<DWORD> ParseSyncType(const std::string& text) {
  static const std::pair<const char*, DWORD> kNames[] = {{"synchronize", kSyncFast},
                                                         {"handheld-overwrites-desktop", kSyncHandheldToDesktop},
                                                         {"desktop-overwrites-handheld", kSyncDesktopToHandheld},
                                                         {"nothing", kSyncDoNothing}};
  for (const auto& [name, type] : kNames) {
    if (text == name) return type;
  }
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<DWORD>(value);
}

// The options, or a sentence saying what is wrong with the command line.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
  Options options;
  bool configure = false, reg = false, unreg = false, sawSync = false, addUser = false, removeUser = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--user") {
      if (!value(&options.user)) return std::nullopt;
    } else if (arg == "--sync") {
      if (!value(&text)) return std::nullopt;
      const std::optional<DWORD> type = ParseSyncType(text);
      if (!type) {
        *error = "unknown sync type \"" + text + "\"";
        return std::nullopt;
      }
      options.syncType = *type;
      sawSync = true;
    } else if (arg == "--creator") {
      if (!value(&text)) return std::nullopt;
      if (text.size() != 4) {
        *error = "a creator code is four characters, not \"" + text + "\"";
        return std::nullopt;
      }
      options.creator = base::bytes::GetU32BE(reinterpret_cast<const std::uint8_t*>(text.data()));
    } else if (arg == "--name") {
      if (!value(&options.name)) return std::nullopt;
    } else if (arg == "--register") {
      if (!value(&options.library)) return std::nullopt;
      reg = true;
    } else if (arg == "--unregister") {
      unreg = true;
    } else if (arg == "--configure") {
      configure = true;
    } else if (arg == "--add-user") {
      if (!value(&options.user)) return std::nullopt;
      addUser = true;
    } else if (arg == "--remove-user") {
      if (!value(&options.user)) return std::nullopt;
      removeUser = true;
    } else if (arg == "--card") {
      options.card = true;
    } else {
      *error = "unknown argument \"" + arg + "\"";
      return std::nullopt;
    }
  }
  if (configure + reg + unreg + addUser + removeUser > 1) {
    *error = "--configure, --register, --unregister, --add-user and --remove-user exclude each other";
    return std::nullopt;
  }
  if (options.card && !addUser) {
    *error = "--card goes with --add-user only";
    return std::nullopt;
  }
  if (addUser) {
    options.mode = Mode::kAddUser;
    if (sawSync || options.creator || !options.name.empty()) {
      *error = "--add-user takes nothing but --card";
      return std::nullopt;
    }
    return options;
  }
  if (removeUser) {
    options.mode = Mode::kRemoveUser;
    if (sawSync || options.creator || !options.name.empty() || !palm::ValidUserName(options.user)) {
      *error = palm::ValidUserName(options.user) ? "--remove-user takes nothing else"
                                                 : "\"" + options.user + "\" cannot be a HotSync user name";
      return std::nullopt;
    }
    return options;
  }
  if (reg || unreg) {
    options.mode = reg ? Mode::kRegister : Mode::kUnregister;
    if (!options.creator || (reg && options.library.empty())) {
      *error = reg ? "--register needs a library path and --creator" : "--unregister needs --creator";
      return std::nullopt;
    }
    if (!options.user.empty() || sawSync || (unreg && !options.name.empty())) {
      *error = "--user, --sync and --name do not go with this command";
      return std::nullopt;
    }
    if (options.name.find('\\') != std::string::npos) {
      *error = "a conduit name holds no backslash";
      return std::nullopt;
    }
    return options;
  }
  options.mode = configure ? Mode::kConfigure : Mode::kSync;
  if (!options.name.empty()) {
    *error = "--name goes with --register only";
    return std::nullopt;
  }
  if (!palm::ValidUserName(options.user) || options.user.size() >= sizeof CSyncProperties{}.userName) {
    *error = options.user.empty() ? "--user is needed" : "\"" + options.user + "\" cannot be a HotSync user name";
    return std::nullopt;
  }
  return options;
}

// ----- the registry -----


struct Registration {
  std::string keyName;
  std::string conduit;
  DWORD creator = 0;
};

// Every conduit registration, subkeys in index order. A subkey that cannot be opened ends the
// list, as it ends the installer's search. An error sentence when the key cannot be read.
std::vector<Registration> Registrations(std::string* error) {
  std::vector<Registration> found;
  win::OwnedKey desktop;
  const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, kPalmDesktopKey, 0, KEY_READ, desktop.out());
  if (opened == ERROR_FILE_NOT_FOUND) return found;
  if (opened != ERROR_SUCCESS) {
    *error = std::string("the registry key ") + kPalmDesktopKey + " cannot be read: " + RegistryError(opened);
    return found;
  }
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD size = sizeof name;
    const LONG listed = RegEnumKeyExA(desktop.get(), index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (listed == ERROR_NO_MORE_ITEMS) break;
    if (listed != ERROR_SUCCESS) {
      *error = std::string("the registry key ") + kPalmDesktopKey + " cannot be listed: " + RegistryError(listed);
      break;
    }
    win::OwnedKey sub;
    if (RegOpenKeyExA(desktop.get(), name, 0, KEY_READ, sub.out()) != ERROR_SUCCESS) break;
    const std::optional<std::string> conduit = ReadString(sub.get(), "Conduit");
    const std::optional<DWORD> creator = win::ReadDword(sub.get(), "Creator");
    if (conduit && creator) found.push_back({name, *conduit, *creator});
  }
  return found;
}

// Creates the Palm Desktop key and its Core subkey, and names this program as the HotSync
// Manager's when no program is named yet.
bool EnsureCore(std::string* error) {
  win::OwnedKey core;
  const std::string path = std::string(kPalmDesktopKey) + "\\" + kCoreKey;
  LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, core.out(), nullptr);
  if (result == ERROR_SUCCESS && !ReadString(core.get(), kHotSyncPath)) {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    if (length == 0 || length >= sizeof self) {
      *error = "this program's own path is not known";
      return false;
    }
    result = WriteString(core.get(), kHotSyncPath, self);
  }
  if (result != ERROR_SUCCESS) {
    *error = "the registry key " + path + " cannot be written: " + RegistryError(result);
    return false;
  }
  return true;
}

// Deletes the values of a registration, then its key.
LONG RemoveRegistration(const std::string& keyName) {
  win::OwnedKey desktop;
  LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, kPalmDesktopKey, 0, KEY_ALL_ACCESS, desktop.out());
  if (result != ERROR_SUCCESS) return result;
  {
    win::OwnedKey sub;
    result = RegOpenKeyExA(desktop.get(), keyName.c_str(), 0, KEY_ALL_ACCESS, sub.out());
    if (result != ERROR_SUCCESS) return result;
    for (const char* value : kConduitValues) {
      result = RegDeleteValueA(sub.get(), value);
      if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return result;
    }
  }
  return RegDeleteKeyA(desktop.get(), keyName.c_str());
}

// Removes the first registration of `creator`, as the installer does; *name is its key, empty
// when there was none. 0, or 1 once the failure is said.
int RemoveConduit(DWORD creator, std::string* name) {
  std::string error;
  const std::vector<Registration> existing = Registrations(&error);
  if (!error.empty()) return Fail(error);
  name->clear();
  for (const Registration& r : existing) {
    if (r.creator != creator) continue;
    if (LONG result = RemoveRegistration(r.keyName))
      return Fail("the registration " + r.keyName + " cannot be removed: " + RegistryError(result));
    *name = r.keyName;
    break;
  }
  return 0;
}

int Register(const Options& options) {
  std::string error;
  if (!EnsureCore(&error)) return Fail(error);
  // One registration per creator: the older one goes first.
  std::string older;
  if (int code = RemoveConduit(*options.creator, &older)) return code;

  win::OwnedKey desktop;
  LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, kPalmDesktopKey, 0, KEY_ALL_ACCESS, desktop.out());
  std::string keyName = kConduitPrefix + options.name;
  if (result == ERROR_SUCCESS && options.name.empty()) {
    // The first "Application<n>" that does not open.
    for (unsigned n = 0;; ++n) {
      keyName = kConduitPrefix + std::to_string(n);
      win::OwnedKey probe;
      if (RegOpenKeyExA(desktop.get(), keyName.c_str(), 0, KEY_READ, probe.out()) != ERROR_SUCCESS) break;
    }
  }
  win::OwnedKey sub;
  if (result == ERROR_SUCCESS)
    result = RegCreateKeyExA(desktop.get(), keyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, sub.out(), nullptr);
  // Written in the installer's order, each only when the one before was written.
  for (const char* value : kConduitValues) {
    if (result != ERROR_SUCCESS) break;
    const std::string name = value;
    if (name == "COMClient") continue;
    if (name == "Creator") {
      result = WriteDword(sub.get(), value, *options.creator);
    } else if (name == "Integrate") {
      result = WriteDword(sub.get(), value, 0);
    } else if (name == "Priority") {
      result = WriteDword(sub.get(), value, kDefaultPriority);
    } else if (name == "Conduit") {
      result = WriteString(sub.get(), value, options.library);
    } else if (name == "Name" || name == "Directory") {
      result = WriteString(sub.get(), value, options.name);
    } else {
      result = WriteString(sub.get(), value, "");
    }
  }
  if (result != ERROR_SUCCESS) return Fail("the conduit cannot be registered: " + RegistryError(result));
  std::printf("Registered %s for creator %s as %s\n", options.library.c_str(),
              CreatorText(*options.creator).c_str(), keyName.c_str());
  return 0;
}

int Unregister(const Options& options) {
  std::string removed;
  if (int code = RemoveConduit(*options.creator, &removed)) return code;
  if (removed.empty()) return Fail("no conduit is registered for creator " + CreatorText(*options.creator));
  std::printf("Removed the conduit %s of creator %s\n", removed.c_str(), CreatorText(*options.creator).c_str());
  return 0;
}

// ----- a HotSync -----

// The library path of a registration by the rule of the header comment, or none with a sentence.
std::optional<std::string> LibraryPath(const Registration& r, std::string* error) {
  if (r.conduit.find_first_of("\\/") != std::string::npos) return r.conduit;
  win::OwnedKey core;
  const std::string path = std::string(kPalmDesktopKey) + "\\" + kCoreKey;
  std::optional<std::string> program;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, core.out()) == ERROR_SUCCESS)
    program = ReadString(core.get(), kHotSyncPath);
  const std::size_t cut = program ? program->find_last_of("\\/") : std::string::npos;
  if (cut == std::string::npos) {
    *error = "the conduit library " + r.conduit + " has no folder, and " + path + " names no HotSync program (" +
             kHotSyncPath + ")";
    return std::nullopt;
  }
  return program->substr(0, cut + 1) + r.conduit;
}

struct EntryPoints {
  OpenConduitFn openConduit = nullptr;
  GetConduitNameFn getConduitName = nullptr;
  GetConduitVersionFn getConduitVersion = nullptr;
  GetConduitInfoFn getConduitInfo = nullptr;
  CfgConduitFn cfgConduit = nullptr;
  ConfigureConduitFn configureConduit = nullptr;
};

// A loaded conduit library, unloaded when it goes, so the conduit's unload work runs while the
// host and its session machinery are still alive.
class Library {
 public:
  explicit Library(HMODULE module) : module_(module) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  template <typename Fn>
  bool Resolve(const char* name, Fn* out, std::string* missing) {
    *out = reinterpret_cast<Fn>(GetProcAddress(module_, name));
    if (!*out && missing->empty()) *missing = name;
    return *out != nullptr;
  }

 private:
  HMODULE module_;
};

// The HotSync session of one user: the Sync Manager's and the card's, ended however the run ends.
class Session {
 public:
  ~Session() {
    palm::sync::EndSession();
    palm::vfs::UnmountAll();
  }
};

long Progress(const char* text) {
  std::printf("Progress: %s\n", text ? text : "");
  std::fflush(stdout);
  return 0;
}

void CopyText(const std::string& text, char* field, std::size_t size) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

int ResultCode(const char* call, long result) {
  std::printf("%s result: %ld\n", call, result);
  return result == 0 ? 0 : 1;
}

// Test switch: TRIMVANTAGE_END_AT="CALL N" ends the host at the Nth use of that Sync Manager
// call, as a host killed there, so that a test can cut a HotSync at a known step; "WriteFile N"
// ends it at its Nth write to a file of the desktop, in the middle of whatever it was writing, and
// "FileChange N" at its Nth write, rename or delete of a file, counted together. A run armed so
// that ends before its Nth change says how many it made up to the end of its sync ("File changes:
// K"; the end of the process may make one more), so that a test learns in one run where its cuts
// end. A call it does not count is said and ignored.
bool countsFileChanges = false;
void ArmProcessEndFromEnvironment() {
  std::string call;
  unsigned nth = 0;
  std::vector<std::string> calls = {"WriteFile", "FileChange"};
  for (const char* counted : palm::sync::kFaultCalls) calls.emplace_back(counted);
  if (!win::EndAtFromEnvironment(calls, &call, &nth)) return;
  static_assert(palm::sync::kEndedByFault == win::kEndedAtFault, "both switches end the host alike");
  if (call == "WriteFile") {
    win::ArmFileFault(true, nth, win::FileFault::kEnd);
  } else if (call == "FileChange") {
    win::ArmFileStepFault(win::kChangeSteps, nth, win::FileFault::kEnd);
    countsFileChanges = true;
  } else {
    palm::sync::ArmProcessEnd(call, nth);
  }
}

int RunConduit(const Options& options) {
  std::string error;
  if (!palm::host::MayHotSync(options.user, &error)) return Fail(error);
  std::unique_ptr<win::ServedWindow> busy;
  if (options.mode == Mode::kSync && !(busy = hotsync::AnnounceHotSync(&error))) return Fail(error);
  const std::vector<Registration> all = Registrations(&error);
  if (!error.empty()) return Fail(error);
  const Registration* chosen = nullptr;
  for (const Registration& r : all) {
    if (!options.creator || r.creator == *options.creator) {
      if (chosen && !options.creator) {
        std::fprintf(stderr, "hotsync-host: more than one conduit is registered; choose one with --creator\n");
        return kExitUsage;
      }
      if (!chosen) chosen = &r;
    }
  }
  if (!chosen)
    return Fail(options.creator ? "no conduit is registered for creator " + CreatorText(*options.creator)
                                : "no conduit is registered (hotsync-host --register)");

  const std::optional<std::string> path = LibraryPath(*chosen, &error);
  if (!path) return Fail(error);
  HMODULE module = LoadLibraryA(path->c_str());
  if (!module) return Fail("the conduit library " + *path + " does not load: " + win::LastLibraryError());
  Library library(module);
  EntryPoints entry;
  std::string missing;
  library.Resolve("OpenConduit", &entry.openConduit, &missing);
  library.Resolve("GetConduitName", &entry.getConduitName, &missing);
  library.Resolve("GetConduitVersion", &entry.getConduitVersion, &missing);
  library.Resolve("GetConduitInfo", &entry.getConduitInfo, &missing);
  library.Resolve("CfgConduit", &entry.cfgConduit, &missing);
  library.Resolve("ConfigureConduit", &entry.configureConduit, &missing);
  if (!missing.empty()) return Fail("the conduit library " + *path + " has no entry point " + missing);

  char name[256] = {};
  if (entry.getConduitName(name, sizeof name) == 0) {
    name[sizeof name - 1] = '\0';
    std::printf("Conduit: %s\n", name);
  }
  std::printf("Conduit version: 0x%08X\n", static_cast<unsigned>(entry.getConduitVersion()));
  std::fflush(stdout);

  const std::string localDirectory = palm::host::UserConduitFolder(options.user);
  if (localDirectory.size() >= sizeof CSyncProperties{}.localDirectory)
    return Fail("the user's folder " + localDirectory + " is too long for the conduit");
  std::error_code made;
  std::filesystem::create_directories(localDirectory, made);
  if (made) return Fail("the user's folder " + localDirectory + " cannot be made: " + made.message());

  if (options.mode == Mode::kConfigure) {
    CfgConduitInfo info;
    info.creator = chosen->creator;
    CopyText(options.user, info.userName, sizeof info.userName);
    CopyText(localDirectory, info.path, sizeof info.path);
    info.permanentSyncType = info.temporarySyncType = info.newSyncType = options.syncType;
    DWORD size = sizeof info;
    const long result = entry.cfgConduit(0, &info, &size);
    std::printf("New sync type: %u\nPreference: %u\n", static_cast<unsigned>(info.newSyncType),
                static_cast<unsigned>(info.preference));
    return ResultCode("CfgConduit", result);
  }

  CSyncProperties properties;
  properties.syncType = options.syncType;
  properties.creator = chosen->creator;
  properties.cardNo = 0;
  properties.dbType = palm::FourCc("DATA");
  CopyText(options.user, properties.userName, sizeof properties.userName);
  CopyText(localDirectory, properties.localDirectory, sizeof properties.localDirectory);
  long result = 0;
  palm::host::InstallQueuedFiles(options.user);
  {
    Session session;
    if (!palm::sync::BeginSession(options.user)) return Fail("the handheld of " + options.user + " cannot be reached");
    if (palm::vfs::MountCard(options.user) == 0) return Fail("the card of " + options.user + " cannot be mounted");
    ArmProcessEndFromEnvironment();
    result = entry.openConduit(&Progress, &properties);
  }
  return ResultCode("OpenConduit", result);
}

// The application object: the QApplication exists (RunWinApp made it) before the conduit is loaded.
class HotSyncApp : public CWinApp {
 public:
  void Set(const Options& options) { options_ = options; }
  BOOL InitInstance() override {
    // Under the offscreen platform nobody can see or answer a window: a message box of the
    // conduit goes to standard error and takes its default answer, so an unattended run ends.
    if (mfc::DrawsForNobody()) win::SetMessageBoxHook(nullptr);
    code_ = RunConduit(options_);
    return FALSE;
  }
  int ExitInstance() override { return code_; }

 private:
  Options options_;
  int code_ = 1;
};

HotSyncApp theApp;

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return hotsync::RunManager();
  std::string error;
  const std::optional<Options> options = ParseOptions(argc, argv, &error);
  if (!options) {
    std::fprintf(stderr, "hotsync-host: %s\n%s", error.c_str(), kUsage);
    return kExitUsage;
  }
  if (options->mode == Mode::kRegister) return Register(*options);
  if (options->mode == Mode::kUnregister) return Unregister(*options);
  if (options->mode == Mode::kAddUser) return palm::host::AddDesktopUser(options->user, options->card);
  if (options->mode == Mode::kRemoveUser) {
    // The user's folder goes while no HotSync can be using it.
    const std::unique_ptr<win::ServedWindow> busy = hotsync::AnnounceHotSync(&error);
    if (!busy) return Fail(error);
    return palm::host::RemoveDesktopUser(options->user);
  }
  // A HotSync shows the conduit's progress window, --configure its dialog; the commands above
  // show none and need no display.
  std::string why;
  if (!mfc::CanMakeWindows(&why)) {
    std::fprintf(stderr, "hotsync-host: %s %s shows the conduit's windows on a display.\n", why.c_str(),
                 options->mode == Mode::kConfigure ? "--configure" : "A HotSync");
    return 1;
  }
  theApp.Set(*options);
  // Qt reads the program name only; our options are already taken.
  int qtArgc = 1;
  const int code = RunWinApp(qtArgc, argv);
  if (countsFileChanges) std::printf("File changes: %u\n", win::FileFaultCount());
  return code;
}
