// The merge of every product database pair of a HotSync run, and the removal of the daily
// databases of plans that are gone.
//
// A pair that fails part way (a table's merge, a whole copy, a pair that does not open) is
// recorded in the report and marked mergeFailed on both lists, so that the run keeps both files'
// change flags and the next run pairs the same rows again. A whole copy only makes a file that is
// not there: a daily database found on one side only lands in a file of its own plan, and one
// whose file is there after all is merged with it.
#include "conduit/Merge.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "conduit/ConduitSettings.h"
#include "conduit/Transfer.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/UserDB.h"
#include "desktop/sync/DatabasePair.h"
#include "desktop/sync/SyncFailure.h"
#include "desktop/sync/TableMerge.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxTypes.h"

namespace {

constexpr char kUnit[] = "Merge.cpp";
constexpr char kDatabaseType[] = "DATA";

// The tables of one kind of database, parents first, and how its rows go over.
struct TableSet {
  const char* const* tables;
  std::size_t count;
  MergeCascade cascade;
  bool bulk;
};
constexpr TableSet kDailySet{kDailyMergeTables, std::size(kDailyMergeTables), MergeCascade::kNone, true};

struct FixedDatabase {
  int slot;
  bool MergeSwitches::*on;
  const char* status;
  int position;
  TableSet set;
};
constexpr FixedDatabase kFixedDatabases[] = {
    {kSyncFoodSlot, &MergeSwitches::food, "Merging the Food Database...", 40,
     {kFoodMergeTables, std::size(kFoodMergeTables), MergeCascade::kFood, true}},
    {kSyncExerciseSlot, &MergeSwitches::exercise, "Merging the Exercise Database...", 55,
     {kExerciseMergeTables, std::size(kExerciseMergeTables), MergeCascade::kExercise, true}},
    {kSyncUserSlot, &MergeSwitches::user, "Merging the User Database...", 60,
     {kUserMergeTables, std::size(kUserMergeTables), MergeCascade::kUser, false}},
};

// The desktop name without its four-character extension: the handheld's name of the database.
std::string HandheldNameOf(const std::string& desktopName) {
  return desktopName.size() > 4 ? desktopName.substr(0, desktopName.size() - 4) : desktopName;
}

void Recount(SyncDbList& list) {
  list.count = 0;
  for (int i = 0; i < kSyncDbSlots; ++i) {
    if (list.entries[i].Used()) list.count = i + 1;
  }
}

class PairMerge {
 public:
  PairMerge(const std::string& folder, const std::string& mirrorFolder, CNoxEnvironment* environment,
            int conflictRule, RunReport& report)
      : folder_(folder), mirrorFolder_(mirrorFolder), environment_(environment), rule_(conflictRule), report_(report) {}

  // Both entries name a database: merged table by table.
  void Both(SyncDbEntry& desktop, SyncDbEntry& handheld, const TableSet& set) {
    // Pair records its own failure in the run's report.
    (void)Pair(desktop.name, handheld.name, set, &desktop, &handheld);
  }
  // Only the handheld has it: the desktop gets a database of its own name. False when nothing
  // was made (recorded).
  bool HandheldOnly(SyncDbEntry& desktop, SyncDbEntry& handheld, const TableSet& set) {
    SyncDbEntry made;
    made.kind = NOX_KIND_DESKTOP;
    made.name = handheld.name + kDatabaseExtension;
    if (!Pair(made.name, handheld.name, set, &made, &handheld)) return false;
    desktop = made;
    return true;
  }
  // Only the desktop has it: its mirror is made from it. A mirror left from before stands for a
  // handheld database that is gone, deleted on the handheld or by a write-back cut before it
  // wrote the database again, after the merge had reached the desktop: it holds nothing the
  // desktop lacks, and its change log, taken for the handheld's edits, would undo every later
  // edit of those rows.
  bool DesktopOnly(SyncDbEntry& desktop, SyncDbEntry& handheld, const TableSet& set) {
    SyncDbEntry made;
    made.kind = NOX_KIND_HANDHELD;
    made.name = HandheldNameOf(desktop.name);
    if (std::string stays; !DeleteMirror(mirrorFolder_, made.name, &stays)) {
      Fail(__LINE__, desktop.name + " was not merged: the earlier mirror '" + stays + "' cannot be deleted", &desktop);
      return false;
    }
    if (!Pair(desktop.name, made.name, set, &desktop, &made)) return false;
    handheld = made;
    return true;
  }

  void Fail(int line, const std::string& text, SyncDbEntry* a, SyncDbEntry* b = nullptr) {
    report_.Failure(kUnit, line, text);
    if (a) a->mergeFailed = true;
    if (b) b->mergeFailed = true;
  }

