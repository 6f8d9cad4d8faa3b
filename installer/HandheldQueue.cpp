#include "installer/HandheldQueue.h"

#include <optional>

#include "base/Bytes.h"
#include "installer/FileOperations.h"
#include "installer/PalmDesktop.h"
#include "installer/Paths.h"
#include "installer/RegistryText.h"
#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"

namespace {

constexpr char kHotSyncManagerKey[] = "Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager";
constexpr std::size_t kFirstUserOffset = 13;
constexpr unsigned char kRecordSeparator[] = {0x00, 0x00, 0x01, 0x80};
constexpr DWORD kInstallFlag = 5;

// A name that stays one level below the folder it is joined to.
bool IsPlainName(const std::string& name) {
  return name.find_first_of("\\/:") == std::string::npos && name.find("..") == std::string::npos;
}

// The whole of users.dat, or the status that stops the reading.
int ReadWhole(const std::string& path, std::vector<unsigned char>* bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kHandheldUsersUnopenable;
  const DWORD size = GetFileSize(file, nullptr);
  int status = kHandheldOk;
  if (size == INVALID_FILE_SIZE) {
    status = kHandheldUsersUnreadable;
  } else {
    bytes->assign(size, 0);
    DWORD done = 0;
    if (size > 0 && (!ReadFile(file, bytes->data(), size, &done, nullptr) || done != size)) {
      status = kHandheldUsersUnreadable;
    }
  }
  CloseHandle(file);
  return status;
}

// The text of `length` bytes at `at`, when the file holds them.
std::optional<std::string> TextAt(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t length) {
  if (at > bytes.size() || length > bytes.size() - at) return std::nullopt;
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// Where the next record starts: just after the separator found at or after `from`.
std::optional<std::size_t> NextRecord(const std::vector<unsigned char>& bytes, std::size_t from) {
  for (std::size_t at = from; at + sizeof kRecordSeparator <= bytes.size(); ++at) {
    if (std::equal(std::begin(kRecordSeparator), std::end(kRecordSeparator), bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
      return at + sizeof kRecordSeparator;
    }
  }
  return std::nullopt;
}

std::vector<HotSyncUser> ParseUsers(const std::vector<unsigned char>& bytes) {
  std::vector<HotSyncUser> users;
  if (bytes.size() < 2) return users;
  const std::size_t count = base::bytes::GetU16LE(bytes.data());
  std::size_t at = kFirstUserOffset;
  for (std::size_t index = 0; index < count; ++index) {
    if (at > bytes.size() || bytes.size() - at < 5) break;
    HotSyncUser user;
    user.id = base::bytes::GetU32LE(bytes.data() + at);
    const std::size_t nameLength = bytes[at + 4];
    const std::optional<std::string> name = TextAt(bytes, at + 5, nameLength);
    if (!name || at + 5 + nameLength >= bytes.size()) break;
    const std::size_t folderAt = at + 5 + nameLength + 1;
    const std::optional<std::string> folder = TextAt(bytes, folderAt, bytes[folderAt - 1]);
    if (!folder) break;
    user.name = *name;
    user.folder = *folder;
    user.selected = true;
    const bool fits = user.name.size() < kHotSyncUserNameSize && IsPlainName(user.name) && !user.folder.empty() &&
                      user.folder.size() < kHotSyncFolderNameSize && IsPlainName(user.folder) && user.folder != ".";
    if (fits) users.push_back(std::move(user));
    if (index + 1 == count) break;
    const std::optional<std::size_t> next = NextRecord(bytes, folderAt + folder->size());
    if (!next) break;
    at = *next;
  }
  return users;
}

// The Palm Desktop checks every queueing call makes first, then the user's folder.
int UserFolder(const std::vector<HotSyncUser>& users, std::size_t userIndex, const std::string& source,
               std::string* folder) {
  if (users.empty() || userIndex >= users.size() || source.empty()) return kHandheldNoUser;
  HKEY palm = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPalmDesktopKey, 0, KEY_ALL_ACCESS, &palm) != ERROR_SUCCESS) {
    return kHandheldNoPalmDesktop;
  }
  RegCloseKey(palm);
  const std::optional<std::string> data = ReadPalmDesktopPath();
  if (!data) return kHandheldNoDataFolder;
  HKEY flags = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kHotSyncManagerKey, 0, KEY_ALL_ACCESS, &flags) != ERROR_SUCCESS) {
    return kHandheldNoHotSyncKey;
  }
  RegCloseKey(flags);
  *folder = JoinPath(*data, users[userIndex].folder);
  return kHandheldOk;
}

