/*
 * Brings a desktop database and its device copy to the same rows. Run reads both sync stamps and
 * then takes one of two ways: ReplaceWhole when a file is missing or the stamps differ,
 * MergeTables when they are equal. Both ways set the changed marks in the caller's PairFile
 * objects, and a mark on either side leads to Restamp as the last step. A failure ends the run
 * before that step, with its text added to the caller's error string.
 */
#include "syncprovider/PairMerge.h"

#include <algorithm>
#include <cstdint>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/TableMerge.h"
#include "engine/NoxClasses.h"
#include "platform/win/WinFile.h"

namespace {

constexpr char kDatabaseType[] = "DATA";
constexpr char kPartialExtension[] = ".tmp";

class PairMerger {
 public:
  PairMerger(PairFile& desktop, PairFile& copy, CNoxEnvironment* environment, std::string* error)
      : desktop_(desktop), copy_(copy), environment_(environment), error_(error) {}

  PairMergeResult Run(int conflictRule, std::span<const char* const> tables);

 private:
  // Each database object here passes through this before it is opened, copied into or asked for
  // its stamp, so both sides use the same byte order, storage kind, creator and type.
  [[nodiscard]] NOX_ERR Prepare(CNoxDatabase& db, const std::string& path) const {
    db.SetByteOrder(0);
    db.SetStorageKind(ZPO_KIND_DESKTOP);
    return db.SetParams(kDataCreator, path.c_str(), kDatabaseType, environment_);
  }
  // The result is false in every case, so a caller can end with "return Fail(...)".
  bool Fail(const std::string& what, const std::string& path, NOX_ERR err, const CNoxDatabase& db) {
    std::string text = what + " " + path + " (" + std::to_string(err) + ")";
    if (const char* engine = db.GetErrorText(); engine && *engine) text += std::string(": ") + engine;
    Note(text);
    return false;
  }
  // Messages gather one to a line after any text the caller's string already holds; with a null
  // error_ they are dropped.
  void Note(const std::string& text) {
    if (!error_) return;
    if (!error_->empty()) *error_ += "\n";
    *error_ += text;
  }
  bool ReadStamp(const PairFile& file, std::uint32_t* stamp);
  bool ReplaceWhole(const PairFile& from, PairFile& to);
  bool MergeTables(int conflictRule, std::span<const char* const> tables);
  bool Restamp(std::uint32_t stamp);