 private:
  // The pair step over the desktop file and the mirror; the write-back stamps and clears them
  // once the handheld holds the data.
  bool Pair(const std::string& desktopName, const std::string& handheldName, const TableSet& set,
            SyncDbEntry* desktop, SyncDbEntry* handheld) {
    PairFile local{RunFilePath(folder_, desktopName)};
    PairFile mirror{RunFilePath(mirrorFolder_, handheldName, kMirrorExtension)};
    PairRules rules;
    rules.peer = MergePeer::kHandheld;
    rules.tables = std::span<const char* const>(set.tables, set.count);
    rules.cascade = set.cascade;
    rules.bulk = set.bulk;
    rules.conflictRule = rule_;
    rules.peerEnded = handheld->mirrorKept;
    // The handheld keeps its marks until the write-back: a run cut before then leaves what this
    // one brought in for the next to tell apart.
    rules.markMerged = true;
    rules.restamp = false;
    std::string log;
    rules.log = &log;
    std::string error;
    const PairOutcome outcome = MergeDatabasePair(local, mirror, rules, environment_, &error);
    if (!log.empty()) report_.Note(kUnit, __LINE__, log);
    desktop->changed = desktop->changed || local.changed;
    handheld->changed = handheld->changed || mirror.changed;
    if (outcome == PairOutcome::kMerged) return true;
    if (outcome == PairOutcome::kNoFiles) error = "Neither " + local.path + " nor " + mirror.path + " is there";
    // The mirror is the desktop's copy of the handheld's database, made again by each download.
    const std::string words = PairFailureWords(local, mirror, MergePeer::kHandheld, handheldName, false);
    // The engine's own words name neither side: they go to the log only, beside the system's.
    if (!words.empty()) LogConduitError(kUnit, __LINE__, error.c_str());
    Fail(__LINE__, desktopName + " was not merged: " + (words.empty() ? error : words), desktop, handheld);
    return false;
  }

  const std::string& folder_;
  const std::string& mirrorFolder_;
  CNoxEnvironment* environment_;
  int rule_;
  RunReport& report_;
};

// A daily entry with its plan.
struct DailyEntry {
  WORD plan = 0;
  SyncDbEntry entry;
};

// The daily entries of a list in plan order; entries whose name is no daily database name are
// left out (recorded) and kept in *others.
std::vector<DailyEntry> DailyEntries(const SyncDbList& list, const char* side, PairMerge& merge,
                                     std::vector<SyncDbEntry>* others) {
  std::vector<DailyEntry> dailies;
  for (int i = kSyncFirstDailySlot; i < kSyncDbSlots; ++i) {
    const SyncDbEntry& entry = list.entries[i];
    if (!entry.Used()) continue;
    DailyEntry daily{0, entry};
    if (ParseDailyDatabaseName(entry.name, &daily.plan)) {
      dailies.push_back(daily);
    } else {
      others->push_back(entry);
      merge.Fail(__LINE__, std::string("The ") + side + " list's entry " + entry.name + " is no daily database",
                 nullptr);
    }
  }
  std::stable_sort(dailies.begin(), dailies.end(),
                   [](const DailyEntry& a, const DailyEntry& b) { return a.plan < b.plan; });
  return dailies;
}

// Writes the daily slots of a list anew: the dailies in plan order, then the other entries.
void PutDailyEntries(SyncDbList& list, const std::vector<DailyEntry>& dailies, const std::vector<SyncDbEntry>& others) {
  int slot = kSyncFirstDailySlot;
  for (const DailyEntry& daily : dailies) {
    if (slot < kSyncDbSlots) list.entries[slot++] = daily.entry;
  }
  for (const SyncDbEntry& other : others) {
    if (slot < kSyncDbSlots) list.entries[slot++] = other;
  }
  for (; slot < kSyncDbSlots; ++slot) list.entries[slot] = SyncDbEntry{};
  Recount(list);
}

constexpr std::size_t kDailySlots = kSyncDbSlots - kSyncFirstDailySlot;

void MergeDailyDatabases(SyncDbList& desktop, SyncDbList& handheld, PairMerge& merge) {
  std::vector<SyncDbEntry> desktopOthers;
  std::vector<SyncDbEntry> handheldOthers;
  std::vector<DailyEntry> desktops = DailyEntries(desktop, "desktop", merge, &desktopOthers);
  std::vector<DailyEntry> handhelds = DailyEntries(handheld, "handheld", merge, &handheldOthers);
  std::vector<DailyEntry> newDesktops;
  std::vector<DailyEntry> newHandhelds;
  const auto room = [](const std::vector<DailyEntry>& dailies, const std::vector<DailyEntry>& added,
                       const std::vector<SyncDbEntry>& others) {
    return dailies.size() + added.size() + others.size() < kDailySlots;
  };
  // A plan on one side only gets its database on the other side, in a list that has room for it.
  const auto alone = [&](DailyEntry& from, const std::vector<DailyEntry>& dailies, std::vector<DailyEntry>& added,
                         const std::vector<SyncDbEntry>& others, const char* side) {
    if (!room(dailies, added, others)) {
      merge.Fail(__LINE__, std::string("The ") + side + " list has no room for " + from.entry.name + ": it is not merged",
                 &from.entry);
      return;
    }
    DailyEntry made{from.plan, {}};
    const bool copied = &added == &newDesktops ? merge.HandheldOnly(made.entry, from.entry, kDailySet)
                                               : merge.DesktopOnly(from.entry, made.entry, kDailySet);
    if (copied) added.push_back(made);
  };
  std::size_t d = 0;
  std::size_t h = 0;
  while (d < desktops.size() || h < handhelds.size()) {
    const bool desktopNext = h == handhelds.size() || (d < desktops.size() && desktops[d].plan < handhelds[h].plan);
    const bool handheldNext = d == desktops.size() || (h < handhelds.size() && handhelds[h].plan < desktops[d].plan);
    if (!desktopNext && !handheldNext) {
      merge.Both(desktops[d].entry, handhelds[h].entry, kDailySet);
      ++d;
      ++h;
    } else if (handheldNext) {
      alone(handhelds[h++], desktops, newDesktops, desktopOthers, "desktop");
    } else {
      alone(desktops[d++], handhelds, newHandhelds, handheldOthers, "handheld");
    }
  }
  const auto byPlan = [](const DailyEntry& a, const DailyEntry& b) { return a.plan < b.plan; };
  for (auto [list, added] : {std::pair{&desktops, &newDesktops}, std::pair{&handhelds, &newHandhelds}}) {
    list->insert(list->end(), added->begin(), added->end());
    std::stable_sort(list->begin(), list->end(), byPlan);
  }
  PutDailyEntries(desktop, desktops, desktopOthers);
  PutDailyEntries(handheld, handhelds, handheldOthers);
}

}  // namespace

