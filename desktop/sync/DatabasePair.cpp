#include "desktop/sync/DatabasePair.h"

#include <algorithm>

#include "desktop/data/ProgramFiles.h"
#include "desktop/data/Statements.h"
#include "desktop/sync/SyncStamp.h"
#include "engine/Nox.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"

namespace {

constexpr char kDatabaseType[] = "DATA";

[[nodiscard]] NOX_ERR Prepare(CNoxDatabase& db, const std::string& path, std::uint16_t byteOrder,
                              CNoxEnvironment* environment, std::uint32_t creator = kDataCreator) {
  db.SetByteOrder(byteOrder);
  db.SetStorageKind(NOX_KIND_DESKTOP);
  return db.SetParams(creator, path.c_str(), kDatabaseType, environment);
}

void Note(std::string* error, const std::string& text) {
  if (!error) return;
  if (!error->empty()) *error += "\n";
  *error += text;
}

std::string EngineText(const std::string& what, const std::string& path, NOX_ERR err, const CNoxDatabase& db) {
  std::string text = what + " " + path + " (" + std::to_string(err) + ")";
  if (const char* engine = db.GetErrorText(); engine && *engine) text += ": " + std::string(engine);
  return text;
}

// The copy of a replacement that failed goes; one that cannot is said, so that nobody takes it
// for the target.
void RemovePartial(const std::string& partial, std::string* error) {
  if (NoxDeleteDatabaseFile(partial.c_str())) return;
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND) return;
  Note(error, "The unfinished copy " + partial + " is left (system error " + std::to_string(code) + ")");
}

// A mark names each table once a run; it outgrows this only when it is no mark of ours.
constexpr std::size_t kLargestMark = 1 << 20;

// Appends `table` to the mark of the peer's file: a line cut short names no table.
bool MarkTableMerged(const std::string& peerPath, const char* table, std::string* error) {
  const std::string mark = MergedMarkPath(peerPath);
  const std::string line = std::string(table) + "\n";
  HANDLE file = CreateFileA(mark.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  bool done = file != INVALID_HANDLE_VALUE && SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
              WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
              written == line.size();
  const DWORD code = GetLastError();
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file)) done = false;
  if (!done) Note(error, "Cannot write " + mark + " (system error " + std::to_string(code) + ")");
  return done;
}

bool Named(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return NoxNamesEqual(n.c_str(), name.c_str()); });
}

// Builds the merged copy beside its place: the staged tables that `marked` names, and the earlier
// copy's other tables. Built from files that stay as they are, it can be built again after a cut.
bool BuildMergedCopy(const std::string& peerPath, const std::vector<std::string>& marked, std::uint16_t byteOrder,
                     CNoxEnvironment* environment, std::string* error) {
  const std::string mergedPath = MergedPeerPath(peerPath);
  const std::string partial = mergedPath + kPartialSuffix;
  RemovePartial(partial, error);
  CNoxDatabase peer;
  CNoxDatabase earlier;
  CNoxDatabase built;
  const bool earlierThere = FileExists(mergedPath);
  NOX_ERR err = Prepare(peer, StagedPeerPath(peerPath), byteOrder, environment);
  if (err == NOX_OK) err = peer.Open();
  if (err == NOX_OK && earlierThere) err = Prepare(earlier, mergedPath, byteOrder, environment);
  if (err == NOX_OK && earlierThere) err = earlier.Open();
  if (err == NOX_OK) err = Prepare(built, partial, byteOrder, environment);
  if (err == NOX_OK) err = built.Create();
  if (err == NOX_OK) err = built.Open();
  std::vector<std::string> staged;
  std::vector<std::string> earlierTables;
  if (err == NOX_OK) err = NoxListTables(peer.GetHandle(), &staged);
  if (err == NOX_OK && earlierThere) err = NoxListTables(earlier.GetHandle(), &earlierTables);
  std::erase_if(staged, [&](const std::string& table) { return !Named(marked, table); });
  for (const std::string& table : staged) {
    if (err == NOX_OK) err = CNoxTable(peer.GetHandle()).CopyTable(table.c_str(), nullptr, &built, true);
  }
  for (const std::string& table : earlierTables) {
    if (err == NOX_OK && !Named(staged, table)) {
      err = CNoxTable(earlier.GetHandle()).CopyTable(table.c_str(), nullptr, &built, true);
    }
  }
  if (err == NOX_OK) err = built.Close();
  (void)peer.Close();     // only read
  (void)earlier.Close();  // only read
  if (err != NOX_OK) {
    Note(error, "Cannot build the merged copy " + partial + " (" + std::to_string(err) + ")");
    (void)built.Close();  // discarded whole below
    RemovePartial(partial, error);
    return false;
  }
  if (!NoxReplaceDatabaseFile(partial.c_str(), mergedPath.c_str())) {
    Note(error, "Cannot replace " + mergedPath + " (system error " + std::to_string(GetLastError()) + ")");
    RemovePartial(partial, error);
    return false;
  }
  return true;
}

