#include "platform/palm/host/DesktopSetup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/palm/ConduitApi.h"
#include "platform/palm/DesktopUsers.h"
#include "platform/palm/HandheldUser.h"
#include "platform/palm/PdbFile.h"
#include "platform/palm/SyncMgr.h"
#include "platform/palm/host/HostRegistry.h"
#include "platform/palm/Vfs.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "platform/win/WinProcess.h"
#include "platform/win/Windows1252.h"

namespace palm::host {
namespace {

namespace fs = std::filesystem;

constexpr char kCoreKey[] = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
constexpr char kFlagsKey[] = "Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager";
constexpr char kDataFolder[] = "C:\\Palm";
constexpr char kManagerProgram[] = "C:\\Palm\\hotsync-host";
constexpr char kCardSlot[] = "CardInst\\Slot1";
constexpr char kCardInstallFolder[] = "PALM/Launcher";
constexpr int kExitUsage = 2;

// A key of the HotSync installation under HKEY_CURRENT_USER, opened or made; null when it cannot be.
bool OpenDesktopKey(const char* path, bool create, win::OwnedKey* key) {
  const LONG result = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               key->out(), nullptr)
                             : RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, key->out());
  return result == ERROR_SUCCESS;
}

// A value naming a folder or a program: none when missing, of another type or empty.
std::optional<std::string> DesktopText(const win::OwnedKey& key, const char* name) {
  std::optional<std::string> text = key.get() ? ReadString(key.get(), name) : std::nullopt;
  if (text && text->empty()) return std::nullopt;
  return text;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Whether a users.dat entry (its name in the Windows code page) is the user the command line or
// the handheld names in UTF-8.
bool IsNamed(const DesktopUser& user, const std::string& utf8Name) { return win::Windows1252ToUtf8(user.name) == utf8Name; }

// The ASCII letter a code page letter is written as in a folder name, or 0 for a character no
// folder name keeps: the machine's folder names are ASCII.
char FolderLetter(unsigned char c) {
  // 0xC0 to 0xFF of the Windows code page; a blank for the signs without a letter.
  static constexpr char kLatin[] = "AAAAAAACEEEEIIIIDNOOOOO OUUUUY saaaaaaaceeeeiiiidnooooo ouuuuy y";
  if (c < 0x80) return std::isalnum(c) ? static_cast<char>(c) : 0;
  if (c < 0xC0 || kLatin[c - 0xC0] == ' ') return 0;
  return kLatin[c - 0xC0];
}

// The user's folder name: the letters and digits of the name, at most seven, made unique among
// the listed folders (compared without case, as the desktop's folders are) and the folders
// already in the data folder.
std::string NewFolderName(const std::string& name, const std::vector<DesktopUser>& users, const std::string& data) {
  std::string base;
  for (char c : name) {
    if (const char letter = FolderLetter(static_cast<unsigned char>(c))) base += letter;
  }
  if (base.empty()) base = "User";
  base.resize(std::min(base.size(), kDesktopFolderNameMax));
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  auto taken = [&](const std::string& folder) {
    for (const DesktopUser& user : users) {
      if (lower(user.folder) == lower(folder)) return true;
    }
    std::error_code ignored;
    return fs::exists(win::MapPath(Join(data, folder)), ignored);
  };
  std::string folder = base;
  for (unsigned n = 1; taken(folder); ++n) {
    const std::string number = std::to_string(n);
    folder = base.substr(0, std::min(base.size(), kDesktopFolderNameMax - number.size())) + number;
  }
  return folder;
}

// One more than the largest id; when that would pass the last id, the first free one from 1.
std::uint32_t NewUserId(const std::vector<DesktopUser>& users) {
  std::uint32_t id = 1;
  for (const DesktopUser& user : users) id = std::max(id, user.id + 1);
  auto used = [&](std::uint32_t candidate) {
    return std::any_of(users.begin(), users.end(), [&](const DesktopUser& user) { return user.id == candidate; });
  };
  while (id == 0 || used(id)) ++id;
  return id;
}

bool MakeFolder(const std::string& path, std::string* error) {
  std::error_code made;
  fs::create_directories(path, made);
  if (made) *error = "the folder " + path + " cannot be made: " + made.message();
  return !made;
}

// The Palm Desktop data folder, made with the rest of the installation when it is not named yet.
std::optional<std::string> EnsurePalmDesktop(std::string* error) {
  win::OwnedKey core;
  if (!OpenDesktopKey(kCoreKey, true, &core)) {
    *error = std::string("the registry key ") + kCoreKey + " cannot be written";
    return std::nullopt;
  }
  win::OwnedKey flags;
  if (!OpenDesktopKey(kFlagsKey, true, &flags)) {
    *error = std::string("the registry key ") + kFlagsKey + " cannot be written";
    return std::nullopt;
  }
  if (std::optional<std::string> data = DesktopText(core, "Path")) return data;

  if (!MakeFolder(win::MapPath(kDataFolder), error)) return std::nullopt;
  // This program serves as the HotSync Manager; the copy is the installation's own, so that the
  // installer may stop and start it without reaching into a build.
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  std::error_code copied;
  if (length == 0 || length >= sizeof self) {
    *error = "this program's own path is not known";
    return std::nullopt;
  }
  fs::copy_file(win::MapPath(self), win::MapPath(kManagerProgram), fs::copy_options::overwrite_existing, copied);
  if (copied) {
    *error = std::string("the HotSync Manager cannot be copied to ") + kManagerProgram + ": " + copied.message();
    return std::nullopt;
  }
  if (WriteString(core.get(), "HotSyncPath", kManagerProgram) != ERROR_SUCCESS ||
      WriteString(core.get(), "Path", kDataFolder) != ERROR_SUCCESS) {
    *error = std::string("the registry key ") + kCoreKey + " cannot be written";
    return std::nullopt;
  }
  std::printf("Made Palm Desktop in %s with the HotSync Manager %s\n", kDataFolder, kManagerProgram);
  return std::string(kDataFolder);
}

bool HasExtension(const fs::path& file, std::string_view extension) {
  std::string own = file.extension().string();
  for (char& c : own) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return own == extension;
}

// The database a queued file holds, or a sentence saying why it is none this handheld holds.
std::optional<PdbDatabase> QueuedDatabase(const fs::path& file, std::string* why) {
  if (!HasExtension(file, ".pdb") && !HasExtension(file, ".prc")) {
    *why = "it is not a handheld database (.pdb or .prc)";
    return std::nullopt;
  }
  PdbDatabase db;
  if (!LoadPdbFile(file.string(), &db, why)) return std::nullopt;
  return db;
}

// Copies `from` to `to` through a temporary file beside it, so a database already there stays
// whole until the new one is complete.
bool PlaceFile(const fs::path& from, const fs::path& to, std::string* why) {
  std::error_code failed;
  fs::create_directories(to.parent_path(), failed);
  const fs::path temporary = to.string() + ".tmp";
  if (!failed) fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, failed);
  if (!failed) fs::rename(temporary, to, failed);
  if (failed) {
    *why = failed.message();
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  return !failed;
}

// A reason why the queued database must not replace the handheld's database at `target` yet: the
// handheld's holds records changed or deleted since its last HotSync, which only a sync carries to
// the desktop; empty when nothing would be lost (no such database, or one that does not read).
std::string PendingChanges(const fs::path& target, const std::string& name) {
  std::error_code ignored;
  if (!fs::exists(target, ignored)) return {};
  PdbDatabase held;
  std::string why;
  if (!LoadPdbFile(target.string(), &held, &why)) return {};
  const bool pending = std::any_of(held.records.begin(), held.records.end(), [](const PdbRecord& record) {
    return (record.attributes & (kRecDirty | kRecDeleted)) != 0;
  });
  if (!pending) return {};
  return "the handheld's " + name + " holds changes not synced yet; it is installed at a later HotSync, once they are";
}

// Moves the files of one queue folder; false when any stayed.
bool MoveQueue(const fs::path& queue, const std::string& user, bool card) {
  std::error_code listed;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(queue, listed), end; !listed && it != end; it.increment(listed)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (listed) {
    std::fprintf(stderr, "hotsync-host: the queue folder %s cannot be read: %s\n", queue.c_str(),
                 listed.message().c_str());
    return false;
  }
  std::sort(files.begin(), files.end());
  bool all = true;
  for (const fs::path& file : files) {
    std::string why;
    const std::optional<PdbDatabase> db = QueuedDatabase(file, &why);
    const fs::path target = card ? fs::path(vfs::CardFolder(user)) / kCardInstallFolder / file.filename()
                                 : fs::path(sync::RamFolder(user)) / sync::DatabaseFileName(db ? db->name : "");
    if (db && !card) {
      if (const std::string pending = PendingChanges(target, db->name); !pending.empty()) {
        std::printf("%s waits: %s\n", file.filename().c_str(), pending.c_str());
        all = false;
        continue;
      }
    }
    std::error_code removed;
    if (db && PlaceFile(file, target, &why) && fs::remove(file, removed)) {
      std::printf("Installed %s on the %s\n", file.filename().c_str(), card ? "card" : "handheld");
      continue;
    }
    if (removed) why = "it is on the handheld but cannot be taken out of the queue: " + removed.message();
    std::fprintf(stderr, "hotsync-host: %s stays queued: %s\n", file.c_str(), why.c_str());
    all = false;
  }
  return all;
}

}  // namespace

