#include "desktop/sync/DatabasePair.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include "desktop/data/ProgramFiles.h"
#include "desktop/data/Statements.h"
#include "desktop/sync/SyncStamp.h"
#include "engine/Nox.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxJournal.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"
#include "platform/win/Prefix.h"
#include "platform/win/ProcessWindow.h"
#include "platform/win/SyncRunLock.h"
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

constexpr char kMergedPeerSuffix[] = ".merged";
constexpr char kMergedMarkSuffix[] = ".merged-mark";
constexpr char kStagedPeerSuffix[] = ".staged";
// Beside the desktop's file: the merge of one table under way (see DatabasePair.h).
constexpr char kMergingSuffix[] = ".merging";
// What a companion the run cannot use is renamed to, after its own name.
constexpr char kUnusableSuffix[] = ".unusable";
// Beside the peer's file: there, what its marks stand for cannot be told. Beside the desktop's:
// the stamp up to which that holds for every peer (see DatabasePair.h).
constexpr char kMergesUnknownSuffix[] = ".merged-unknown";

std::string MergedPeerPath(const std::string& peerPath) { return peerPath + kMergedPeerSuffix; }
std::string MergedMarkPath(const std::string& peerPath) { return peerPath + kMergedMarkSuffix; }
std::string StagedPeerPath(const std::string& peerPath) { return peerPath + kStagedPeerSuffix; }
std::string MergesUnknownPath(const std::string& path) { return path + kMergesUnknownSuffix; }

// The merged copy, the staged file and the mark of the peer's file at `peerPath` go.
bool DropMergedPeer(const std::string& peerPath, std::string* error, std::string* stays = nullptr) {
  // The word that the peer's marks cannot be told first: left alone, it would hold the peer's new
  // marks to a rule meant for old ones. The mark last: left alone, it names no staged table to keep.
  for (const std::string& path : {MergesUnknownPath(peerPath), MergedPeerPath(peerPath), StagedPeerPath(peerPath),
                                  MergedMarkPath(peerPath)}) {
    if (!NoxDeleteDatabaseFile(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      Note(error, "Cannot delete " + path + " (system error " + std::to_string(GetLastError()) + ")");
      if (stays) *stays = path;
      return false;
    }
  }
  return true;
}

// A mark names each table once a run; it outgrows this only when it is no mark of ours.
constexpr std::size_t kLargestMark = 1 << 20;

// What is written before a companion that tells what was merged is set aside, so that a run cut
// right after still knows that it cannot be told (see DatabasePair.h); false with the sentence in
// *error. None for a companion that tells nothing of the kind.
using BeforeLoss = std::function<bool(std::string* error)>;

// Renames a companion the run cannot use out of the way under a name that says so, and says it in
// `log`: kept for whoever wants to look, never read again. False (with the sentence in *error)
// only when it can be neither renamed nor deleted, or what goes first cannot be written, which
// stops its pair.
bool SetAside(const std::string& path, const std::string& why, std::string* log, std::string* error,
              const BeforeLoss& before = nullptr) {
  if (before && !before(error)) return false;
  const std::string aside = path + kUnusableSuffix;
  if (NoxReplaceDatabaseFile(path.c_str(), aside.c_str())) {
    Note(log, path + " " + why + ": it was set aside as " + aside);
    return true;
  }
  if (NoxDeleteDatabaseFile(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) {
    Note(log, path + " " + why + ": it was deleted");
    return true;
  }
  Note(error, path + " " + why + " and can be neither set aside nor deleted (system error " +
                  std::to_string(GetLastError()) + ")");
  return false;
}

// A companion's name holding what is no file of ours (a folder, a link to nothing) would fail
// every run that writes or reads it: it is renamed aside as SetAside does. False only when that
// fails, with the sentence in *error.
bool FreeName(const std::string& path, std::string* log, std::string* error, const BeforeLoss& before = nullptr) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A name that is not there cannot be moved either, unless it is a link to nothing.
  if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND) return true;
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Nothing there, or a link to nothing: the name the link leads to tells which.
    std::string target;
    win::NameHolds holds = win::NameHolds::kNothing;
    if (!win::ResolveWrittenName(path, &target, &holds)) {
      Note(error, path + " is no file and cannot be looked at (system error " + std::to_string(GetLastError()) + ")");
      return false;
    }
    if (target == win::MapPath(path)) return true;
    // What goes first is written before the link goes, so that a cut in between leaves one or
    // the other.
    if (before && !before(error)) return false;
    const std::string aside = path + kUnusableSuffix;
    if (!MoveFileExA(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
      Note(error, path + " is no file and cannot be set aside (system error " + std::to_string(GetLastError()) + ")");
      return false;
    }
    Note(log, path + " is a link to nothing: it was set aside as " + aside);
    return true;
  }
  if (before && !before(error)) return false;
  // A folder cannot take the place of one set aside before: it goes to the first free name.
  std::string aside = path + kUnusableSuffix;
  bool done = false;
  for (int n = 2; !(done = MoveFileExA(path.c_str(), aside.c_str(), 0)) && GetLastError() == ERROR_ALREADY_EXISTS &&
                  n <= 100;
       ++n) {
    aside = path + kUnusableSuffix + "." + std::to_string(n);
  }
  if (done) {
    Note(log, path + " is a folder: it was set aside as " + aside);
    return true;
  }
  Note(error, path + " is no file and cannot be set aside (system error " + std::to_string(GetLastError()) + ")");
  return false;
}

