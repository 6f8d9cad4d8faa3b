// Handheld files are not sent to a handheld by the installer: they are put into the install folder
// of a HotSync user of Palm Desktop (or its card slot folder), and a registry flag tells the
// HotSync Manager that files wait for that user; the next HotSync moves them to the handheld.
//
// The users come from Palm Desktop's users.dat, read by its one reader (platform/palm/DesktopUsers.h):
// whole, every field checked against the file's length, a record whose name or folder does not
// fit, or whose folder name could lead out of the data folder, passed over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installer/InstallScript.h"
#include "platform/palm/DesktopUsers.h"

// Statuses of the handheld calls.
inline constexpr int kHandheldOk = 0;
inline constexpr int kHandheldNoPalmDesktop = 1;    // the Palm Desktop key cannot be opened
inline constexpr int kHandheldNoDataFolder = 2;     // "Core" or its Path missing
inline constexpr int kHandheldUsersUnopenable = 3;  // users.dat cannot be opened (it is read without sharing)
inline constexpr int kHandheldNoMemory = 4;
inline constexpr int kHandheldUsersUnreadable = 5;  // users.dat cannot be read whole
inline constexpr int kHandheldNoUser = 7;           // no user list, an index beyond it, or no source
inline constexpr int kHandheldNoHotSyncKey = 8;     // the "HotSync Manager" subkey is missing
inline constexpr int kHandheldCopyFailed = 9;       // the destination folder or the copy failed
inline constexpr int kHandheldFlagFailed = 10;      // the install flag could not be written
inline constexpr int kHandheldNoDestination = 12;   // the destination folder is not there

inline constexpr std::size_t kHotSyncUserNameSize = palm::kDesktopUserNameMax + 1;
inline constexpr std::size_t kHotSyncFolderNameSize = palm::kDesktopFolderNameMax + 1;

struct HotSyncUser {
  std::uint32_t id = 0;
  std::string name;
  std::string folder;  // below Palm Desktop's data folder
  bool selected = false;
};

// The HotSync users in file order, each selected. Only with kHandheldOk is *users replaced.
[[nodiscard]] int ReadHotSyncUsers(std::vector<HotSyncUser>* users);

// What queueing put in place that was not there before: a failed or cancelled installation takes
// it back, so no handheld receives files of an installation that did not happen.
struct QueuedRecord {
  std::vector<std::string> files;  // queued files, by path
  std::vector<std::string> flags;  // "Install<id>" values under the HotSync Manager's key
};
// Deletes the files and flag values of the record; false when one stays (it is then left in the
// record).
bool TakeBackQueued(QueuedRecord* record);

// What a queueing that was cut short left in the HotSync users' queue folders (each install folder
// and card slot folder): the copy beside a queued file of one of these names (win::BesidePath),
// which a HotSync would take for a file to install. By path; none when the users cannot be read.
std::vector<std::string> UnfinishedQueuedCopies(const std::vector<std::string>& names);

// Puts `source` into the user's install folder (card type 0), first card slot folder (1), or the
// slot folder when there is one and else the install folder (2), under `name` (empty: the
// source's own name), copied always, without logging, and sets the user's flag "Install<id>" to 5.
[[nodiscard]] int QueueFile(const std::vector<HotSyncUser>& users, std::size_t userIndex, const std::string& source,
                            const std::string& name, int cardType, QueuedRecord* record = nullptr);
// Whether the file could be queued: the destination folder must be there (the Install folder, for
// card type 0, is created when only its last level is missing).
[[nodiscard]] int TestUserFolder(const std::vector<HotSyncUser>& users, std::size_t userIndex,
                                 const std::string& source, const std::string& name, int cardType);

// Every handheld file of the project, then of each selected component's project, tested or queued
// for one user; sources are package files in `setupFolder`. False at the first status other than 0.
[[nodiscard]] bool PalmInstallTest(const InstallProject& project, const std::string& setupFolder,
                                   const std::vector<HotSyncUser>& users, std::size_t userIndex);
// With `why`, a failure of PalmInstall is told there as the end of a sentence.
[[nodiscard]] bool PalmInstall(const InstallProject& project, const std::string& setupFolder,
                               const std::vector<HotSyncUser>& users, std::size_t userIndex,
                               QueuedRecord* record = nullptr, std::string* why = nullptr);
// Why queueing `source` as `name` ended with `status`, with the system's reason when the last
// error is set.
std::string HandheldFailure(int status, const std::string& source, const std::string& name);