// The first card slot folder of the user, when there is one.
std::optional<std::string> CardSlotFolder(const std::string& userFolder) {
  const std::string cardInst = JoinPath(userFolder, "CardInst");
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(JoinPath(cardInst, "Slot*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(find);
  return JoinPath(cardInst, found.cFileName);
}

// The folder a file of this card type goes to; none when it cannot be queued.
std::optional<std::string> Destination(const std::string& userFolder, int cardType) {
  if (cardType == 1 || cardType == 2) {
    if (std::optional<std::string> slot = CardSlotFolder(userFolder)) return slot;
    if (cardType == 1) return std::nullopt;
  } else if (cardType != 0) {
    return std::nullopt;
  }
  return JoinPath(userFolder, "Install");
}

std::string DestinationName(const std::string& source, const std::string& name) {
  return name.empty() ? FileNameOf(source) : name;
}

template <typename Call>
bool ForEachHandheldFile(const InstallProject& project, const std::string& setupFolder, const Call& call) {
  for (const PalmFileEntry& file : project.palmFiles) {
    if (call(JoinPath(setupFolder, PackageFileName(file.package)), file) != kHandheldOk) return false;
  }
  if (!project.multiComponent) return true;
  for (const ComponentEntry& component : project.components) {
    if (!component.selected || !component.project) continue;
    if (!ForEachHandheldFile(*component.project, setupFolder, call)) return false;
  }
  return true;
}

}  // namespace

int ReadHotSyncUsers(std::vector<HotSyncUser>* users) {
  HKEY palm = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPalmDesktopKey, 0, KEY_ALL_ACCESS, &palm) != ERROR_SUCCESS) {
    return kHandheldNoPalmDesktop;
  }
  RegCloseKey(palm);
  const std::optional<std::string> data = ReadPalmDesktopPath();
  if (!data) return kHandheldNoDataFolder;
  std::vector<unsigned char> bytes;
  if (const int status = ReadWhole(JoinPath(*data, "users.dat"), &bytes); status != kHandheldOk) return status;
  *users = ParseUsers(bytes);
  return kHandheldOk;
}

int QueueFile(const std::vector<HotSyncUser>& users, std::size_t userIndex, const std::string& source,
              const std::string& name, int cardType) {
  std::string userFolder;
  if (const int status = UserFolder(users, userIndex, source, &userFolder); status != kHandheldOk) return status;
  const std::string target = DestinationName(source, name);
  const std::optional<std::string> folder = Destination(userFolder, cardType);
  if (!folder || !IsPlainName(target) || !CreateFolderChain(*folder, false) ||
      !CopyFileByTime(source, JoinPath(*folder, target), kCopyAlways, nullptr, false, false)) {
    return kHandheldCopyFailed;
  }
  HKEY flags = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kHotSyncManagerKey, 0, KEY_ALL_ACCESS, &flags) != ERROR_SUCCESS) {
    return kHandheldFlagFailed;
  }
  const std::string value = "Install" + std::to_string(static_cast<std::int32_t>(users[userIndex].id));
  const bool written = WriteRegistryDword(flags, value.c_str(), kInstallFlag);
  RegCloseKey(flags);
  return written ? kHandheldOk : kHandheldFlagFailed;
}

int TestUserFolder(const std::vector<HotSyncUser>& users, std::size_t userIndex, const std::string& source,
                   const std::string& /*name*/, int cardType) {
  std::string userFolder;
  if (const int status = UserFolder(users, userIndex, source, &userFolder); status != kHandheldOk) return status;
  const std::optional<std::string> folder = Destination(userFolder, cardType);
  if (!folder) return kHandheldNoDestination;
  if (cardType == 0 && !IsFolder(*folder)) CreateDirectoryA(folder->c_str(), nullptr);
  return IsFolder(*folder) ? kHandheldOk : kHandheldNoDestination;
}

bool PalmInstallTest(const InstallProject& project, const std::string& setupFolder,
                     const std::vector<HotSyncUser>& users, std::size_t userIndex) {
  return ForEachHandheldFile(project, setupFolder, [&](const std::string& source, const PalmFileEntry& file) {
    return TestUserFolder(users, userIndex, source, file.name, file.cardType);
  });
}

bool PalmInstall(const InstallProject& project, const std::string& setupFolder, const std::vector<HotSyncUser>& users,
                 std::size_t userIndex) {
  return ForEachHandheldFile(project, setupFolder, [&](const std::string& source, const PalmFileEntry& file) {
    return QueueFile(users, userIndex, source, file.name, file.cardType);
  });
}
