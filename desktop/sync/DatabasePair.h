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
// rows, as it is before the merge, in a file beside the peer's, and names each table it merged in
// a mark there. The next pair step first keeps the staged tables that the mark names as the
// pair's merged copy, beside the tables an earlier merged copy held (KeepMergedPeer). A pair going
// by key passes over each row the peer marks that the merged copy's table holds as it is (or, for
// a deletion, does not hold): the peer's value that a run already brought in. Once the peer holds
// the pair's data with its marks cleared, they all go (DropMergedPeer).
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

struct PairFile {
  std::string path;        // the engine file, as a Windows path
  bool changed = false;    // set when the pair step changed this file
  std::uint32_t stamp = 0;  // the sync stamp the pair step found on it or gave it (0 when it was not there)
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

inline constexpr char kMergedPeerSuffix[] = ".merged";
inline constexpr char kMergedMarkSuffix[] = ".merged-mark";
inline constexpr char kStagedPeerSuffix[] = ".staged";

// The merged copy, the staged file and the mark of the peer's file at `peerPath` go. False with a
// sentence in *error.
[[nodiscard]] bool DropMergedPeer(const std::string& peerPath, std::string* error);
// The merged copy of the peer's file at `peerPath`, the mark of the tables merged, and the staged file.
std::string MergedPeerPath(const std::string& peerPath);
std::string MergedMarkPath(const std::string& peerPath);
std::string StagedPeerPath(const std::string& peerPath);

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
// False with a sentence in *error; the target is then as it was.
[[nodiscard]] bool ReplaceDatabaseWhole(CNoxDatabase& source, const std::string& targetPath, std::uint16_t byteOrder,
                                        std::uint32_t creator, CNoxEnvironment* environment, std::string* error);

// Deletes, in `folder`, every file named DailyDB<n> followed by one of `suffixes` (".wde",
// ".wde.dev", ".pde", ...) whose plan n is not in `plans` (plan 0 stays). Names of files that
// could not be deleted go to *failures.
void RemoveStaleDailyFiles(const std::string& folder, const std::vector<std::uint16_t>& plans,
                           std::span<const char* const> suffixes, std::vector<std::string>* failures);
