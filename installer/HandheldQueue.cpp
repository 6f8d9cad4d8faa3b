/*
 * Queues handheld files for a HotSync user by copying them below Palm Desktop's data folder and
 * setting a value in the current user's registry. PalmInstallTest and PalmInstall walk the project
 * through one template and differ in the call made for each file, TestUserFolder or QueueFile.
 * Both calls start with UserFolder, which checks the registry again for each file, and let
 * Destination pick the folder by card type. The user index counts into the list that is passed
 * along with it, so the two belong together. What QueueFile adds goes into a QueuedRecord, which
 * TakeBackQueued works off if the installation does not go through.
 */
#include "installer/HandheldQueue.h"

#include <algorithm>
#include <optional>

#include "installer/FileOperations.h"
#include "installer/PalmDesktop.h"
#include "installer/Paths.h"
#include "installer/RegistryText.h"
#include "platform/palm/DesktopUsers.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"

namespace {

constexpr char kHotSyncManagerKey[] = "Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager";
constexpr DWORD kInstallFlag = 5;

// A file name that stays in the folder it is joined to.
bool IsPlainName(const std::string& name) {
  // A colon would allow a drive or stream name, so it is refused like the separators. Two dots are
  // refused anywhere, so "a..b.prc" does not pass either.
  return name.find_first_of("\\/:") == std::string::npos && name.find("..") == std::string::npos;
}

// The Palm Desktop checks every queueing call makes first, then the user's folder.
int UserFolder(const std::vector<HotSyncUser>& users, std::size_t userIndex, const std::string& source,
               std::string* folder) {
  // Comes first because users[userIndex] is read below, and again in QueueFile once this function
  // has answered kHandheldOk.
  if (users.empty() || userIndex >= users.size() || source.empty()) return kHandheldNoUser;
  HKEY palm = nullptr;
  // The key is opened only to learn whether it can be, with full access, and closed at once; the
  // path is read separately.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPalmDesktopKey, 0, KEY_ALL_ACCESS, &palm) != ERROR_SUCCESS) {
    return kHandheldNoPalmDesktop;
  }
  RegCloseKey(palm);
  const std::optional<std::string> data = ReadPalmDesktopPath();
  if (!data) return kHandheldNoDataFolder;
  HKEY flags = nullptr;
  // Tested before anything is copied, so that no file is put into a queue whose flag has no key to
  // go to.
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
  // The search ends after one match: the slot used is whichever the file system lists first, not
  // necessarily the lowest number.
  FindClose(find);
  return JoinPath(cardInst, found.cFileName);
}

// The folder a file of this card type goes to; none when it cannot be queued.
std::optional<std::string> Destination(const std::string& userFolder, int cardType) {
  // Type 1 needs a slot folder and type 2 merely prefers one, falling through to Install. Type 0
  // goes to Install without looking for a slot, and any other number, such as 3, has no
  // destination.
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

// Handles the project's own files first, then calls itself for each selected component that has a
// project, so nested components are reached too. Every level uses the same setup folder. The first
// status other than kHandheldOk ends the whole walk, and files handled before it are not undone
// here.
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

// Each failure returns before *users is touched, so the caller's list survives a failed read.
int ReadHotSyncUsers(std::vector<HotSyncUser>* users) {
  HKEY palm = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPalmDesktopKey, 0, KEY_ALL_ACCESS, &palm) != ERROR_SUCCESS) {
    return kHandheldNoPalmDesktop;
  }
  RegCloseKey(palm);
  const std::optional<std::string> data = ReadPalmDesktopPath();
  if (!data) return kHandheldNoDataFolder;
  std::vector<palm::DesktopUser> read;
  switch (palm::LoadDesktopUsers(JoinPath(*data, "users.dat"), &read)) {
    case palm::DesktopUsersRead::kOk: break;
    case palm::DesktopUsersRead::kUnopenable: return kHandheldUsersUnopenable;
    case palm::DesktopUsersRead::kUnreadable: return kHandheldUsersUnreadable;
  }
  users->clear();
  for (palm::DesktopUser& user : read) users->push_back({user.id, std::move(user.name), std::move(user.folder), true});
  return kHandheldOk;
}