int AddDesktopUser(const std::string& name, bool card) {
  // users.dat holds the Windows code page; the command line is UTF-8.
  std::string stored;
  std::string lacking;
  if (!ValidUserName(name) || !win::Utf8ToWindows1252Whole(name, &stored, &lacking) || !IsDesktopUserName(stored)) {
    std::fprintf(stderr,
                 "hotsync-host: \"%s\" cannot be a HotSync user name (1 to %zu characters of the Windows code page, "
                 "no \\, /, : or ..)%s%s\n",
                 name.c_str(), kDesktopUserNameMax, lacking.empty() ? "" : "; the code page lacks ", lacking.c_str());
    return kExitUsage;
  }
  std::string error;
  const std::optional<std::string> data = EnsurePalmDesktop(&error);
  if (!data) return Fail(error);
  const std::string usersDat = Join(*data, "users.dat");
  std::vector<DesktopUser> users;
  if (fs::exists(win::MapPath(usersDat)) && LoadDesktopUsers(usersDat, &users) != DesktopUsersRead::kOk)
    return Fail(usersDat + " cannot be read");
  for (const DesktopUser& user : users) {
    if (user.name == stored) {
      std::printf("%s is a HotSync user already (id %u, folder %s)\n", name.c_str(), user.id, user.folder.c_str());
      return 0;
    }
  }
  DesktopUser user{NewUserId(users), stored, NewFolderName(stored, users, *data)};
  const std::string folder = Join(*data, user.folder);
  if (!MakeFolder(win::MapPath(Join(folder, "Install")), &error) ||
      (card && !MakeFolder(win::MapPath(Join(folder, kCardSlot)), &error)) ||
      !MakeFolder(sync::RamFolder(name), &error) || (card && !MakeFolder(vfs::CardFolder(name), &error)))
    return Fail(error);
  users.push_back(user);
  if (!SaveDesktopUsers(usersDat, users, &error)) return Fail(error);
  std::printf("Added the HotSync user %s (id %u, folder %s%s)\n", name.c_str(), user.id, folder.c_str(),
              card ? ", with a card slot" : "");
  return 0;
}

