// The merge of every product database pair of a HotSync run, and the removal of the daily
// databases of plans that are gone.
//
// A pair that fails part way (a table's merge, a whole copy, a pair that does not open) is
// recorded in the report and marked mergeFailed on both lists, so that the run keeps both files'
// change flags and the next run pairs the same rows again. A whole copy never replaces a desktop
// database that the list did not name: a daily database found on one side only lands in a file
// of its own plan that does not exist yet.
#include "conduit/Merge.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "conduit/Transfer.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/TableMerge.h"
#include "desktop/data/UserDB.h"
#include "engine/NoxClasses.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"

namespace {

constexpr char kUnit[] = "Merge.cpp";
constexpr char kDatabaseType[] = "DATA";

constexpr const char* kFoodTables[] = {"FoodGroup", "FoodSubGroup", "Food", "Meal", "MealItem"};
constexpr const char* kExerciseTables[] = {"ExerciseGroup", "ExerciseSubGroup", "Exercise", "ExerciseSuit",
                                           "ExerciseSuitItem"};
constexpr const char* kUserTables[] = {"UserProfile",          "Program",    "DietSchedule", "DietScheduleItem",
                                       "ExerciseSchedule", "ExerciseScheduleItem", "DietSchdRS", "ExerSchdRS"};
constexpr const char* kDailyTables[] = {"DailyDiet", "DailyExer", "DailySummary"};

// The tables of one kind of database, parents first, and how its rows go over.
struct TableSet {
  const char* const* tables;
  std::size_t count;
  MergeCascade cascade;
  bool bulk;
};
constexpr TableSet kDailySet{kDailyTables, std::size(kDailyTables), MergeCascade::kNone, true};

struct FixedDatabase {
  int slot;
  bool MergeSwitches::*on;
  const char* status;
  int position;
  TableSet set;
};
constexpr FixedDatabase kFixedDatabases[] = {
    {kSyncFoodSlot, &MergeSwitches::food, "Merging the Food Database...", 40,
     {kFoodTables, std::size(kFoodTables), MergeCascade::kFood, true}},
    {kSyncExerciseSlot, &MergeSwitches::exercise, "Merging the Exercise Database...", 55,
     {kExerciseTables, std::size(kExerciseTables), MergeCascade::kExercise, true}},
    {kSyncUserSlot, &MergeSwitches::user, "Merging the User Database...", 60,
     {kUserTables, std::size(kUserTables), MergeCascade::kUser, false}},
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
  PairMerge(const std::string& folder, CNoxEnvironment* environment, int conflictRule, RunReport& report)
      : folder_(folder), environment_(environment), rule_(conflictRule), report_(report) {}

  // Both entries name a database: merged table by table, or copied whole from the side that opens.
  void Both(SyncDbEntry& desktop, SyncDbEntry& handheld, const TableSet& set);
  // Only the handheld has it: the desktop gets a new database of its own name. False when nothing
  // was made (recorded).
  bool HandheldOnly(SyncDbEntry& desktop, SyncDbEntry& handheld);
  // Only the desktop has it: its mirror is made from it.
  bool DesktopOnly(SyncDbEntry& desktop, SyncDbEntry& handheld);

  void Fail(int line, const std::string& text, SyncDbEntry* a, SyncDbEntry* b = nullptr) {
    report_.Failure(kUnit, line, text);
    if (a) a->mergeFailed = true;
    if (b) b->mergeFailed = true;
  }

 private:
  std::string MirrorPath(const std::string& handheldName) const {
    return RunFilePath(folder_, handheldName, kMirrorExtension);
  }
  [[nodiscard]] NOX_ERR Prepare(CNoxDatabase& db, const std::string& path, bool handheldOrder) {
    db.SetByteOrder(handheldOrder ? 1 : 0);
    db.SetStorageKind(ZPO_KIND_DESKTOP);
    return db.SetParams(kProductCreator, path.c_str(), kDatabaseType, environment_);
  }
  [[nodiscard]] NOX_ERR Open(CNoxDatabase& db, const std::string& path, bool handheldOrder) {
    if (const NOX_ERR err = Prepare(db, path, handheldOrder); err != NOX_OK) return err;
    return db.Open();
  }
  // Rebuilds the file at `path` as a copy of the open `source`.
  bool CopyWhole(CNoxDatabase& source, const std::string& path, bool handheldOrder, SyncDbEntry* a,
                 SyncDbEntry* b);

  const std::string& folder_;
  CNoxEnvironment* environment_;
  int rule_;
  RunReport& report_;
};

bool PairMerge::CopyWhole(CNoxDatabase& source, const std::string& path, bool handheldOrder, SyncDbEntry* a,
                          SyncDbEntry* b) {
  CNoxDatabase target;
  NOX_ERR err = Prepare(target, path, handheldOrder);
  if (err == NOX_OK) err = source.CopyTo(&target, true);
  if (err == NOX_OK) return true;
  Fail(__LINE__, "Copy into " + path + " failed (" + std::to_string(err) + "): " + target.GetErrorText(), a, b);
  return false;
}

void PairMerge::Both(SyncDbEntry& desktop, SyncDbEntry& handheld, const TableSet& set) {
  const std::string mirrorPath = MirrorPath(handheld.name);
  const std::string desktopPath = RunFilePath(folder_, desktop.name);
  CNoxDatabase mirror;
  CNoxDatabase local;
  const bool mirrorOpen = Open(mirror, mirrorPath, true) == NOX_OK;
  const bool localOpen = Open(local, desktopPath, false) == NOX_OK;
  if (!mirrorOpen && !localOpen) {
    Fail(__LINE__, "Neither " + mirrorPath + " nor " + desktopPath + " opens: " + local.GetErrorText(), &desktop,
         &handheld);
    return;
  }
  if (!localOpen) {
    if (CopyWhole(mirror, desktopPath, false, &desktop, &handheld)) desktop.changed = true;
    return;
  }
  if (!mirrorOpen) {
    if (CopyWhole(local, mirrorPath, true, &desktop, &handheld)) handheld.changed = true;
    return;
  }
  for (std::size_t i = 0; i < set.count; ++i) {
    TableMergeResult result;
    std::string error;
    const NOX_ERR err = MergeTable(mirror, local, set.tables[i], set.cascade, set.bulk, rule_, &result, &error);
    handheld.changed = handheld.changed || result.handheldChanged;
    desktop.changed = desktop.changed || result.desktopChanged;
    if (err != NOX_OK) Fail(__LINE__, desktop.name + ": " + error, &desktop, &handheld);
  }
}

bool PairMerge::HandheldOnly(SyncDbEntry& desktop, SyncDbEntry& handheld) {
  const std::string name = handheld.name + kDatabaseExtension;
  const std::string path = RunFilePath(folder_, name);
  if (FileExists(path)) {
    Fail(__LINE__, path + " exists but is not in the desktop list: it is not overwritten", &handheld);
    return false;
  }
  CNoxDatabase mirror;
  if (const NOX_ERR err = Open(mirror, MirrorPath(handheld.name), true); err != NOX_OK) {
    Fail(__LINE__, "The mirror of " + handheld.name + " does not open (" + std::to_string(err) +
                       "): " + mirror.GetErrorText(), &handheld);
    return false;
  }
  if (!CopyWhole(mirror, path, false, &handheld, nullptr)) return false;
  desktop = SyncDbEntry{};
  desktop.kind = ZPO_KIND_DESKTOP;
  desktop.name = name;
  desktop.changed = true;
  return true;
}

bool PairMerge::DesktopOnly(SyncDbEntry& desktop, SyncDbEntry& handheld) {
  const std::string name = HandheldNameOf(desktop.name);
  CNoxDatabase local;
  if (const NOX_ERR err = Open(local, RunFilePath(folder_, desktop.name), false); err != NOX_OK) {
    Fail(__LINE__, desktop.name + " does not open (" + std::to_string(err) + "): " + local.GetErrorText(), &desktop);
    return false;
  }
  if (!CopyWhole(local, MirrorPath(name), true, &desktop, nullptr)) return false;
  handheld = SyncDbEntry{};
  handheld.kind = ZPO_KIND_HANDHELD;
  handheld.name = name;
  handheld.changed = true;
  return true;
}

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
    const bool copied = &added == &newDesktops ? merge.HandheldOnly(made.entry, from.entry)
                                               : merge.DesktopOnly(from.entry, made.entry);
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

void MergeDatabases(const MergeSwitches& switches, const std::string& runFolder, SyncDbList& desktop,
                    SyncDbList& handheld, CNoxEnvironment* environment, int conflictRule, RunReport& report) {
  PairMerge merge(runFolder, environment, conflictRule, report);
  for (const FixedDatabase& database : kFixedDatabases) {
    if (!(switches.*database.on)) continue;
    SyncDbEntry& local = desktop.entries[database.slot];
    SyncDbEntry& remote = handheld.entries[database.slot];
    if (!local.Used() && !remote.Used()) continue;
    report.Progress(database.status, database.position);
    if (local.Used() && remote.Used()) {
      merge.Both(local, remote, database.set);
    } else if (remote.Used()) {
      merge.HandheldOnly(local, remote);
    } else {
      merge.DesktopOnly(local, remote);
    }
  }
  Recount(desktop);
  Recount(handheld);
  if (!switches.daily) return;
  report.Progress("Merging the Daily Databases...", 68);
  MergeDailyDatabases(desktop, handheld, merge);
}

void RemoveOldDailyDatabases(const std::string& runFolder, const SyncDbList& desktop, CNoxEnvironment* environment,
                             RunReport& report) {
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
  if (const NOX_ERR err = ReadPlanIdsOfFile(userPath.c_str(), kDatabaseType, environment, &plans); err != NOX_OK) {
    report.Failure(kUnit, __LINE__,
                   "The plans of " + userPath + " cannot be read (" + std::to_string(err) +
                       "): no daily database is removed");
    return;
  }

  std::vector<std::string> gone;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(RunFilePath(runFolder, std::string(kDailyDatabasePrefix) + "*", kDatabaseExtension).c_str(),
                               &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      WORD plan = 0;
      const bool wde = name.size() > 4 && name.compare(name.size() - 4, 4, kDatabaseExtension) == 0;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !wde || !ParseDailyDatabaseName(name, &plan)) continue;
      if (plan != 0 && std::find(plans.begin(), plans.end(), plan) == plans.end()) gone.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  for (const std::string& name : gone) {
    const std::string base = HandheldNameOf(name);
    if (!DeleteFileA(RunFilePath(runFolder, name).c_str())) {
      report.Failure(kUnit, __LINE__, name + " of a removed plan cannot be deleted");
      continue;
    }
    for (const char* extension : {kRecordMapExtension, kMirrorExtension}) {
      const std::string path = RunFilePath(runFolder, base, extension);
      if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        report.Failure(kUnit, __LINE__, path + " of a removed plan cannot be deleted");
      }
    }
  }
}