void MergeDatabases(const MergeSwitches& switches, const std::string& runFolder, const std::string& mirrorFolder,
                    SyncDbList& desktop, SyncDbList& handheld, CNoxEnvironment* environment, int conflictRule,
                    RunReport& report) {
  PairMerge merge(runFolder, mirrorFolder, environment, conflictRule, report);
  for (const FixedDatabase& database : kFixedDatabases) {
    if (!(switches.*database.on)) continue;
    SyncDbEntry& local = desktop.entries[database.slot];
    SyncDbEntry& remote = handheld.entries[database.slot];
    if (!local.Used() && !remote.Used()) continue;
    report.Progress(database.status, database.position);
    if (local.Used() && remote.Used()) {
      merge.Both(local, remote, database.set);
    } else if (remote.Used()) {
      merge.HandheldOnly(local, remote, database.set);
    } else {
      merge.DesktopOnly(local, remote, database.set);
    }
  }
  Recount(desktop);
  Recount(handheld);
  if (!switches.daily) return;
  report.Progress("Merging the Daily Databases...", 68);
  MergeDailyDatabases(desktop, handheld, merge);
}

void RemoveOldDailyDatabases(const std::string& runFolder, const std::string& mirrorFolder, const SyncDbList& desktop,
                             CNoxEnvironment* environment, RunReport& report) {
  const SyncDbEntry& user = desktop.entries[kSyncUserSlot];
  if (!user.Used()) return;
  // A user database whose merge stopped part way may lack plans the handheld added: their daily
  // databases would go with their data.
  if (user.mergeFailed) {
    report.Failure(kUnit, __LINE__, "The user database was not merged: no daily database is removed");
    return;
  }
  std::vector<WORD> plans;
  const std::string userPath = RunFilePath(runFolder, user.name);
  std::uint32_t code = 0;
  if (const NOX_ERR err = ReadPlanIdsOfFile(userPath.c_str(), kDatabaseType, environment, &plans, &code);
      err != NOX_OK) {
    report.Failure(kUnit, __LINE__,
                   "The plans of the user database cannot be read, so no daily database is removed. " +
                       ReadFailureWords(userPath, SyncSide::kDesktop, SyncSide::kHandheld, err, code));
    return;
  }
  std::vector<std::string> undeleted;
  const char* const databases[] = {kDatabaseExtension};
  RemoveStaleDailyFiles(runFolder, plans, databases, &undeleted);
  static const std::vector<std::string> desktopCompanions = DesktopCompanionSuffixes(kDatabaseExtension);
  std::vector<const char*> desktopEndings;
  for (const std::string& suffix : desktopCompanions) desktopEndings.push_back(suffix.c_str());
  RemoveStaleDailyFiles(runFolder, plans, desktopEndings, &undeleted);
  static const std::vector<std::string> mirrorCompanions = PeerCompanions::Suffixes(kMirrorExtension);
  std::vector<const char*> mirrorEndings = {kRecordMapExtension, kMirrorExtension};
  for (const std::string& suffix : mirrorCompanions) mirrorEndings.push_back(suffix.c_str());
  RemoveStaleDailyFiles(mirrorFolder, plans, mirrorEndings, &undeleted);
  for (const std::string& name : undeleted) report.Failure(kUnit, __LINE__, name + " of a removed plan cannot be deleted");
}
