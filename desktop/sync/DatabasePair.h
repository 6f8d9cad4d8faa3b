// One product database pair of a sync: the desktop's database and its peer, the desktop copy of
// the same database on the other side (the handheld's mirror, in handheld byte order, for the
// HotSync conduit; the device copy, in desktop byte order, for the device sync provider). Both
// sync programs make a pair agree through here, over the row walk of desktop/sync/TableMerge.h.
//
// A pair whose files are both there is merged table by table. While the two files carry the
// stamp this peer's last sync left on both, the desktop's change flags say what changed on the
// desktop since then, and both change logs list the same rows at the same places: the walk pairs
// them by place. A desktop stamp that is not the peer's says that something else wrote the
// desktop database since (the other sync program, which consumed the desktop's change flags, or
// a reinstall or upgrade, which put other rows at other places): the flags and the places no
// longer tell, so the desktop's rows stand for everything the peer did not change, the peer's
// changed rows come in by their key, and the peer copy is then replaced whole by the desktop
// database, which puts both files' logs in step again.
//
// Equal stamps tell only when the peer's file is what an ended run left: a run cut after it gave
// the peer its new stamp leaves the desktop without it, and another run may give the desktop that
// very stamp (a clock behind the stamps, two runs in one second). So the caller says whether the
// peer's file comes from a run that ended (PairRules::peerEnded); a pair whose peer does not goes
// by key, whatever the stamps say.
//
// A run cut after a table's merge, before the peer got its file back, leaves the peer's change
// marks on rows the desktop already holds; a later edit or deletion of such a row elsewhere would
// lose to them. So the pair step (PairRules::markMerged) stages each table in which the peer marks
// rows, as it is before the merge and with the peer's stamp, in a file beside the peer's, and
// names each table it merged in a mark there. What the mark must say cannot wait for the merge to
// end: before each table's merge, a record beside the desktop's file names the table and a stamp
// the desktop takes in the very statement that merges it. The next pair step over that desktop
// file (SettleMerging) finds the record: the desktop holding its stamp says the merge ended, and
// the table joins the mark; any other stamp says it did not (every writer of a desktop's stamp
// settles the record first). The step then keeps the staged tables that the mark names as the
// pair's merged copy, beside the tables an earlier merged copy held (PeerCompanions::Keep). A pair
// going by key passes over each row the peer marks that the merged copy's table holds as it is
// (or, for a deletion, does not hold): the peer's value that a run already brought in. Once the
// peer holds the pair's data with its marks cleared, they all go (PeerCompanions::Drop); a merged
// copy whose stamp is no longer the peer's is what a run cut before that left, and goes too.
//
// A companion the step cannot use (a file that cannot be read or opened, a mark with a line that
// names no table of the pair's) never stops its pair for good: it is renamed aside as
// "<name>.unusable", the step says so in PairRules::log, and the pair goes on without it. What it
// told is then unknown: some of the peer's marks may stand for changes a cut run already brought
// into the desktop, which the desktop may have changed or deleted since. So before it goes (a cut
// in between leaves one or the other), a word is written that the peer's marks cannot be told
// apart: beside the peer's file for a companion of the peer's, where it stays until the peer
// takes the pair's data (PeerCompanions::Drop); beside the desktop's file, with the desktop's
// stamp, for a record of a merge under way, which may have named any peer of that file: it holds
// for each peer whose stamp is not later. While it holds, a pair going by key lets the desktop's
// own changes stand against the peer's marks (MergePairing::kPeerMarksMayBeMerged): a row the
// desktop marks changed keeps the desktop's value and a row the desktop deleted stays deleted,
// while every other change of the peer's crosses. The desktop's marks name only its own changes
// (a row a merge brings in does not count, see TableMerge.h), so nothing of either side is then
// undone by a mark a cut run had already merged; a row changed on both sides is taken as the
// desktop's later edit, whatever the conflict rule.
//
// A file that is there but does not open is a failure of its pair, named, and both files stay
// as they are: it is never taken for a missing side and overwritten. Only a side that does not
// exist is made, as a whole copy of the other. Every whole copy is made beside the file it
// replaces and renamed over it once complete, so a failure never costs the older file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "desktop/sync/TableMerge.h"