bool Named(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return NoxNamesEqual(n.c_str(), name.c_str()); });
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end = 0; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// The record of a merge under way: the peer's file, the table and the stamp the desktop takes in
// the statement that merges it. Written whole before that statement, so that it is there whole or
// not at all.
struct MergingRecord {
  std::string peerPath;
  std::string table;
  std::uint32_t stamp = 0;
};

std::string MergingText(const MergingRecord& record) {
  return record.peerPath + "\n" + record.table + "\n" + std::to_string(record.stamp) + "\n";
}

// A stamp written as decimal digits; never 0.
bool ParseStamp(const std::string& line, std::uint32_t* stamp) {
  if (line.empty() || line.size() > 10 || line.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long value = std::stoull(line);
  if (value == 0 || value > 0xFFFFFFFFull) return false;
  *stamp = static_cast<std::uint32_t>(value);
  return true;
}

bool ParseMerging(const std::string& text, MergingRecord* record) {
  const std::vector<std::string> lines = Lines(text);
  std::uint32_t stamp = 0;
  if (lines.size() != 3 || lines[0].empty() || lines[1].empty() || !ParseStamp(lines[2], &stamp) ||
      text.back() != '\n') {
    return false;
  }
  *record = {lines[0], lines[1], stamp};
  return true;
}

// Writes the word beside `path` (the peer's file, or the desktop's with the stamp `bound`) that
// what the peer's marks stand for cannot be told.
std::string MergesUnknownText(std::uint32_t bound) { return bound == 0 ? std::string() : std::to_string(bound) + "\n"; }

bool WriteMergesUnknown(const std::string& path, std::string* error, std::uint32_t bound = 0) {
  const std::string word = MergesUnknownPath(path);
  const std::string text = MergesUnknownText(bound);
  if (win::ReplaceFileWithBytes(word, text.data(), text.size())) return true;
  Note(error, "Cannot write " + word + " (system error " + std::to_string(GetLastError()) + ")");
  return false;
}

// Whatever stands at the name of the word beside `path` but a file (a folder, a link to nothing)
// says it too, and would fail every run that reads or writes the word there: the word, with
// `bound`, takes its place in one step, so that a cut anywhere leaves the word or what said it.
// It is written at the first free name "<word>.unusable[.n]" and swapped with what stood at its
// name, which then stays there. False with the sentence in *error when that cannot be done, which
// stops the pair.
bool PutWordInPlace(const std::string& path, std::uint32_t bound, std::string* log, std::string* error) {
  const std::string word = MergesUnknownPath(path);
  // What the name holds, a link as the link: nothing, a file (through a link too), or other.
  const auto holds = [](const std::string& name, win::NameHolds* what) {
    std::string target;
    if (!win::ResolveWrittenName(name, &target, what)) return false;
    if (*what == win::NameHolds::kNothing && target != win::MapPath(name)) *what = win::NameHolds::kOther;
    return true;
  };
  win::NameHolds there = win::NameHolds::kNothing;
  if (!holds(word, &there)) {
    Note(error, word + " cannot be looked at (system error " + std::to_string(GetLastError()) + ")");
    return false;
  }
  if (there == win::NameHolds::kRegularFile || there == win::NameHolds::kNothing) return true;
  std::string aside = word + kUnusableSuffix;
  for (int n = 2; n <= 100 && (!holds(aside, &there) || there != win::NameHolds::kNothing); ++n) {
    aside = word + kUnusableSuffix + "." + std::to_string(n);
  }
  const std::string text = MergesUnknownText(bound);
  if (!win::ReplaceFileWithBytes(aside, text.data(), text.size()) || !win::ExchangeNames(aside, word)) {
    Note(error, word + " is no file and the word cannot be put in its place (system error " +
                    std::to_string(GetLastError()) + ")");
    return false;
  }
  Note(log, word + " is no file: the word was written in its place, and what stood there set aside as " + aside);
  return true;
}

// What goes first when a companion of the peer's file at `peerPath` is set aside.
BeforeLoss PeerMergesUnknown(const std::string& peerPath) {
  return [peerPath](std::string* error) { return WriteMergesUnknown(peerPath, error); };
}

// What goes first when the record of a merge under way beside the desktop's file at `desktopPath`,
// whose stamp is `stamp`, is set aside: the record may have named any peer of that file, so it
// holds for every peer whose stamp is not later than the desktop's.
BeforeLoss DesktopMergesUnknown(const std::string& desktopPath, std::uint32_t stamp) {
  return [desktopPath, stamp](std::string* error) { return WriteMergesUnknown(desktopPath, error, stamp); };
}

// Adds `table` to the mark of the peer's file, written whole beside it and renamed over it, so
// that no cut leaves a line short. A line an older run left short names nothing and goes; a mark
// that cannot be read is set aside (its word written first) and the mark starts anew.
bool MarkTableMerged(const std::string& peerPath, const std::string& table, std::string* log, std::string* error) {
  const std::string mark = MergedMarkPath(peerPath);
  std::string text;
  switch (ReadSmallFile(mark, kLargestMark, &text)) {
    case SmallFileRead::kNone: text.clear(); break;
    case SmallFileRead::kRead: text.erase(text.find_last_of('\n') + 1); break;
    case SmallFileRead::kTooLarge:
    case SmallFileRead::kFailed:
      if (!SetAside(mark, "cannot be read", log, error, PeerMergesUnknown(peerPath))) return false;
      text.clear();
  }
  text += table + "\n";
  if (win::ReplaceFileWithBytes(mark, text.data(), text.size())) return true;
  Note(error, "Cannot write " + mark + " (system error " + std::to_string(GetLastError()) + ")");
  return false;
}

// The tables a mark names: each line one of `tables` (a table merged twice, by a run and by the
// record it left, is named twice), and after the last line at most the start of one, which a
// mark an older run appended to and was cut in leaves. False for anything else: no mark of this pair's, whose
// lines cannot be trusted to name what was merged.
bool ParseMark(const std::string& text, std::span<const char* const> tables, std::vector<std::string>* named) {
  const auto table = [&](std::string_view name, bool start) {
    return !name.empty() && std::any_of(tables.begin(), tables.end(), [&](const char* t) {
             const std::string_view full = t;
             return start ? name.size() < full.size() && NoxNamesEqual(full.substr(0, name.size()), name)
                          : NoxNamesEqual(full, name);
           });
  };
  *named = Lines(text);
  const std::string_view rest = std::string_view(text).substr(text.find_last_of('\n') + 1);
  return std::all_of(named->begin(), named->end(), [&](const std::string& line) { return table(line, false); }) &&
         (rest.empty() || table(rest, true));
}

// Builds the merged copy beside its place: the staged tables that `marked` names, and the earlier
// copy's other tables. Built from files that stay as they are, it can be built again after a cut.
// The copy takes the staged file's stamp: the peer's when it was staged (see DatabasePair.h).
// A staged file or earlier copy that does not open is set aside, and the copy is built without it.
bool BuildMergedCopy(const std::string& peerPath, const std::vector<std::string>& marked, std::uint16_t byteOrder,
                     CNoxEnvironment* environment, std::string* log, std::string* error, std::uint32_t* systemError) {
  const std::string mergedPath = MergedPeerPath(peerPath);
  const std::string stagedPath = StagedPeerPath(peerPath);
  const std::string partial = mergedPath + kPartialSuffix;
  RemovePartial(partial, error);
  CNoxDatabase peer;
  CNoxDatabase earlier;
  CNoxDatabase built;
  bool earlierThere = FileExists(mergedPath);
  NOX_ERR err = Prepare(peer, stagedPath, byteOrder, environment);
  if (err == NOX_OK) err = peer.Open();
  if (err != NOX_OK) {
    (void)peer.Close();  // nothing written
    return SetAside(stagedPath, "cannot be opened (" + std::to_string(err) + ")", log, error,
                    PeerMergesUnknown(peerPath));
  }
  if (earlierThere) {
    err = Prepare(earlier, mergedPath, byteOrder, environment);
    if (err == NOX_OK) err = earlier.Open();
    if (err != NOX_OK) {
      (void)earlier.Close();  // nothing written
      if (!SetAside(mergedPath, "cannot be opened (" + std::to_string(err) + ")", log, error,
                    PeerMergesUnknown(peerPath))) {
        return false;
      }
      earlierThere = false;
    }
  }
  std::uint32_t stamp = 0;
  err = peer.GetStamp(&stamp);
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
  if (err == NOX_OK) err = built.SetStamp(stamp);
  if (err == NOX_OK) err = built.Close();
  (void)peer.Close();     // only read
  (void)earlier.Close();  // only read
  if (err != NOX_OK) {
    Note(error, EngineText("Cannot build the merged copy", partial, err, built));
    if (systemError) *systemError = built.GetSystemError();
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

// The record of a merge under way beside the desktop's file at `desktopPath`.
std::string MergingPath(const std::string& desktopPath) { return desktopPath + kMergingSuffix; }

}  // namespace

PeerCompanions::PeerCompanions(std::string peerPath, std::uint16_t byteOrder, CNoxEnvironment* environment)
    : peerPath_(std::move(peerPath)), byteOrder_(byteOrder), environment_(environment) {}

std::string PeerCompanions::MergedPath() const { return MergedPeerPath(peerPath_); }

CompanionResult PeerCompanions::Keep(std::span<const char* const> tables, std::string* log, std::string* error,
                                     std::uint32_t* systemError) const {
  const std::string mark = MergedMarkPath(peerPath_);
  const std::size_t logged = log ? log->size() : 0;
  std::string text;
  std::vector<std::string> named;
  const SmallFileRead read = ReadSmallFile(mark, kLargestMark, &text);
  if (read == SmallFileRead::kNone) text.clear();
  if (read != SmallFileRead::kNone && !(read == SmallFileRead::kRead && ParseMark(text, tables, &named))) {
    // Without its record the staged file tells nothing: both go, and what the peer's marks stand
    // for cannot be told.
    if (!SetAside(mark, read == SmallFileRead::kRead ? "names no table of its database" : "cannot be read", log, error,
                  PeerMergesUnknown(peerPath_))) {
      return CompanionResult::kFailed;
    }
    RemovePartial(StagedPeerPath(peerPath_), error);
    return CompanionResult::kSetAside;
  }
  if (!named.empty() && FileExists(StagedPeerPath(peerPath_)) &&
      !BuildMergedCopy(peerPath_, named, byteOrder_, environment_, log, error, systemError)) {
    return CompanionResult::kFailed;
  }
  if (!DeleteFileA(mark.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    Note(error, "Cannot delete " + mark + " (system error " + std::to_string(GetLastError()) + ")");
    return CompanionResult::kFailed;
  }
  RemovePartial(StagedPeerPath(peerPath_), error);
  if (log && log->size() != logged) return CompanionResult::kSetAside;
  return FileExists(MergedPeerPath(peerPath_)) ? CompanionResult::kKept : CompanionResult::kNone;
}

bool PeerCompanions::RecordMerged(const std::string& table, std::string* error) const {
  return MarkTableMerged(peerPath_, table, nullptr, error);
}

bool PeerCompanions::Drop(std::string* error, std::string* stays) const {
  return DropMergedPeer(peerPath_, error, stays);
}

namespace {

// "<digits>-<digits>.tmp": the ending the engine gives a database it builds beside its name; the
// first number is the building process's id (*builder).
bool BuildingEnding(std::string_view rest, std::uint32_t* builder = nullptr) {
  const std::size_t dash = rest.find('-');
  const std::size_t dot = rest.find('.');
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (dash == std::string_view::npos || dot == std::string_view::npos || dash > dot || !digits(rest.substr(0, dash)) ||
      !digits(rest.substr(dash + 1, dot - dash - 1)) || rest.substr(dot) != ".tmp") {
    return false;
  }
  if (builder) *builder = static_cast<std::uint32_t>(std::stoull(std::string(rest.substr(0, dash))));
  return true;
}

}  // namespace

bool PeerCompanions::Leftover(const std::string& peerName, const std::string& name) {
  // What the pair step and its whole copies write beside their place before the rename that
  // puts them there: a partial copy and the engine's building name of each file of the peer's.
  const std::string partial = peerName + kPartialSuffix;
  const std::string mergedPartial = peerName + kMergedPeerSuffix + kPartialSuffix;
  if (name == partial || name == mergedPartial) return true;
  for (const std::string& file : {peerName, partial, peerName + kStagedPeerSuffix, mergedPartial}) {
    if (name.size() > file.size() + 1 && name.compare(0, file.size() + 1, file + ".") == 0 &&
        BuildingEnding(std::string_view(name).substr(file.size() + 1))) {
      return true;
    }
  }
  return false;
}

void PeerCompanions::SweepLeftovers(std::string* log) const {
  const std::size_t slash = peerPath_.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? std::string() : peerPath_.substr(0, slash + 1);
  const std::string peerName = peerPath_.substr(folder.size());
  std::vector<std::string> gone;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((peerPath_ + ".*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && Leftover(peerName, found.cFileName)) {
        gone.push_back(found.cFileName);
      }
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  // The building names of this process are not among them: the sweep runs before it builds any.
  for (const std::string& name : gone) {
    const std::string path = folder + name;
    if (!NoxDeleteDatabaseFile(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      Note(log, "The leftover " + path + " of an earlier run cannot be deleted (system error " +
                    std::to_string(GetLastError()) + ")");
    }
  }
}

std::vector<std::string> PeerCompanions::Suffixes(const std::string& peerSuffix) {
  return {peerSuffix + kMergedPeerSuffix, peerSuffix + kMergedMarkSuffix, peerSuffix + kStagedPeerSuffix,
          peerSuffix + kMergesUnknownSuffix};
}

std::vector<std::string> DesktopCompanionSuffixes(const std::string& desktopSuffix) {
  return {desktopSuffix + kMergingSuffix, desktopSuffix + kMergesUnknownSuffix};
}

bool DesktopLeftover(const std::string& desktopName, const std::string& name, std::uint32_t* builder) {
  if (builder) *builder = 0;
  std::string_view file = name;
  // A journal goes with the file it belongs to, and is as much a leftover as that file.
  const std::string journal = NoxJournalPath("");
  if (file.ends_with(journal)) file.remove_suffix(journal.size());
  const std::string partial = desktopName + kPartialSuffix;
  if (file == partial || file == win::BesidePath(desktopName + kMergingSuffix)) return true;
  return file.size() > partial.size() + 1 && file.starts_with(partial + ".") &&
         BuildingEnding(file.substr(partial.size() + 1), builder);
}

void SweepDesktopLeftovers(const SyncRunLock& held, const std::string& folder, std::string* log) {
  if (!held.Held()) return;
  std::vector<std::string> gone;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((folder + "\\*" + kDatabaseExtension + ".*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      const std::size_t end = name.find(kDatabaseExtension);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || end == std::string::npos) continue;
      const std::string database = name.substr(0, end + std::strlen(kDatabaseExtension));
      std::uint32_t builder = 0;
      if (!IsProductDatabaseName(database) || !DesktopLeftover(database, name, &builder)) continue;
      // A copy still being built by a process that lives is that process's.
      if (builder != 0) {
        if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, builder)) {
          CloseHandle(process);
          continue;
        }
        if (GetLastError() != ERROR_INVALID_PARAMETER) continue;
      }
      gone.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  for (const std::string& name : gone) {
    const std::string path = folder + "\\" + name;
    if (!NoxDeleteDatabaseFile(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      Note(log, "The leftover " + path + " of an earlier run cannot be deleted (system error " +
                    std::to_string(GetLastError()) + ")");
    }
  }
}

CompanionResult SettleMerging(const std::string& desktopPath, std::uint32_t desktopStamp, std::string* log,
                              std::string* error) {
  const std::string path = MergingPath(desktopPath);
  std::string text;
  MergingRecord record;
  switch (ReadSmallFile(path, kLargestMark, &text)) {
    case SmallFileRead::kNone: return CompanionResult::kNone;
    case SmallFileRead::kRead:
      if (ParseMerging(text, &record)) break;
      [[fallthrough]];
    case SmallFileRead::kTooLarge:
    case SmallFileRead::kFailed:
      return SetAside(path, "cannot be read", log, error, DesktopMergesUnknown(desktopPath, desktopStamp))
                 ? CompanionResult::kSetAside
                 : CompanionResult::kFailed;
  }
  // The statement that merged the table gave the desktop the record's stamp, and every later
  // writer of the desktop's stamp settles the record first: the same stamp says it ended.
  if (desktopStamp == record.stamp && !MarkTableMerged(record.peerPath, record.table, log, error)) {
    return CompanionResult::kFailed;
  }
  if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    Note(error, "Cannot delete " + path + " (system error " + std::to_string(GetLastError()) + ")");
    return CompanionResult::kFailed;
  }
  return desktopStamp == record.stamp ? CompanionResult::kKept : CompanionResult::kNone;
}

namespace {

class PairStep {
 public:
  PairStep(PairFile& desktop, PairFile& peer, const PairRules& rules, CNoxEnvironment* environment,
           std::string* error)
      : desktop_(desktop),
        peer_(peer),
        rules_(rules),
        environment_(environment),
        error_(error),
        companions_(peer.path, PeerByteOrder(rules.peer), environment) {}

  PairOutcome Run();

 private:
  std::uint16_t Order(const PairFile& file) const { return &file == &peer_ ? PeerByteOrder(rules_.peer) : 0; }
  bool Fail(const std::string& what, const PairFile& file, NOX_ERR err, const CNoxDatabase& db) {
    Note(error_, EngineText(what, file.path, err, db));
    Blame(file, db.GetSystemError());
    return false;
  }
  // The system's code of a failure goes to the pair's file it was on, or that it was beside.
  void Blame(const PairFile& file, std::uint32_t code) {
    const bool peerSide = &file == &peer_ || (&file != &desktop_ && file.path.rfind(peer_.path, 0) == 0);
    PairFile& side = peerSide ? peer_ : desktop_;
    if (code != 0 && side.systemError == 0) side.systemError = code;
  }
  // The merged copy is a desktop file, written in the desktop's folder: the system's code of a
  // failure to write it is the desktop's (the peer's copy may stand for the other side).
  bool KeepCompanions() {
    std::uint32_t code = 0;
    if (companions_.Keep(rules_.tables, rules_.log, error_, &code) != CompanionResult::kFailed) return true;
    Blame(desktop_, code);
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
    std::uint32_t written = 0;
    if (!ReplaceDatabaseWhole(from, to.path, Order(to), kDataCreator, environment_, error_, &written)) {
      Blame(to, written);
      Blame(&to == &desktop_ ? peer_ : desktop_, from.GetSystemError());
      return false;
    }
    to.changed = true;
    return true;
  }
  bool MergeTables(CNoxDatabase& desktop, CNoxDatabase& peer, MergePairing pairing,
                   CNoxDatabase* mergedCopy = nullptr);
  bool OpenMergedCopy(CNoxDatabase& merged, bool* there);
  bool Stage(CNoxDatabase& peer, const char* table, CNoxDatabase& staged);
  bool StageMarkedTables(CNoxDatabase& peer);
  bool WriteMerging(const MergingRecord& record);
  void DeleteMerging();
  bool Restamp(std::uint32_t stamp);
  bool MarksUnknown(bool* unknown);

  PairFile& desktop_;
  PairFile& peer_;
  const PairRules& rules_;
  CNoxEnvironment* environment_;
  std::string* error_;
  PeerCompanions companions_;
};

// The peer's merged copy, when there is one for the peer's file as it is. One whose stamp is not
// the peer's was made before the peer last took the pair's data with its marks cleared: it goes.
// One that does not open is set aside, and the peer's marks count as new.
bool PairStep::OpenMergedCopy(CNoxDatabase& merged, bool* there) {
  const std::string path = companions_.MergedPath();
  *there = FileExists(path);
  if (!*there) return true;
  NOX_ERR err = Prepare(merged, path, Order(peer_), environment_);
  if (err == NOX_OK) err = merged.Open();
  std::uint32_t stamp = 0;
  if (err == NOX_OK) err = merged.GetStamp(&stamp);
  if (err == NOX_OK && (stamp == 0 || stamp == peer_.stamp)) return true;
  (void)merged.Close();  // only read
  *there = false;
  if (err != NOX_OK) {
    return SetAside(path, "cannot be opened (" + std::to_string(err) + ")", rules_.log, error_,
                    PeerMergesUnknown(peer_.path));
  }
  return companions_.Drop(error_);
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
  if (err != NOX_OK) Blame(peer_, staged.GetSystemError());
  return err == NOX_OK || Fail("Cannot keep the marked rows of table " + std::string(table) + " of", peer_, err, peer);
}

// Every table in which the peer marks rows is staged before the first table is merged, in a file
// that carries the peer's stamp.
bool PairStep::StageMarkedTables(CNoxDatabase& peer) {
  CNoxDatabase staged;
  RemovePartial(StagedPeerPath(peer_.path), error_);
  bool done = true;
  for (const char* table : rules_.tables) done = Stage(peer, table, staged) && done;
  if (!staged.IsOpen()) return done;
  NOX_ERR err = staged.SetStamp(peer_.stamp);
  if (const NOX_ERR closed = staged.Close(); err == NOX_OK) err = closed;
  return (err == NOX_OK || Fail("Cannot close", PairFile{StagedPeerPath(peer_.path)}, err, staged)) && done;
}

bool PairStep::WriteMerging(const MergingRecord& record) {
  const std::string text = MergingText(record);
  if (win::ReplaceFileWithBytes(MergingPath(desktop_.path), text.data(), text.size())) return true;
  Note(error_, "Cannot write " + MergingPath(desktop_.path) + " (system error " + std::to_string(GetLastError()) + ")");
  Blame(desktop_, GetLastError());
  return false;
}

void PairStep::DeleteMerging() {
  const std::string path = MergingPath(desktop_.path);
  if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    Note(error_, "Cannot delete " + path + " (system error " + std::to_string(GetLastError()) + ")");
  }
}

bool PairStep::MergeTables(CNoxDatabase& desktop, CNoxDatabase& peer, MergePairing pairing, CNoxDatabase* mergedCopy) {
  // The staged file of an earlier run was taken into the merged copy when this step began.
  if (rules_.markMerged && !StageMarkedTables(peer)) return false;
  bool merged = true;
  bool stampedPast = false;
  for (const char* table : rules_.tables) {
    TableMergeResult result;
    std::string text;
    const auto merge = [&] {
      return MergeTable(peer, desktop, table, rules_.cascade, rules_.bulk, rules_.conflictRule, &result, &text,
                        rules_.peer, pairing, mergedCopy);
    };
    // A merge that is recorded gives the desktop a stamp of its own in the statement that changes
    // it by the table, named first in the record of the merge under way: the next run tells by
    // the stamp whether that statement ended (SettleMerging), whatever cut this one in between.
    std::uint32_t stamp = 0;
    if (rules_.markMerged) {
      stamp = NextSyncStamp(desktop_.stamp, desktop_.stamp);
      if (!WriteMerging({peer_.path, table, stamp})) {
        merged = false;
        continue;
      }
    }
    // A device's rows come into the desktop unmarked (see TableMerge.h), so a HotSync must not
    // pair the desktop by place with a mirror that left its last sync with it: in the same
    // statement as the first table it writes, the desktop takes a stamp past its own, which no
    // mirror holds, and each HotSync until the device sync ends pairs by key. A recorded merge
    // gives it one with every table.
    const bool statement = rules_.markMerged || rules_.peer == MergePeer::kDevice;
    const NOX_ERR failed = !statement ? merge() : NoxStatement(desktop.GetHandle(), [&] {
      const NOX_ERR err = merge();
      if (err != NOX_OK) return err;
      // A table that left the desktop as it was leaves its stamp too: a run that changes nothing
      // writes nothing.
      if (!result.desktopChanged || (stamp == 0 && stampedPast)) {
        stamp = 0;
        return err;
      }
      if (stamp == 0) stamp = NextSyncStamp(desktop_.stamp, desktop_.stamp);
      const NOX_ERR stamped = desktop.SetStamp(stamp);
      if (stamped != NOX_OK) text = EngineText("Cannot stamp", desktop_.path, stamped, desktop);
      return stamped;
    });
    if (failed == NOX_OK && stamp != 0) {
      stampedPast = true;
      desktop_.stamp = stamp;
    }
    peer_.changed = peer_.changed || result.handheldChanged;
    desktop_.changed = desktop_.changed || result.desktopChanged;
    if (failed != NOX_OK) {
      Note(error_, desktop_.path + ": " + text);
      Blame(desktop_, desktop.GetSystemError());
      Blame(peer_, peer.GetSystemError());
      merged = false;
    } else if (rules_.markMerged && !companions_.RecordMerged(table, error_)) {
      Blame(peer_, GetLastError());
      merged = false;
      continue;  // the record stays for the next run to settle
    }
    if (rules_.markMerged) DeleteMerging();
  }
  return merged;
}

// Whether what the peer's marks stand for cannot be told: a companion of the peer's file that
// told it was set aside since the peer last took the pair's data (the word beside the peer's
// file), or a record of a merge under way was set aside while the peer's stamp was not later than
// the desktop's (the word beside the desktop's file, which any peer may have been merging). A
// folder or a link at a word's name (PutWordInPlace), or a word beside the desktop that cannot be
// read, still says it: the word is written anew.
bool PairStep::MarksUnknown(bool* unknown) {
  *unknown = FileExists(MergesUnknownPath(peer_.path));
  const std::string word = MergesUnknownPath(desktop_.path);
  std::string text;
  std::uint32_t bound = 0;
  switch (ReadSmallFile(word, kLargestMark, &text)) {
    case SmallFileRead::kNone: return true;
    case SmallFileRead::kRead:
      if (const std::vector<std::string> lines = Lines(text); lines.size() == 1 && ParseStamp(lines[0], &bound)) break;
      [[fallthrough]];
    case SmallFileRead::kTooLarge:
    case SmallFileRead::kFailed:
      // Whatever stamp it held, the desktop's is not earlier.
      bound = desktop_.stamp;
      if (!WriteMergesUnknown(desktop_.path, error_, bound)) return false;
      Note(rules_.log, word + " could not be read: it was written anew with the desktop's stamp");
  }
  *unknown = *unknown || !SyncStampLater(peer_.stamp, bound);
  return true;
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
  if (rules_.markMerged) {
    companions_.SweepLeftovers(rules_.log);
    // The words first: each set-aside below may have to write one. Whatever stood at a word's name
    // said it too; beside the desktop, for peers up to the desktop's stamp.
    if (!PutWordInPlace(peer_.path, 0, rules_.log, error_) ||
        (desktopThere && !PutWordInPlace(desktop_.path, desktop_.stamp, rules_.log, error_))) {
      return PairOutcome::kFailed;
    }
    const BeforeLoss peerLoss = PeerMergesUnknown(peer_.path);
    const std::pair<std::string, BeforeLoss> names[] = {
        {MergingPath(desktop_.path), DesktopMergesUnknown(desktop_.path, desktop_.stamp)},
        {MergedMarkPath(peer_.path), peerLoss},
        {StagedPeerPath(peer_.path), peerLoss},
        {MergedPeerPath(peer_.path), peerLoss},
        {MergedPeerPath(peer_.path) + kPartialSuffix, nullptr},
    };
    for (const auto& [path, before] : names) {
      if (!FreeName(path, rules_.log, error_, before)) return PairOutcome::kFailed;
    }
  }
  // What an earlier run staged and merged joins the merged copy before this run stages anew, once
  // the record of a merge it left under way says whether that merge ended.
  if (rules_.markMerged &&
      ((desktopThere && SettleMerging(desktop_.path, desktop_.stamp, rules_.log, error_) == CompanionResult::kFailed) ||
       !KeepCompanions())) {
    return PairOutcome::kFailed;
  }

  if (!desktopThere || !peerThere) {
    // Only the side that is missing is made.
    if (!(desktopThere ? Replace(desktop, peer_) : Replace(peer, desktop_))) return PairOutcome::kFailed;
  } else if (desktop_.stamp == peer_.stamp && rules_.peerEnded) {
    if (!MergeTables(desktop, peer, MergePairing::kByPlace)) return PairOutcome::kFailed;
  } else {
    CNoxDatabase merged;
    bool mergedThere = false;
    bool marksUnknown = false;
    if (!OpenMergedCopy(merged, &mergedThere) || (rules_.markMerged && !MarksUnknown(&marksUnknown)) ||
        !MergeTables(desktop, peer, marksUnknown ? MergePairing::kPeerMarksMayBeMerged : MergePairing::kPeerChangesByKey,
                     mergedThere ? &merged : nullptr)) {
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
    if (file.systemError == 0) file.systemError = db.GetSystemError();
    return false;
  }
  file.changed = true;
  return true;
}

NOX_ERR StampAndClear(CNoxDatabase& db, std::uint32_t stamp) {
  return NoxStatement(db.GetHandle(), [&] {
    const NOX_ERR stamped = db.SetStamp(stamp);
    return stamped != NOX_OK ? stamped : db.HotSyncClearRec(false);
  });
}

bool ReplaceDatabaseWhole(CNoxDatabase& source, const std::string& targetPath, std::uint16_t byteOrder,
                          std::uint32_t creator, CNoxEnvironment* environment, std::string* error,
                          std::uint32_t* systemError) {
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
    if (systemError) *systemError = copy.GetSystemError();
    (void)copy.Close();  // the copy is discarded whole below; its close has nothing to keep
    RemovePartial(partial, error);
    return false;
  }
  if (!NoxReplaceDatabaseFile(partial.c_str(), targetPath.c_str())) {
    const DWORD code = GetLastError();
    Note(error, "Cannot replace " + targetPath + " (system error " + std::to_string(code) + ")");
    if (systemError) *systemError = code;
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