std::string UserConduitFolder(const std::string& user) { return palm::UserConduitFolder(user); }

int RemoveDesktopUser(const std::string& name) {
  win::OwnedKey core;
  const std::optional<std::string> data =
      OpenDesktopKey(kCoreKey, false, &core) ? DesktopText(core, "Path") : std::nullopt;
  if (!data) return Fail(name + " is not a HotSync user: no Palm Desktop is installed");
  const std::string usersDat = Join(*data, "users.dat");
  std::vector<DesktopUser> users;
  if (LoadDesktopUsers(usersDat, &users) != DesktopUsersRead::kOk) return Fail(usersDat + " cannot be read");
  const auto found = std::find_if(users.begin(), users.end(), [&](const DesktopUser& u) { return IsNamed(u, name); });
  if (found == users.end()) return Fail(name + " is not a HotSync user of this installation");
  // The user's folder of the installation (its install queue) goes too: left behind, it would
  // keep its files queued for nobody and give a user added again under the name another folder.
  if (!IsDesktopFolderName(found->folder)) return Fail(usersDat + " names no folder of its own for " + name);
  const std::string desktopFolder = Join(*data, found->folder);
  for (const std::string& folder : {UserConduitFolder(name), win::MapPath(desktopFolder)}) {
    std::error_code removed;
    fs::remove_all(folder, removed);
    if (removed) return Fail("the folder " + folder + " cannot be removed: " + removed.message());
  }
  win::OwnedKey flags;
  const std::string flag = "Install" + std::to_string(static_cast<std::int32_t>(found->id));
  if (OpenDesktopKey(kFlagsKey, false, &flags) && win::ReadDword(flags.get(), flag.c_str()) &&
      RegDeleteValueA(flags.get(), flag.c_str()) != ERROR_SUCCESS) {
    return Fail("the flag " + flag + " cannot be cleared");
  }
  users.erase(found);
  std::string error;
  if (!SaveDesktopUsers(usersDat, users, &error)) return Fail(error);
  std::printf("Removed the HotSync user %s and the folders %s and %s\n", name.c_str(),
              UserConduitFolder(name).c_str(), desktopFolder.c_str());
  return 0;
}