class CNoxDatabase;
class CNoxEnvironment;
class SyncRunLock;

struct PairFile {
  std::string path;        // the engine file, as a Windows path
  bool changed = false;    // set when the pair step changed this file
  std::uint32_t stamp = 0;  // the sync stamp the pair step found on it or gave it (0 when it was not there)
  // The system's error code of a failure on this file or a file the step writes beside it (a full
  // disk, ERROR_FILE_CORRUPT for a damaged file); 0 when the system named none. See SyncFailure.h.
  std::uint32_t systemError = 0;
};

// How a pair is merged: the peer's kind and byte order, the tables (parents first) and their
// rules, and whether the step restamps at once.
struct PairRules {
  MergePeer peer = MergePeer::kDevice;
  std::span<const char* const> tables;
  MergeCascade cascade = MergeCascade::kNone;
  bool bulk = true;
  int conflictRule = kConflictNeither;
  // False when the peer's file may hold what a run that did not end left there (see above): the
  // pair then goes by key even when both stamps are equal.
  bool peerEnded = true;
  // True: the peer's marked tables are staged and each table merged is named in the mark beside
  // the peer's file (see above).
  bool markMerged = false;
  // True: a pair that changed gets a new stamp on both files and its change flags cleared here.
  // False: the caller does it (StampPairFile) once the peer's side holds the data, so that a run
  // cut before then leaves the desktop's change flags for the next run.
  bool restamp = true;
  // Where the step says what it set aside (see above); none: it is not said.
  std::string* log = nullptr;
};

enum class PairOutcome {
  kMerged,   // both files hold the same rows (nothing may have changed)
  kNoFiles,  // neither file is there: nothing was made
  kFailed,   // see *error; both files as far as the step got, change flags kept
};

// The byte order of the peer's files: 1 (big-endian) for a handheld mirror.
[[nodiscard]] inline std::uint16_t PeerByteOrder(MergePeer peer) { return peer == MergePeer::kHandheld ? 1 : 0; }

[[nodiscard]] PairOutcome MergeDatabasePair(PairFile& desktop, PairFile& peer, const PairRules& rules,
                                            CNoxEnvironment* environment, std::string* error);

enum class CompanionResult {
  kKept,      // a companion is there and holds what the next step needs
  kNone,      // nothing was there, or nothing is left that tells anything
  kSetAside,  // one could not be used: set aside and said in the log; the pair goes on
  kFailed,    // see *error; the pair stops this run
};

// The one owner of the companions of a peer's file: the staged file, the mark of the tables
// merged and the merged copy (see above). Nothing else names them or decides when they go.
class PeerCompanions {
 public:
  PeerCompanions(std::string peerPath, std::uint16_t byteOrder, CNoxEnvironment* environment);

  // The staged tables that the mark names join the merged copy, which keeps its other tables; the
  // mark and the staged file go. kKept when a merged copy is there afterwards. A mark is read only
  // when each of its lines names one of `tables` (the pair's); any other is set aside. A copy that
  // cannot be written leaves the system's code of the failure in *systemError (when given).
  [[nodiscard]] CompanionResult Keep(std::span<const char* const> tables, std::string* log, std::string* error,
                                     std::uint32_t* systemError = nullptr) const;
  // Adds `table` to the mark.
  [[nodiscard]] bool RecordMerged(const std::string& table, std::string* error) const;
  // Every companion goes, the mark last: left alone, it names no staged table to keep. For a peer
  // that holds the pair's data with its marks cleared, or a peer file that is gone.
  // `stays`: the path of the companion that could not be deleted.
  [[nodiscard]] bool Drop(std::string* error, std::string* stays = nullptr) const;
  std::string MergedPath() const;
  // Whether the file `name`, in the folder of a peer file named `peerName`, is what a cut run of a
  // pair step left before a rename (a partial copy, a database half built), and only that.
  static bool Leftover(const std::string& peerName, const std::string& name);
  // Deletes those leftovers beside the peer's file; one that cannot be deleted is said in `log`.
  void SweepLeftovers(std::string* log) const;
  // The endings of every companion of a peer file ending in `peerSuffix`, for a sweep of the
  // files of a database that is gone.
  static std::vector<std::string> Suffixes(const std::string& peerSuffix);