// Searches by name in every user's queues, because after a run that was cut short there is no
// record telling which user or slot was being filled.
std::vector<std::string> UnfinishedQueuedCopies(const std::vector<std::string>& names) {
  std::vector<std::string> found;
  std::vector<HotSyncUser> users;
  const std::optional<std::string> data = ReadPalmDesktopPath();
  if (!data || ReadHotSyncUsers(&users) != kHandheldOk) return found;
  for (const HotSyncUser& user : users) {
    const std::string folder = JoinPath(*data, user.folder);
    // Listed without asking whether it exists, since the PathExists test below passes over a
    // missing folder.
    std::vector<std::string> queues{JoinPath(folder, "Install")};
    WIN32_FIND_DATAA slot{};
    HANDLE find = FindFirstFileA(JoinPath(folder, "CardInst\\Slot*").c_str(), &slot);
    // Takes every slot, unlike CardSlotFolder, so a leftover is found even if another slot is now
    // listed first.
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileA(find, &slot)) {
      queues.push_back(JoinPath(JoinPath(folder, "CardInst"), slot.cFileName));
    }
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    for (const std::string& queue : queues) {
      for (const std::string& name : names) {
        const std::string beside = win::BesidePath(JoinPath(queue, name));
        // A path that runs through a link is not reported, as the file there would lie outside the
        // user's folders.
        if (PathExists(beside) && !win::PassesThroughLink(beside, false)) found.push_back(beside);
      }
    }
  }
  return found;
}

// Works in a fixed order: checks, folder, copy, then flag. The flag comes last so that it is not
// set for a file that failed to arrive. When the flag fails, the copied file stays in the queue
// and in the record, and the caller has to take it back.
int QueueFile(const std::vector<HotSyncUser>& users, std::size_t userIndex, const std::string& source,
              const std::string& name, int cardType, QueuedRecord* record) {
  std::string userFolder;
  if (const int status = UserFolder(users, userIndex, source, &userFolder); status != kHandheldOk) return status;
  const std::string target = DestinationName(source, name);
  const std::optional<std::string> folder = Destination(userFolder, cardType);
  if (!folder || !IsPlainName(target)) {
    // No call of the system's failed: the reason is the name's or the card type's.
    SetLastError(ERROR_SUCCESS);
    return kHandheldCopyFailed;
  }
  if (!CreateFolderChain(*folder, false)) return kHandheldCopyFailed;
  const std::string queued = JoinPath(*folder, target);
  // Has to be asked before the copy, which would make the answer true every time. A file of that
  // name that was already queued is overwritten but not recorded, so TakeBackQueued will not
  // delete it.
  const bool wasQueued = PathExists(queued);
  if (!CopyFileByTime(source, queued, kCopyAlways, nullptr, false, false)) return kHandheldCopyFailed;
  if (record && !wasQueued) record->files.push_back(queued);
  HKEY flags = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kHotSyncManagerKey, 0, KEY_ALL_ACCESS, &flags) != ERROR_SUCCESS) {
    return kHandheldFlagFailed;
  }
  // The id is written as a signed number: 7 gives "Install7", and 4294967295 gives "Install-1".
  const std::string value = "Install" + std::to_string(static_cast<std::int32_t>(users[userIndex].id));
  // Asked before writing, so that a flag set earlier for other waiting files is not recorded and
  // later removed. With two files for one user, the first records the flag and the second finds it
  // set. The search of the record keeps the name single even if the value vanished in between.
  const bool wasSet = RegQueryValueExA(flags, value.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  const bool written = WriteRegistryDword(flags, value.c_str(), kInstallFlag);
  if (record && written && !wasSet &&
      std::find(record->flags.begin(), record->flags.end(), value) == record->flags.end()) {
    record->flags.push_back(value);
  }
  RegCloseKey(flags);
  return written ? kHandheldOk : kHandheldFlagFailed;
}

// Tests the folder only; the name plays no part.
int TestUserFolder(const std::vector<HotSyncUser>& users, std::size_t userIndex, const std::string& source,
                   const std::string& /*name*/, int cardType) {
  std::string userFolder;
  if (const int status = UserFolder(users, userIndex, source, &userFolder); status != kHandheldOk) return status;
  const std::optional<std::string> folder = Destination(userFolder, cardType);
  if (!folder) return kHandheldNoDestination;
  // The result of the creation is not looked at, because the IsFolder test after it decides. The
  // folder made here stays after the test. For type 2 falling back to Install nothing is created,
  // so the folder must already be there.
  if (cardType == 0 && !IsFolder(*folder)) CreateDirectoryA(folder->c_str(), nullptr);
  return IsFolder(*folder) ? kHandheldOk : kHandheldNoDestination;
}