  PairFile& desktop_;
  PairFile& copy_;
  CNoxEnvironment* environment_;
  std::string* error_;
};

bool PairMerger::ReadStamp(const PairFile& file, std::uint32_t* stamp) {
  CNoxDatabase db;
  NOX_ERR err = Prepare(db, file.path);
  if (err == NOX_OK) err = db.GetStamp(stamp);
  return err == NOX_OK || Fail("The sync stamp cannot be read from", file.path, err, db);
}

bool PairMerger::ReplaceWhole(const PairFile& from, PairFile& to) {
  CNoxDatabase source;
  NOX_ERR err = Prepare(source, from.path);
  if (err == NOX_OK) err = source.Open();
  if (err != NOX_OK) return Fail("Cannot open", from.path, err, source);
  // Beside the target, so the rename below stays on one volume; MoveFileExA without
  // MOVEFILE_COPY_ALLOWED cannot cross volumes.
  const std::string partial = to.path + kPartialExtension;
  CNoxDatabase target;
  err = Prepare(target, partial);
  if (err == NOX_OK) err = source.CopyTo(&target, true);
  // Both are closed before the partial file is deleted or renamed, since Windows may refuse either
  // on a file still held open.
  target.Close();
  source.Close();
  if (err != NOX_OK) {
    DeleteFileA(partial.c_str());
    return Fail("Cannot copy " + from.path + " into", partial, err, target);
  }
  if (!MoveFileExA(partial.c_str(), to.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    // Taken before DeleteFileA, which could overwrite the error code.
    const DWORD code = GetLastError();
    DeleteFileA(partial.c_str());
    Note("Cannot replace " + to.path + " (system error " + std::to_string(code) + ")");
    return false;
  }
  to.changed = true;
  return true;
}

bool PairMerger::MergeTables(int conflictRule, std::span<const char* const> tables) {
  CNoxDatabase desktop;
  CNoxDatabase copy;
  NOX_ERR err = Prepare(desktop, desktop_.path);
  if (err == NOX_OK) err = desktop.Open();
  if (err != NOX_OK) return Fail("Cannot open", desktop_.path, err, desktop);
  err = Prepare(copy, copy_.path);
  if (err == NOX_OK) err = copy.Open();
  if (err != NOX_OK) return Fail("Cannot open", copy_.path, err, copy);
  bool merged = true;
  for (const char* table : tables) {
    TableMergeResult result;
    std::string text;
    const NOX_ERR failed =
        MergeTable(copy, desktop, table, MergeCascade::kNone, true, conflictRule, &result, &text, MergePeer::kDevice);
    // Recorded before the failure check, because a table that failed may already have changed
    // rows. A failed table does not stop the ones after it, but it makes the whole result false.
    copy_.changed = copy_.changed || result.handheldChanged;
    desktop_.changed = desktop_.changed || result.desktopChanged;
    if (failed != NOX_OK) {
      Note(desktop_.path + ": " + text);
      merged = false;
    }
  }
  return merged;
}

bool PairMerger::Restamp(std::uint32_t stamp) {
  for (PairFile* file : {&desktop_, &copy_}) {
    CNoxDatabase db;
    NOX_ERR err = Prepare(db, file->path);
    if (err == NOX_OK) err = db.Open();
    if (err == NOX_OK) err = db.SetStamp(stamp);
    if (err == NOX_OK) err = db.HotSyncClearRec(false);
    if (err != NOX_OK) return Fail("Cannot stamp and clear", file->path, err, db);
    // Both files get the mark, even if the merge changed only one: the device must receive the new
    // stamp as well, or the stamps would differ at the next run.
    file->changed = true;
  }
  return true;
}

PairMergeResult PairMerger::Run(int conflictRule, std::span<const char* const> tables) {
  const bool desktopThere = FileExists(desktop_.path);
  const bool copyThere = FileExists(copy_.path);
  if (!desktopThere && !copyThere) return PairMergeResult::kNoFiles;
  std::uint32_t desktopStamp = 0;
  std::uint32_t copyStamp = 0;
  // An unreadable stamp must end the run here; left at 0 it would look like the lower side, and
  // the other file would replace this one.
  if ((desktopThere && !ReadStamp(desktop_, &desktopStamp)) || (copyThere && !ReadStamp(copy_, &copyStamp))) {
    return PairMergeResult::kFailed;
  }

  if (!desktopThere || !copyThere || desktopStamp != copyStamp) {
    // With stamps 5 on the desktop and 7 on the copy, the copy replaces the desktop. With no
    // desktop file the copy wins whatever its stamp, and with no copy the desktop does.
    const bool desktopWins = !copyThere || (desktopThere && desktopStamp > copyStamp);
    if (!(desktopWins ? ReplaceWhole(desktop_, copy_) : ReplaceWhole(copy_, desktop_))) return PairMergeResult::kFailed;
  } else if (!MergeTables(conflictRule, tables)) {
    return PairMergeResult::kFailed;
  }
  // The new stamp follows from the higher of the two, 7 for stamps 5 and 7; a missing file counts
  // as 0. An equal pair in which nothing changed keeps its stamp and, unless the caller set a
  // mark, stays unmarked.
  if ((desktop_.changed || copy_.changed) && !Restamp(NextSyncStamp(std::max(desktopStamp, copyStamp)))) {
    return PairMergeResult::kFailed;
  }
  return PairMergeResult::kMerged;
}

}  // namespace

PairMergeResult MergeDatabasePair(PairFile& desktop, PairFile& copy, CNoxEnvironment* environment, int conflictRule,
                                  std::span<const char* const> tables, std::string* error) {
  PairMerger merger(desktop, copy, environment, error);
  return merger.Run(conflictRule, tables);
}