// The staged tables of the peer's file at `peerPath` that its mark names become the merged copy's,
// which keeps its other tables; the mark and the staged file go. False with a sentence in *error;
// the merged copy and the mark are then as they were.
bool KeepMergedPeer(const std::string& peerPath, std::uint16_t byteOrder, CNoxEnvironment* environment,
                    std::string* error) {
  const std::string mark = MergedMarkPath(peerPath);
  std::string text;
  switch (ReadSmallFile(mark, kLargestMark, &text)) {
    case SmallFileRead::kNone: return true;
    case SmallFileRead::kRead: break;
    case SmallFileRead::kTooLarge:
    case SmallFileRead::kFailed:
      Note(error, "Cannot read " + mark);
      return false;
  }
  std::vector<std::string> marked;
  for (std::size_t at = 0, end = 0; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    marked.push_back(text.substr(at, end - at));
  }
  if (FileExists(StagedPeerPath(peerPath)) && !BuildMergedCopy(peerPath, marked, byteOrder, environment, error)) {
    return false;
  }
  if (!DeleteFileA(mark.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    Note(error, "Cannot delete " + mark + " (system error " + std::to_string(GetLastError()) + ")");
    return false;
  }
  RemovePartial(StagedPeerPath(peerPath), error);
  return true;
}

class PairStep {
 public:
  PairStep(PairFile& desktop, PairFile& peer, const PairRules& rules, CNoxEnvironment* environment,
           std::string* error)
      : desktop_(desktop), peer_(peer), rules_(rules), environment_(environment), error_(error) {}

  PairOutcome Run();

 private:
  std::uint16_t Order(const PairFile& file) const { return &file == &peer_ ? PeerByteOrder(rules_.peer) : 0; }
  bool Fail(const std::string& what, const PairFile& file, NOX_ERR err, const CNoxDatabase& db) {
    Note(error_, EngineText(what, file.path, err, db));
    return false;
  }
  // Opens a file that is there; a file that does not open is a failure, never a missing side.
  bool Open(CNoxDatabase& db, const PairFile& file) {
    NOX_ERR err = Prepare(db, file.path, Order(file), environment_);
    if (err == NOX_OK) err = db.Open();
    return err == NOX_OK || Fail("Cannot open", file, err, db);
  }
  bool ReadStamp(CNoxDatabase& db, const PairFile& file, std::uint32_t* stamp) {
    const NOX_ERR err = db.GetStamp(stamp);
    return err == NOX_OK || Fail("The sync stamp cannot be read from", file, err, db);
  }
  bool Replace(CNoxDatabase& from, PairFile& to) {
    if (!ReplaceDatabaseWhole(from, to.path, Order(to), kDataCreator, environment_, error_)) return false;
    to.changed = true;
    return true;
  }
  bool MergeTables(CNoxDatabase& desktop, CNoxDatabase& peer, MergePairing pairing,
                   CNoxDatabase* mergedCopy = nullptr);
  bool OpenMergedCopy(CNoxDatabase& merged, bool* there);
  bool Stage(CNoxDatabase& peer, const char* table, CNoxDatabase& staged);
  bool Restamp(std::uint32_t stamp);

  PairFile& desktop_;
  PairFile& peer_;
  const PairRules& rules_;
  CNoxEnvironment* environment_;
  std::string* error_;
};

// The peer's merged copy, when there is one. One that does not open is a failure of the pair, and
// it goes, so that the next run is not stopped by it: that run takes every mark of the peer as new.
bool PairStep::OpenMergedCopy(CNoxDatabase& merged, bool* there) {
  const std::string path = MergedPeerPath(peer_.path);
  *there = FileExists(path);
  if (!*there) return true;
  NOX_ERR err = Prepare(merged, path, Order(peer_), environment_);
  if (err == NOX_OK) err = merged.Open();
  if (err == NOX_OK) return true;
  Note(error_, EngineText("Cannot open the merged copy", path, err, merged));
  (void)merged.Close();  // nothing written
  RemovePartial(path, error_);
  return false;
}

// Copies the peer's table, before its merge, into the staged file when the peer marks any of its
// rows: those rows are what the merge brings in (see DatabasePair.h).
bool PairStep::Stage(CNoxDatabase& peer, const char* table, CNoxDatabase& staged) {
  NOX_TBLDESC* desc = nullptr;
  std::uint16_t tableID = 0;
  NOX_ERR err = NoxGetTableIDByName(peer.GetHandle(), table, &tableID);
  if (err == NOX_ERR_NOT_FOUND) return true;  // no such table: nothing to bring in
  if (err == NOX_OK) err = NoxLoadTableDesc(peer.GetHandle(), table, &desc);
  std::vector<NOX_RCDENTRY> log;
  if (err == NOX_OK && desc->LogCount() > 0 &&
      NoxReadRcdEntries(peer.GetHandle(), desc->LogRowID(), desc->LogCount(), &log) != NOX_RCDERR_NONE) {
    err = NOX_ERR_RECORD_ACCESS;
  }
  if (desc) NoxFreeTableDesc(desc);
  const bool marks = std::any_of(log.begin(), log.end(), [](const NOX_RCDENTRY& entry) {
    return (entry.flags & (kLogDeleted | kLogModified)) != 0;
  });
  if (err == NOX_OK && marks && !staged.IsOpen()) {
    const std::string path = StagedPeerPath(peer_.path);
    err = Prepare(staged, path, Order(peer_), environment_);
    if (err == NOX_OK) err = staged.Create();
    if (err == NOX_OK) err = staged.Open();
  }
  if (err == NOX_OK && marks) err = CNoxTable(peer.GetHandle()).CopyTable(table, nullptr, &staged, true);
  return err == NOX_OK || Fail("Cannot keep the marked rows of table " + std::string(table) + " of", peer_, err, peer);
}

bool PairStep::MergeTables(CNoxDatabase& desktop, CNoxDatabase& peer, MergePairing pairing, CNoxDatabase* mergedCopy) {
  bool merged = true;
  bool stampedPast = false;
  CNoxDatabase staged;
  // A staged file of an earlier run was taken into the merged copy when this step began.
  if (rules_.markMerged) RemovePartial(StagedPeerPath(peer_.path), error_);
  for (const char* table : rules_.tables) {
    if (rules_.markMerged && !Stage(peer, table, staged)) {
      merged = false;
      continue;
    }
    TableMergeResult result;
    std::string text;
    const auto merge = [&] {
      return MergeTable(peer, desktop, table, rules_.cascade, rules_.bulk, rules_.conflictRule, &result, &text,
                        rules_.peer, pairing, mergedCopy);
    };
    // A device's rows come into the desktop unmarked (see TableMerge.h), so a HotSync must not
    // pair the desktop by place with a mirror that left its last sync with it: in the same
    // statement as the first table it writes, the desktop takes a stamp past its own, which no
    // mirror holds, and each HotSync until the device sync ends pairs by key.
    std::uint32_t past = 0;
    const NOX_ERR failed = rules_.peer != MergePeer::kDevice ? merge() : NoxStatement(desktop.GetHandle(), [&] {
      const NOX_ERR err = merge();
      if (err != NOX_OK || !result.desktopChanged || stampedPast) return err;
      past = NextSyncStamp(desktop_.stamp, desktop_.stamp);
      const NOX_ERR stamped = desktop.SetStamp(past);
      if (stamped != NOX_OK) text = EngineText("Cannot stamp", desktop_.path, stamped, desktop);
      return stamped;
    });
    if (failed == NOX_OK && past != 0) {
      stampedPast = true;
      desktop_.stamp = past;
    }
    peer_.changed = peer_.changed || result.handheldChanged;
    desktop_.changed = desktop_.changed || result.desktopChanged;
    if (failed != NOX_OK) {
      Note(error_, desktop_.path + ": " + text);
      merged = false;
    } else if (rules_.markMerged && !MarkTableMerged(peer_.path, table, error_)) {
      merged = false;
    }
  }
  if (staged.IsOpen() && staged.Close() != NOX_OK) {
    merged = Fail("Cannot close", PairFile{StagedPeerPath(peer_.path)}, NOX_ERR_RECORD_ACCESS, staged) && merged;
  }
  return merged;
}

bool PairStep::Restamp(std::uint32_t stamp) {
  for (PairFile* file : {&desktop_, &peer_}) {
    if (!StampPairFile(*file, Order(*file), stamp, environment_, error_)) return false;
  }
  return true;
}

PairOutcome PairStep::Run() {
  const bool desktopThere = FileExists(desktop_.path);
  const bool peerThere = FileExists(peer_.path);
  if (!desktopThere && !peerThere) return PairOutcome::kNoFiles;

  CNoxDatabase desktop;
  CNoxDatabase peer;
  if (desktopThere && !Open(desktop, desktop_)) return PairOutcome::kFailed;
  if (peerThere && !Open(peer, peer_)) return PairOutcome::kFailed;
  desktop_.stamp = 0;
  peer_.stamp = 0;
  if ((desktopThere && !ReadStamp(desktop, desktop_, &desktop_.stamp)) ||
      (peerThere && !ReadStamp(peer, peer_, &peer_.stamp))) {
    return PairOutcome::kFailed;
  }
  // What an earlier run staged and merged joins the merged copy before this run stages anew.
  if (rules_.markMerged && !KeepMergedPeer(peer_.path, Order(peer_), environment_, error_)) return PairOutcome::kFailed;

  if (!desktopThere || !peerThere) {
    // Only the side that is missing is made.
    if (!(desktopThere ? Replace(desktop, peer_) : Replace(peer, desktop_))) return PairOutcome::kFailed;
  } else if (desktop_.stamp == peer_.stamp && rules_.peerEnded) {
    if (!MergeTables(desktop, peer, MergePairing::kByPlace)) return PairOutcome::kFailed;
  } else {
    CNoxDatabase merged;
    bool mergedThere = false;
    if (!OpenMergedCopy(merged, &mergedThere) ||
        !MergeTables(desktop, peer, MergePairing::kPeerChangesByKey, mergedThere ? &merged : nullptr)) {
      return PairOutcome::kFailed;
    }
    merged.Close();
    peer.Close();
    if (!Replace(desktop, peer_)) return PairOutcome::kFailed;
  }
  desktop.Close();
  peer.Close();
  if (rules_.restamp && (desktop_.changed || peer_.changed) &&
      !Restamp(NextSyncStamp(desktop_.stamp, peer_.stamp))) {
    return PairOutcome::kFailed;
  }
  return PairOutcome::kMerged;
}

}  // namespace