bool MayHotSync(const std::string& name, std::string* error) {
  win::OwnedKey core;
  if (!OpenDesktopKey(kCoreKey, false, &core)) return true;
  const std::optional<std::string> data = DesktopText(core, "Path");
  if (!data) return true;
  std::vector<DesktopUser> users;
  const std::string usersDat = Join(*data, "users.dat");
  if (LoadDesktopUsers(usersDat, &users) != DesktopUsersRead::kOk) {
    *error = usersDat + " cannot be read: the HotSync users are not known";
    return false;
  }
  if (std::any_of(users.begin(), users.end(), [&](const DesktopUser& u) { return IsNamed(u, name); })) return true;
  *error = name + " is not a HotSync user of this installation (hotsync-host --add-user " + name + " adds one)";
  return false;
}

void InstallQueuedFiles(const std::string& user) {
  win::OwnedKey core;
  if (!OpenDesktopKey(kCoreKey, false, &core)) return;
  const std::optional<std::string> data = DesktopText(core, "Path");
  if (!data) return;
  std::vector<DesktopUser> users;
  if (LoadDesktopUsers(Join(*data, "users.dat"), &users) != DesktopUsersRead::kOk) return;
  const auto found = std::find_if(users.begin(), users.end(), [&](const DesktopUser& u) { return IsNamed(u, user); });
  if (found == users.end()) return;

  win::OwnedKey flags;
  const std::string flag = "Install" + std::to_string(static_cast<std::int32_t>(found->id));
  if (!OpenDesktopKey(kFlagsKey, false, &flags)) return;
  const std::optional<DWORD> waiting = win::ReadDword(flags.get(), flag.c_str());
  if (!waiting || *waiting == 0) return;

  const fs::path folder = win::MapPath(Join(*data, found->folder));
  bool all = true;
  std::error_code ignored;
  if (fs::is_directory(folder / "Install", ignored)) all = MoveQueue(folder / "Install", user, false);
  std::error_code listed;
  for (fs::directory_iterator it(folder / "CardInst", listed), end; !listed && it != end; it.increment(listed)) {
    if (it->is_directory() && it->path().filename().string().starts_with("Slot"))
      all = MoveQueue(it->path(), user, true) && all;
  }
  if (all && RegDeleteValueA(flags.get(), flag.c_str()) != ERROR_SUCCESS)
    std::fprintf(stderr, "hotsync-host: the flag %s cannot be cleared\n", flag.c_str());
}

}  // namespace palm::host
