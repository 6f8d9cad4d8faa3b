// The device sync run. Its order matters: nothing is touched until every file on both sides was
// found free; every device file is fetched before any pair is merged, so that the plans the
// merged user database names are known before a daily database goes; the device is written
// last, and the file times are recorded after that, from the device's own listing.
//
// A device copy is taken for the device's file only while the device file's recorded time says
// so: before a pair's merge may write either file, that time goes, and only the end of the run
// records it again. A run cut anywhere after that leaves no time, and the next run fetches the
// device file again rather than take a copy it half merged, replaced or stamped for the device's
// state; it also pairs that database by key (see DatabasePair.h), since the device may hold the
// stamp the cut run gave it while the desktop does not. A copy whose device file is not there is
// what a run left before its upload, and goes.
//
// A pair's new stamp goes first into the device copy, which then goes to the device, and only
// once the device holds it into the desktop database, whose change flags go with it. The device's
// rows come into the desktop unmarked (see TableMerge.h), so a run cut before the device holds
// the copy leaves the desktop's flags naming only the desktop's own changes: the next run sends
// those again, and takes the device's edits since for the device's alone. An upload that fails
// puts the device's own file back into the copy, so that the next run merges a device file
// changed since with the desktop's flags, and a row both changed goes by the conflict rule.
#include "syncprovider/DeviceSync.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "base/Bytes.h"
#include "desktop/data/DataManager.h"
#include "desktop/data/DatabasePlacement.h"
#include "desktop/data/DiagnosticLog.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/UserDB.h"
#include "desktop/sync/DatabasePair.h"
#include "desktop/sync/SyncFailure.h"
#include "desktop/sync/SyncStamp.h"
#include "desktop/sync/TableMerge.h"
#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxJournal.h"
#include "engine/NoxTypes.h"
#include "platform/ce/Rapi.h"
#include "platform/win/SyncRunLock.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinShell.h"
#include "syncprovider/ProviderModule.h"
#include "syncprovider/SettingsStore.h"