 private:
  std::string peerPath_;
  std::uint16_t byteOrder_;
  CNoxEnvironment* environment_;
};

// The endings of the companions of a desktop file ending in `desktopSuffix` (the record of a
// merge under way), for the same sweep.
std::vector<std::string> DesktopCompanionSuffixes(const std::string& desktopSuffix);

// Whether the file `name`, in the desktop folder, is what a cut sync run left beside the product
// database `desktopName` ("FoodDB.wde") before a rename, and only that: the whole copy the pair
// step writes beside it ("<db>.tmp"), the engine's name for that copy while it is built
// ("<db>.tmp.<pid>-<n>.tmp", *builder its process), the record of a merge under way not yet
// renamed into place, or a journal of one of these. The desktop program writes none of these
// names: the engine's name for a database it builds itself ("<db>.<pid>-<n>.tmp") is not one.
[[nodiscard]] bool DesktopLeftover(const std::string& desktopName, const std::string& name,
                                   std::uint32_t* builder = nullptr);
// Deletes in the desktop folder `folder` what DesktopLeftover names beside each product database,
// but a file a living process still builds. Only under the folder's sync run lock, which every
// sync run holds while it writes such a name; one that cannot be deleted is said in `log`.
void SweepDesktopLeftovers(const SyncRunLock& held, const std::string& folder, std::string* log);

// Settles the record of a merge under way that a cut run left beside the desktop's file at
// `desktopPath`, whose stamp is `desktopStamp`: the table it names joins its peer's mark when the
// desktop holds the record's stamp, and the record goes. kKept when the merge had ended.
[[nodiscard]] CompanionResult SettleMerging(const std::string& desktopPath, std::uint32_t desktopStamp,
                                            std::string* log, std::string* error);

// Writes `stamp` into the file and clears its change flags (the file in `byteOrder`), both in one
// statement, so that a run stopped in between never leaves the new stamp over the old flags: those
// would be walked by place against a peer whose log the same stamp says is in step. Marks it
// changed. False with a sentence in *error.
[[nodiscard]] bool StampPairFile(PairFile& file, std::uint16_t byteOrder, std::uint32_t stamp,
                                 CNoxEnvironment* environment, std::string* error);
// The same on a database already open: the stamp and the cleared flags in one statement.
[[nodiscard]] NOX_ERR StampAndClear(CNoxDatabase& db, std::uint32_t stamp);

// Replaces the desktop file at `targetPath` (of `creator`, type "DATA") with a whole copy of
// `source` in `byteOrder`: the copy is written beside it and renamed over it once complete.
// False with a sentence in *error, and the system's error code of a failure to write the copy in
// *systemError when the system named one; the target is then as it was.
[[nodiscard]] bool ReplaceDatabaseWhole(CNoxDatabase& source, const std::string& targetPath, std::uint16_t byteOrder,
                                        std::uint32_t creator, CNoxEnvironment* environment, std::string* error,
                                        std::uint32_t* systemError = nullptr);

// Deletes, in `folder`, every file named DailyDB<n> followed by one of `suffixes` (".wde",
// ".wde.dev", ".pde", ...) whose plan n is not in `plans` (plan 0 stays). Names of files that
// could not be deleted go to *failures.
void RemoveStaleDailyFiles(const std::string& folder, const std::vector<std::uint16_t>& plans,
                           std::span<const char* const> suffixes, std::vector<std::string>* failures);