PairOutcome MergeDatabasePair(PairFile& desktop, PairFile& peer, const PairRules& rules,
                              CNoxEnvironment* environment, std::string* error) {
  PairStep step(desktop, peer, rules, environment, error);
  return step.Run();
}

bool StampPairFile(PairFile& file, std::uint16_t byteOrder, std::uint32_t stamp, CNoxEnvironment* environment,
                   std::string* error) {
  CNoxDatabase db;
  NOX_ERR err = Prepare(db, file.path, byteOrder, environment);
  if (err == NOX_OK) err = db.Open();
  if (err == NOX_OK) err = StampAndClear(db, stamp);
  if (err != NOX_OK) {
    Note(error, EngineText("Cannot stamp and clear", file.path, err, db));
    return false;
  }
  file.changed = true;
  return true;
}

std::string MergedPeerPath(const std::string& peerPath) { return peerPath + kMergedPeerSuffix; }
std::string MergedMarkPath(const std::string& peerPath) { return peerPath + kMergedMarkSuffix; }
std::string StagedPeerPath(const std::string& peerPath) { return peerPath + kStagedPeerSuffix; }

bool DropMergedPeer(const std::string& peerPath, std::string* error) {
  // The mark last: left alone, it names no staged table to keep.
  for (const std::string& path : {MergedPeerPath(peerPath), StagedPeerPath(peerPath), MergedMarkPath(peerPath)}) {
    if (!NoxDeleteDatabaseFile(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      Note(error, "Cannot delete " + path + " (system error " + std::to_string(GetLastError()) + ")");
      return false;
    }
  }
  return true;
}

NOX_ERR StampAndClear(CNoxDatabase& db, std::uint32_t stamp) {
  return NoxStatement(db.GetHandle(), [&] {
    const NOX_ERR stamped = db.SetStamp(stamp);
    return stamped != NOX_OK ? stamped : db.HotSyncClearRec(false);
  });
}

bool ReplaceDatabaseWhole(CNoxDatabase& source, const std::string& targetPath, std::uint16_t byteOrder,
                          std::uint32_t creator, CNoxEnvironment* environment, std::string* error) {
  // The source is read as it stands on disk.
  if (source.IsOpen() && source.Close() != NOX_OK) {
    Note(error, "Cannot close " + std::string(source.GetHandle() ? source.GetHandle()->path : "") + ": " +
                    source.GetErrorText());
    return false;
  }
  NOX_ERR err = source.Open();
  if (err != NOX_OK) {
    Note(error, EngineText("Cannot open", source.GetHandle() ? source.GetHandle()->path : "", err, source));
    return false;
  }
  const std::string partial = targetPath + kPartialSuffix;
  CNoxDatabase copy;
  err = Prepare(copy, partial, byteOrder, environment, creator);
  if (err == NOX_OK) err = source.CopyTo(&copy, true);
  if (err == NOX_OK) err = copy.Close();
  if (err != NOX_OK) {
    const char* text = *source.GetErrorText() ? source.GetErrorText() : copy.GetErrorText();
    Note(error, "Cannot copy into " + partial + " (" + std::to_string(err) + ")" + (*text ? std::string(": ") + text : ""));
    (void)copy.Close();  // the copy is discarded whole below; its close has nothing to keep
    RemovePartial(partial, error);
    return false;
  }
  if (!NoxReplaceDatabaseFile(partial.c_str(), targetPath.c_str())) {
    const DWORD code = GetLastError();
    Note(error, "Cannot replace " + targetPath + " (system error " + std::to_string(code) + ")");
    RemovePartial(partial, error);
    return false;
  }
  return true;
}

void RemoveStaleDailyFiles(const std::string& folder, const std::vector<std::uint16_t>& plans,
                           std::span<const char* const> suffixes, std::vector<std::string>* failures) {
  for (const char* suffix : suffixes) {
    const std::string ending = suffix;
    std::vector<std::string> gone;
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((folder + "\\" + kDailyDatabasePrefix + "*" + ending).c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() <= ending.size() ||
            name.compare(name.size() - ending.size(), std::string::npos, ending) != 0) {
          continue;
        }
        if (IsStaleDailyDatabaseName(name.substr(0, name.size() - ending.size()), plans)) gone.push_back(name);
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    for (const std::string& name : gone) {
      const std::string path = folder + "\\" + name;
      if (!NoxDeleteDatabaseFile(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND && failures) {
        failures->push_back(name);
      }
    }
  }
}