bool PalmInstallTest(const InstallProject& project, const std::string& setupFolder,
                     const std::vector<HotSyncUser>& users, std::size_t userIndex) {
  return ForEachHandheldFile(project, setupFolder, [&](const std::string& source, const PalmFileEntry& file) {
    return TestUserFolder(users, userIndex, source, file.name, file.cardType);
  });
}

namespace {

// Why a copy into the user's queue was refused for a link on its way (the queued file's name, or
// its Install or card slot folder), naming the link; empty when there is none.
std::string QueuedLinkProblem(const std::vector<HotSyncUser>& users, std::size_t userIndex, const std::string& source,
                              const PalmFileEntry& file) {
  // Builds the path by the same steps as QueueFile, so the link that is named lies on the path the
  // copy was to take.
  std::string userFolder;
  if (UserFolder(users, userIndex, source, &userFolder) != kHandheldOk) return "";
  const std::optional<std::string> folder = Destination(userFolder, file.cardType);
  return folder ? LinkProblem(JoinPath(*folder, DestinationName(source, file.name))) : "";
}

}  // namespace

// Stops at the first file that fails and leaves the earlier ones queued; with `record` the caller
// can take them back. *why is written only on a failure.
bool PalmInstall(const InstallProject& project, const std::string& setupFolder, const std::vector<HotSyncUser>& users,
                 std::size_t userIndex, QueuedRecord* record, std::string* why) {
  return ForEachHandheldFile(project, setupFolder, [&](const std::string& source, const PalmFileEntry& file) {
    const int status = QueueFile(users, userIndex, source, file.name, file.cardType, record);
    if (status == kHandheldOk || !why) return status;
    // Said first: looking for a link sets the last error the failure is told by.
    const std::string name = DestinationName(source, file.name);
    *why = HandheldFailure(status, source, name);
    // Only a failed copy can be due to a link. When one is found, its sentence replaces the
    // system's reason, which would not name the link.
    const std::string link = status == kHandheldCopyFailed ? QueuedLinkProblem(users, userIndex, source, file) : "";
    if (!link.empty()) *why = "copying " + source + " as " + name + ": " + link;
    return status;
  });
}

std::string HandheldFailure(int status, const std::string& source, const std::string& name) {
  // Read before anything else here, since later calls could change it. The reason carries its own
  // leading blank, so it can follow a full stop or colon directly and vanish when there is no
  // error.
  const DWORD error = GetLastError();
  const std::string reason = error == ERROR_SUCCESS ? std::string() : " " + win::ErrorSentence(error);
  switch (status) {
    case kHandheldNoPalmDesktop: return "the Palm Desktop registry key cannot be opened." + reason;
    case kHandheldNoDataFolder: return "the Palm Desktop data folder is not in its registry key.";
    case kHandheldNoHotSyncKey: return "the HotSync Manager's registry key is missing." + reason;
    case kHandheldNoUser: return "the user is not in the HotSync user list.";
    case kHandheldFlagFailed: return "the user's install flag could not be written." + reason;
    case kHandheldCopyFailed:
      // QueueFile clears the last error when the name or card type is at fault, and that is how
      // the two sentences are told apart.
      if (error != ERROR_SUCCESS) return "copying " + source + " as " + name + ":" + reason;
      return "the file " + name + " has no folder of the user's to go to.";
    // Statuses without a sentence of their own, such as 5 or 12, are told by number.
    default: return "queueing " + name + " ended with status " + std::to_string(status) + "." + reason;
  }
}

// Rebuilds both lists from what could not be removed, so a second call tries just the remainder. A
// file that is already gone counts as taken back.
bool TakeBackQueued(QueuedRecord* record) {
  std::vector<std::string> files;
  for (const std::string& file : record->files) {
    if (PathExists(file) && !DeleteFileA(file.c_str())) files.push_back(file);
  }
  std::vector<std::string> flags;
  HKEY key = nullptr;
  const bool opened = !record->flags.empty() &&
                      RegOpenKeyExA(HKEY_CURRENT_USER, kHotSyncManagerKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS;
  for (const std::string& flag : record->flags) {
    const LONG deleted = opened ? RegDeleteValueA(key, flag.c_str()) : ERROR_FILE_NOT_FOUND;
    // A value that is no longer there needs no removal, so it does not keep the record from
    // emptying.
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) flags.push_back(flag);
  }
  if (opened) RegCloseKey(key);
  record->files = std::move(files);
  record->flags = std::move(flags);
  return record->files.empty() && record->flags.empty();
}