namespace {

// A device copy's companions, which the pair step keeps; this run only has them dropped.
PeerCompanions Companions(const std::string& copyPath) {
  return PeerCompanions(copyPath, PeerByteOrder(MergePeer::kDevice), nullptr);
}

constexpr char kCaption[] = "Trimvantage";
constexpr char kLockText[] = "Error: Please close Trimvantage on both desktop and device before synchronization.";
constexpr char kListText[] = "Error: Can't load files from the device.";
constexpr char kNoFolderText[] = "Error: Can't find the folder of the Trimvantage databases.";
constexpr char kBusyText[] =
    "Error: A HotSync or an import of Trimvantage is running. Please synchronize again when it has ended.";
constexpr char kFailuresText[] =
    "Error: Some databases could not be synchronized. They were left as they were and the next synchronization "
    "tries them again.";
constexpr char kUnrecordedText[] =
    "Error: The databases were synchronized, but the times of the device's files could not be recorded. "
    "Please synchronize again: the next synchronization fetches the device's databases again.";
constexpr char kStoppedChangeText[] =
    " on the device was left in the middle of a change. Start Trimvantage on the device once, close it and "
    "synchronize again.";
constexpr char kDatabaseType[] = "DATA";
constexpr char kTemporaryExtension[] = ".tmp";
constexpr DWORD kChunk = 4096;
constexpr std::uint32_t kEnvironmentCreator = NoxFourCC("V347");

// The device's name of a listed file, when it is one of the product's databases; the listing
// comes from outside, and only such names go into desktop paths and registry value names.
bool ProductFileName(const CE_FIND_DATA& entry, std::string* name) {
  name->clear();
  for (const WCHAR* c = entry.cFileName; *c; ++c) {
    if (*c <= 0 || *c >= 0x80) return false;
    *name += static_cast<char>(*c);
  }
  const std::string extension = kDatabaseExtension;
  return name->size() > extension.size() &&
         name->compare(name->size() - extension.size(), extension.size(), extension) == 0 &&
         IsProductDatabaseName(*name);
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
// A device name for a message: what is not ASCII shows as '?'.
std::string Narrow(std::wstring_view wide) {
  std::string text;
  for (const wchar_t c : wide) text += c > 0 && c < 0x80 ? static_cast<char>(c) : '?';
  return text;
}

bool DeviceFileExists(const std::wstring& path) {
  CE_FIND_DATA found{};
  HANDLE search = CeFindFirstFile(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  CeFindClose(search);
  return true;
}

// Whether the device database beside the journal at `journalPath` is half of a change: its
// journal holds a statement that did not end, or is there and cannot be read.
bool StoppedInAChange(const std::wstring& journalPath) {
  if (!DeviceFileExists(journalPath)) return false;
  HANDLE file = CeCreateFile(journalPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[kChunk];
  bool read = true;
  for (DWORD got = 0; (read = CeReadFile(file, chunk, kChunk, &got, nullptr)) && got > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  CeCloseHandle(file);
  return !read || NoxJournalHoldsStatement(bytes);
}

// The listing of the device folder's database files, freed when it goes.
class DeviceListing {
 public:
  DeviceListing(const std::wstring& pattern, DWORD flags)
      : listed_(CeFindAllFiles(pattern.c_str(), flags, &count_, &found_)) {}
  ~DeviceListing() { CeRapiFreeBuffer(found_); }
  DeviceListing(const DeviceListing&) = delete;
  DeviceListing& operator=(const DeviceListing&) = delete;

  bool Listed() const { return listed_; }
  std::span<const CE_FIND_DATA> Entries() const { return {found_, found_ ? count_ : 0}; }

 private:
  DWORD count_ = 0;
  CE_FIND_DATA* found_ = nullptr;
  bool listed_;
};

// The file time as the settings keep it: the low and the high half, little-endian.
std::vector<std::uint8_t> TimeBytes(const FILETIME& time) {
  std::vector<std::uint8_t> bytes(8);
  base::bytes::PutU32LE(bytes.data(), time.dwLowDateTime);
  base::bytes::PutU32LE(bytes.data() + 4, time.dwHighDateTime);
  return bytes;
}

// One direction of a file transfer: the calls of the side read and of the side written, their
// names for the log ("remote", "local"), and where each keeps its last error.
struct TransferSides {
  BOOL (*read)(HANDLE, void*, DWORD, DWORD*, void*);
  BOOL (*write)(HANDLE, const void*, DWORD, DWORD*, void*);
  const char* readSide;
  const char* writeSide;
  SyncSide readFrom;
  SyncSide writeTo;
};
constexpr TransferSides kDownload{CeReadFile, WriteFile, "remote", "local", SyncSide::kDevice, SyncSide::kDesktop};
constexpr TransferSides kUpload{ReadFile, CeWriteFile, "local", "remote", SyncSide::kDesktop, SyncSide::kDevice};

// The last error of a file call on `side`.
DWORD LastError(SyncSide side) { return side == SyncSide::kDevice ? CeGetLastError() : GetLastError(); }

// What the system said of a failed file call on `side` over the file `name`, after a space; the
// device's database `database` the call was for when it said nothing.
std::string SystemWords(const std::string& name, SyncSide side, const std::string& database) {
  const std::string words =
      SystemFailureWords(name, side, side == SyncSide::kDevice ? SyncSide::kDesktop : SyncSide::kDevice,
                         LastError(side));
  return " " + (words.empty() ? database : words);
}

// Copies `from` into `to` chunk by chunk until a read gives nothing; the log text of the step
// that failed, or nothing. An engine file is never empty: a file that reads as nothing did not
// come over.
std::string CopyChunks(HANDLE from, HANDLE to, const TransferSides& sides, BYTE* buffer, const std::string& fromName,
                       const std::string& toName) {
  const std::string& database = sides.readFrom == SyncSide::kDevice ? fromName : toName;
  for (bool first = true;; first = false) {
    DWORD read = 0;
    if (!sides.read(from, buffer, kChunk, &read, nullptr))
      return std::string("ERROR: read ") + sides.readSide + " file failed." +
             SystemWords(fromName, sides.readFrom, database);
    if (read == 0)
      return first ? std::string("ERROR: read ") + sides.readSide + " file failed. 0 bytes " + database : std::string();
    DWORD written = 0;
    if (!sides.write(to, buffer, read, &written, nullptr) || written != read) {
      return std::string("ERROR: write ") + sides.writeSide + " file failed." +
             SystemWords(toName, sides.writeTo, database);
    }
  }
}

// One product database: its device name ("FoodDB.wde"), its two files on the desktop and the
// tables a merge visits.
struct DatabasePair {
  std::string name;
  PairFile desktop;
  PairFile copy;
  std::span<const char* const> tables;
};

class SyncRun {
 public:
  SyncRun(IReplNotify* notify, const std::string& folder) : notify_(notify), folder_(folder) {}

  // False when the run was refused or met a failure.
  bool Run();

 private:
  std::string DesktopPath(const std::string& name) const { return folder_ + "\\" + name; }
  std::string CopyPath(const std::string& name) const { return DesktopPath(name) + kDeviceCopyExtension; }
  static std::wstring DevicePath(const std::string& name) {
    return std::wstring(kDeviceDataFolder) + L"\\" + Wide(name);
  }
  DatabasePair Pair(const std::string& name, std::span<const char* const> tables) const {
    return {name, {DesktopPath(name)}, {CopyPath(name)}, tables};
  }

  void Status(const char* text) const {
    if (notify_) notify_->SetStatusText(text);
  }
  void Show(const std::string& text) const;
  // Logs a failure and keeps it for the box at the end; `file` (a device name) then gets no
  // recorded time.
  void Failure(const std::string& text, const std::string& file = std::string());

  bool DesktopFilesFree(const std::string& pattern) const;
  // Why the device's databases cannot be synchronized now, as the box says it; empty when the
  // folder lists and every database in it opens.
  std::string DeviceFilesRefusal() const;
  bool DownloadChangedFiles();
  void DeleteCopiesWithoutDeviceFile(const std::set<std::string>& listed);
  bool DownloadFile(const std::string& name);
  bool UploadFile(const std::string& name);
  void Merge(DatabasePair& pair, CNoxEnvironment* environment, int conflictRule);
  void DeleteStaleDailies(const std::vector<WORD>& plans);
  void UploadChangedFiles(std::vector<DatabasePair>& pairs, CNoxEnvironment* environment);
  void SaveDeviceFileTimes();

  IReplNotify* notify_;
  std::string folder_;
  BYTE buffer_[kChunk] = {};
  std::vector<std::string> failures_;
  // Device names whose transfer or merge failed: left out of the merge and the upload, and their
  // recorded times go.
  std::set<std::string> failedFiles_;
  // Device names whose time an ended run recorded: their copies, fetched again or not, are what
  // that run left, changed since only by the device's program.
  std::set<std::string> endedFiles_;
  // Device names whose copy this run fetched from the device.
  std::set<std::string> fetched_;
  // What of the device files' times this run could not record or forget: the run did not end.
  std::vector<std::string> unrecorded_;
};

void SyncRun::Show(const std::string& text) const {
  if (!notify_) return;
  HWND owner = nullptr;
  if (notify_->GetWindow(0, &owner) != S_OK) owner = nullptr;
  MessageBoxA(owner, text.c_str(), kCaption, MB_OK);
}

void SyncRun::Failure(const std::string& text, const std::string& file) {
  CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", text.c_str());
  failures_.push_back(text);
  if (!file.empty()) failedFiles_.insert(file);
}

// Every file the pattern finds opens for reading and writing without sharing: no other program
// holds it.
bool SyncRun::DesktopFilesFree(const std::string& pattern) const {
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(DesktopPath(pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool free = true;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    HANDLE file = CreateFileA(DesktopPath(found.cFileName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      free = false;
    } else {
      CloseHandle(file);
    }
  } while (free && FindNextFileA(find, &found));
  FindClose(find);
  return free;
}

// Only a database another program holds open asks for Trimvantage to be closed: a folder that
// is not there, or a name that is no database file, would send the reader the wrong way with it.
std::string SyncRun::DeviceFilesRefusal() const {
  const std::string folder = Narrow(kDeviceDataFolder);
  const DeviceListing listing(std::wstring(kDeviceDataFolder) + L"\\*" + Wide(kDatabaseExtension),
                              FAF_NAME | FAF_ATTRIBUTES);
  if (!listing.Listed()) {
    const DWORD code = CeGetLastError();
    if (code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND) {
      return std::string(kListText) + " The device has no folder " + folder +
             ". Install Trimvantage on the device and synchronize again.";
    }
    return std::string(kListText) + " " + win::ErrorSentence(code) +
           " Check the connection to the device and synchronize again.";
  }
  for (const CE_FIND_DATA& entry : listing.Entries()) {
    const std::string name = Narrow(entry.cFileName);
    const std::string moveAway = " Move it out of " + folder + " on the device and synchronize again.";
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      return "Error: " + name + " on the device is a folder, not a Trimvantage database." + moveAway;
    }
    const std::wstring path = std::wstring(kDeviceDataFolder) + L"\\" + entry.cFileName;
    HANDLE file = CeCreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD code = CeGetLastError();
      if (code == ERROR_SHARING_VIOLATION) return kLockText;
      return "Error: " + name + " on the device cannot be opened: " + win::ErrorSentence(code) + moveAway;
    }
    CeCloseHandle(file);
  }
  return {};
}

bool SyncRun::DownloadFile(const std::string& name) {
  const std::string copy = CopyPath(name);
  const std::string partial = copy + kTemporaryExtension;
  HANDLE device =
      CeCreateFile(DevicePath(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device == INVALID_HANDLE_VALUE) {
    Failure("ERROR: Open remote file failed. " + name, name);
    return false;
  }
  // A partial file a cut run left (a download's, or a whole copy built under the same name) goes
  // with its journal first: renamed along with the new copy, that journal would be taken for the
  // copy's, and the copy would be refused as half changed by every later run.
  if (!NoxDeleteDatabaseFile(partial.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    CeCloseHandle(device);
    Failure("ERROR: delete local file failed. " + partial, name);
    return false;
  }
  HANDLE local = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (local == INVALID_HANDLE_VALUE) {
    const std::string words = SystemWords(partial, SyncSide::kDesktop, partial);
    CeCloseHandle(device);
    Failure("ERROR: create local file failed." + words, name);
    return false;
  }
  std::string error = CopyChunks(device, local, kDownload, buffer_, name, copy);
  CeCloseHandle(device);
  const bool closed = CloseHandle(local);
  if (error.empty() && !closed) error = "ERROR: write local file failed." + SystemWords(copy, SyncSide::kDesktop, name);
  if (error.empty() && !NoxReplaceDatabaseFile(partial.c_str(), copy.c_str())) {
    error = "ERROR: replace local file failed." + SystemWords(copy, SyncSide::kDesktop, name);
  }
  if (error.empty()) fetched_.insert(name);
  if (error.empty()) return true;
  (void)NoxDeleteDatabaseFile(partial.c_str());  // best effort: the failure is the one reported
  Failure(error, name);
  return false;
}

bool SyncRun::UploadFile(const std::string& name) {
  const std::wstring target = DevicePath(name);
  const std::wstring partial = target + Wide(kTemporaryExtension);
  HANDLE local =
      CreateFileA(CopyPath(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (local == INVALID_HANDLE_VALUE) {
    Failure("ERROR: open local file failed. " + CopyPath(name), name);
    return false;
  }
  HANDLE device =
      CeCreateFile(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device == INVALID_HANDLE_VALUE) {
    CloseHandle(local);
    Failure("ERROR: Open remote file failed. " + name, name);
    return false;
  }
  std::string error = CopyChunks(local, device, kUpload, buffer_, CopyPath(name), name);
  CloseHandle(local);
  const bool closed = CeCloseHandle(device);
  if (error.empty() && !closed) error = "ERROR: write remote file failed." + SystemWords(name, SyncSide::kDevice, name);
  if (error.empty() && !CeMoveFile(partial.c_str(), target.c_str())) error = "ERROR: replace remote file failed. " + name;
  if (error.empty()) return true;
  CeDeleteFile(partial.c_str());
  Failure(error, name);
  return false;
}

bool SyncRun::DownloadChangedFiles() {
  const DeviceListing listing(std::wstring(kDeviceDataFolder) + L"\\*" + Wide(kDatabaseExtension),
                              FAF_NAME | FAF_LASTWRITE_TIME);
  if (!listing.Listed()) return false;
  std::set<std::string> listed;
  for (const CE_FIND_DATA& entry : listing.Entries()) {
    std::string name;
    if (!ProductFileName(entry, &name)) continue;
    listed.insert(name);
    // The device's program was stopped in the middle of a statement on the file: the file alone
    // is half of it, and only that program's next open of the database puts it back whole.
    // Merged as it is, half a statement would reach every side for good.
    if (StoppedInAChange(DevicePath(NoxJournalPath(name.c_str())))) {
      Failure("ERROR: " + name + kStoppedChangeText, name);
      continue;
    }
    std::vector<std::uint8_t> stored;
    const std::vector<std::uint8_t> time = TimeBytes(entry.ftLastWriteTime);
    const bool recorded =
        TheSettingsStore().ReadBinary(kSyncOptionsSection, name.c_str(), &stored) && stored.size() == time.size();
    if (recorded) endedFiles_.insert(name);
    if (!recorded || stored != time || !FileExists(CopyPath(name))) DownloadFile(name);
  }
  DeleteCopiesWithoutDeviceFile(listed);
  return true;
}

// A copy of a device file that is not there was made by a run that ended before its upload (or
// the device lost the file since): it is nobody's state, and merged it would bring back what the
// desktop changed since. Without it the desktop's database makes the copy afresh.
void SyncRun::DeleteCopiesWithoutDeviceFile(const std::set<std::string>& listed) {
  const std::string copySuffix = std::string(kDatabaseExtension) + kDeviceCopyExtension;
  std::vector<std::string> orphans;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(DesktopPath("*" + copySuffix).c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string copy = found.cFileName;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !copy.ends_with(copySuffix)) continue;
      const std::string name = copy.substr(0, copy.size() - std::strlen(kDeviceCopyExtension));
      if (IsProductDatabaseName(name) && !listed.count(name)) orphans.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  for (const std::string& name : orphans) {
    if (!NoxDeleteDatabaseFile(CopyPath(name).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      Failure("ERROR: delete local file failed. " + CopyPath(name), name);
    } else if (std::string error; !Companions(CopyPath(name)).Drop(&error)) {
      Failure("ERROR: " + error, name);
    }
  }
}

void SyncRun::Merge(DatabasePair& pair, CNoxEnvironment* environment, int conflictRule) {
  // A copy whose refresh failed may be older than the device file: merged, it could overwrite
  // what changed on the device since.
  if (failedFiles_.count(pair.name)) return;
  // From here until the run records it again, the copy may hold what the device does not.
  const bool ended = endedFiles_.count(pair.name) > 0;
  if (ended && !TheSettingsStore().WriteString(kSyncOptionsSection, pair.name.c_str(), nullptr)) {
    Failure("ERROR: the time of " + pair.name + " cannot be forgotten before its merge.", pair.name);
    return;
  }
  std::string error;
  PairRules rules;
  rules.peer = MergePeer::kDevice;
  rules.tables = pair.tables;
  rules.conflictRule = conflictRule;
  rules.peerEnded = ended;
  rules.markMerged = true;
  rules.restamp = false;
  std::string log;
  rules.log = &log;
  const PairOutcome outcome = MergeDatabasePair(pair.desktop, pair.copy, rules, environment, &error);
  if (!log.empty()) CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", log.c_str());
  if (outcome == PairOutcome::kFailed) {
    // A copy fetched by this run is the device's file as it is there.
    const std::string words =
        PairFailureWords(pair.desktop, pair.copy, MergePeer::kDevice, pair.name, fetched_.count(pair.name) > 0);
    // The engine's own words name neither side: they go to the log only, beside the system's.
    if (!words.empty()) CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", error.c_str());
    Failure("ERROR: merge of " + pair.name + " failed. " + (words.empty() ? error : words), pair.name);
  }
}

void SyncRun::DeleteStaleDailies(const std::vector<WORD>& plans) {
  const std::string dailies = std::string(kDailyDatabasePrefix) + "*" + kDatabaseExtension;
  // Desktop databases and device copies: a copy is stale when the name it copies is.
  static const std::string copySuffix = std::string(kDatabaseExtension) + kDeviceCopyExtension;
  static const std::vector<std::string> companions = [&] {
    std::vector<std::string> all = PeerCompanions::Suffixes(copySuffix);
    for (const std::string& suffix : DesktopCompanionSuffixes(kDatabaseExtension)) all.push_back(suffix);
    return all;
  }();
  std::vector<const char*> suffixes = {kDatabaseExtension, copySuffix.c_str()};
  for (const std::string& suffix : companions) suffixes.push_back(suffix.c_str());
  std::vector<std::string> undeleted;
  RemoveStaleDailyFiles(folder_, plans, suffixes, &undeleted);
  for (const std::string& name : undeleted) Failure("ERROR: delete local file failed. " + name);
  const DeviceListing listing(std::wstring(kDeviceDataFolder) + L"\\" + Wide(dailies), FAF_NAME);
  for (const CE_FIND_DATA& entry : listing.Entries()) {
    std::string name;
    if (!ProductFileName(entry, &name) || !IsStaleDailyDatabaseName(name, plans)) continue;
    if (!CeDeleteFile(DevicePath(name).c_str())) Failure("ERROR: delete remote file failed. " + name, name);
  }
}

void SyncRun::UploadChangedFiles(std::vector<DatabasePair>& pairs, CNoxEnvironment* environment) {
  for (DatabasePair& pair : pairs) {
    if (failedFiles_.count(pair.name) || !FileExists(pair.copy.path)) continue;
    std::string error;
    if (!pair.copy.changed && !pair.desktop.changed) {
      if (!DeviceFileExists(DevicePath(pair.name)) && !UploadFile(pair.name)) continue;
      // The device's file is the copy, its marks as the copy's.
      if (!Companions(pair.copy.path).Drop(&error)) Failure("ERROR: " + error, pair.name);
      continue;
    }
    const std::uint32_t stamp = NextSyncStamp(pair.desktop.stamp, pair.copy.stamp);
    if (!StampPairFile(pair.copy, 0, stamp, environment, &error)) {
      Failure("ERROR: the device copy of " + pair.name + " cannot take its stamp. " + error, pair.name);
      continue;
    }
    if (!UploadFile(pair.name)) {
      // The device kept its file; with that file back in the copy, the next run merges the
      // device's later changes against the desktop's flags, which stay.
      if (DeviceFileExists(DevicePath(pair.name)) && DownloadFile(pair.name)) failedFiles_.erase(pair.name);
      continue;
    }
    // The device holds the pair's rows with no marks: nothing of the merged copy is pending.
    if (!Companions(pair.copy.path).Drop(&error)) {
      Failure("ERROR: " + error, pair.name);
      continue;
    }
    if (!StampPairFile(pair.desktop, 0, stamp, environment, &error)) {
      Failure("ERROR: " + pair.desktop.path + " cannot take its stamp. " + error, pair.name);
    }
  }
}

void SyncRun::SaveDeviceFileTimes() {
  const auto unrecorded = [&](const std::string& text) {
    CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", text.c_str());
    unrecorded_.push_back(text);
  };
  const DeviceListing listing(std::wstring(kDeviceDataFolder) + L"\\*" + Wide(kDatabaseExtension),
                              FAF_NAME | FAF_LASTWRITE_TIME);
  if (!listing.Listed()) unrecorded("ERROR: the device's files cannot be listed for their times.");
  for (const CE_FIND_DATA& entry : listing.Entries()) {
    std::string name;
    if (!ProductFileName(entry, &name) || failedFiles_.count(name)) continue;
    const std::vector<std::uint8_t> time = TimeBytes(entry.ftLastWriteTime);
    if (!TheSettingsStore().WriteBinary(kSyncOptionsSection, name.c_str(), time.data(),
                                        static_cast<std::uint32_t>(time.size()))) {
      unrecorded("ERROR: the time of " + name + " cannot be recorded.");
    }
  }
  // A file that did not come over whole, or whose merge failed, is fetched again next time.
  for (const std::string& name : failedFiles_) {
    // A time the merge forgot already is forgotten.
    std::vector<std::uint8_t> recorded;
    if (TheSettingsStore().ReadBinary(kSyncOptionsSection, name.c_str(), &recorded) &&
        !TheSettingsStore().WriteString(kSyncOptionsSection, name.c_str(), nullptr)) {
      unrecorded("ERROR: the time of " + name + " cannot be forgotten.");
    }
  }
}

bool SyncRun::Run() {
  // Without its folder the run would take another folder's files for the desktop's.
  if (folder_.empty()) {
    CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", "ERROR: the provider library's folder is unknown.");
    Show(kNoFolderText);
    return false;
  }
  // Stamps from such a clock would stop the stamps' growth or make older files look newer.
  if (const std::optional<std::string> refusal = SyncClockRefusal()) {
    CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "ERROR: %s", refusal->c_str());
    Show("Error: " + *refusal);
    return false;
  }
  const SyncRunLock lock(folder_);
  if (!lock.Held()) {
    CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s",
                           "ERROR: another synchronization or an import holds the desktop folder.");
    Show(kBusyText);
    return false;
  }
  const std::string databases = std::string("*") + kDatabaseExtension;
  if (!DesktopFilesFree(databases) || !DesktopFilesFree(databases + kDeviceCopyExtension)) {
    Show(kLockText);
    return false;
  }
  if (const std::string refusal = DeviceFilesRefusal(); !refusal.empty()) {
    CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", refusal.c_str());
    Show(refusal);
    return false;
  }
  // An import stopped while it put its databases in place left them half old and half new; the
  // program's next start would undo it over whatever this run merged into them.
  if (std::string unsettled; !RecoverPlacement(folder_, &unsettled)) {
    CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "ERROR: %s", unsettled.c_str());
    Show("Error: " + unsettled);
    return false;
  }
  // What cut runs left beside the desktop's databases: no run writes those names but under the lock.
  std::string swept;
  SweepDesktopLeftovers(lock, folder_, &swept);
  if (!swept.empty()) CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", swept.c_str());
  Status("Loading databases from device...");
  if (!DownloadChangedFiles()) {
    Show(kListText);
    return false;
  }
  const int conflictRule = TheSettingsStore().ReadInt(kSyncOptionsSection, kConflictValueName, kConflictNeither);

  CNoxEnvironment environment("aaa", kEnvironmentCreator, true);
  Status("Merging databases...");
  std::vector<DatabasePair> pairs = {
      Pair(std::string(kFoodDatabaseName) + kDatabaseExtension, kFoodMergeTables),
      Pair(std::string(kExerciseDatabaseName) + kDatabaseExtension, kExerciseMergeTables),
      Pair(std::string(kUserDatabaseName) + kDatabaseExtension, kUserMergeTables),
  };
  for (DatabasePair& pair : pairs) Merge(pair, &environment, conflictRule);

  // One daily database pair per plan of the merged user database. Only a plan list read whole
  // says which daily databases are gone, and only once the user database merged: one that failed
  // to come over or to merge may lack plans the device added.
  const std::string userName = pairs.back().name;
  const std::string userPath = pairs.back().desktop.path;
  std::vector<WORD> plans;
  if (FileExists(userPath)) {
    std::uint32_t code = 0;
    if (const NOX_ERR err = ReadPlanIdsOfFile(userPath.c_str(), kDatabaseType, &environment, &plans, &code);
        err != NOX_OK) {
      Failure("ERROR: The plans of the user database cannot be read, so no daily database is merged or deleted. " +
              ReadFailureWords(userPath, SyncSide::kDesktop, SyncSide::kDevice, err, code));
    } else {
      if (!failedFiles_.count(userName)) DeleteStaleDailies(plans);
      for (const WORD plan : plans) {
        pairs.push_back(Pair(DailyDatabaseName(plan) + kDatabaseExtension, kDailyMergeTables));
        Merge(pairs.back(), &environment, conflictRule);
      }
    }
  }
  Status("Transfering databases to device...");
  UploadChangedFiles(pairs, &environment);
  environment.Release();
  SaveDeviceFileTimes();
  if (!failures_.empty() || !unrecorded_.empty()) {
    std::string text = failures_.empty() ? kUnrecordedText : kFailuresText;
    for (const std::string& failure : failures_) text += "\n" + failure;
    for (const std::string& failure : unrecorded_) text += "\n" + failure;
    Show(text);
  }
  return failures_.empty() && unrecorded_.empty();
}

}  // namespace

CDeviceSync::CDeviceSync(IReplNotify* notify) : CDeviceSync(notify, ProviderLibraryFolder()) {}

CDeviceSync::CDeviceSync(IReplNotify* notify, std::string desktopFolder)
    : notify_(notify), desktopFolder_(std::move(desktopFolder)) {
  TheSettingsStore().SetCompany("Zentrivex Technology");
}

bool CDeviceSync::Run() {
  SyncRun run(notify_, desktopFolder_);
  return run.Run();
}
