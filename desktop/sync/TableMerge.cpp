// The record-by-record merge of one table of a desktop database and its handheld or device copy.
//
// Positions pair rows because a sync leaves both change logs listing the same live rows in key
// order with flags 0, and the engine appends the entries of new rows behind them. So an entry
// changed on one side only stands for the row that the other side still holds unchanged at the
// same place, even when its key was changed since. Where both entries changed, their rows are one
// row only when their keys agree: rows added on both sides since the last sync meet at the same
// positions without being one row. Such rows, and the rows beyond the shorter log, are set aside
// and settled at the end: one set aside on each side with the same key is one row added (or
// changed) on both sides, and every other one is new to the other side and inserted there.
#include "desktop/sync/TableMerge.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"
#include "engine/NoxValue.h"

namespace {

struct DescFree {
  void operator()(NOX_TBLDESC* desc) const { NoxFreeTableDesc(desc); }
};
using DescPtr = std::unique_ptr<NOX_TBLDESC, DescFree>;

// Fields whose stored value means something in the other file: computed fields are recomputed
// there, and a large value's descriptor points into the file it came from.
bool CarriesValue(NOX_TYPE type) {
  return type != NOX_CONDITION && type != NOX_CALCULATE && type != NOX_IMAGE && type != NOX_BLOB;
}

// The field of `desc` named `name` (case ignored), or -1.
int FieldNamed(const NOX_TBLDESC& desc, std::string_view name) {
  for (int i = 0; i < desc.FieldCount(); ++i) {
    if (NoxNamesEqual(desc.fields[i].Name(), name)) return i;
  }
  return -1;
}

// A null may be written into a target field that is neither a key field nor declared not null.
bool TakesNull(const NOX_FLDDESC& field) {
  return field.KeyLevel() == 0 && field.KeyOption() != NOX_KEYOPT_NOTNULL;
}

// The values of `source` (a descriptor holding a row) for the fields of the same name in
// `target`, each with the target's FldOrder; the values are borrowed from `source`. `withNulls`:
// a null is carried into every target field that may hold one.
std::vector<NOX_FLDVALUE> ValuesByName(const NOX_TBLDESC& source, const NOX_TBLDESC& target, bool withNulls) {
  std::vector<NOX_FLDVALUE> values;
  for (int i = 0; i < source.FieldCount(); ++i) {
    const NOX_FLDDESC& field = source.fields[i];
    if (!field.value || !CarriesValue(field.Type())) continue;
    const int order = FieldNamed(target, field.Name());
    if (order < 0 || !CarriesValue(target.fields[order].Type())) continue;
    if (field.value->isNull && !(withNulls && TakesNull(target.fields[order]))) continue;
    values.push_back({static_cast<std::uint16_t>(order), *field.value});
  }
  return values;
}

// The working descriptor of a live table; *present false (and 0) when the database has none.
NOX_ERR LoadDesc(CNoxDatabase& db, const char* tableName, DescPtr* desc, bool* present) {
  *present = false;
  std::uint16_t tableID = 0;
  const NOX_ERR found = NoxGetTableIDByName(db.GetHandle(), tableName, &tableID);
  if (found == NOX_ERR_NOT_FOUND) return NOX_OK;
  if (found != NOX_OK) return found;
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db.GetHandle(), tableName, &loaded); err != NOX_OK) return err;
  desc->reset(loaded);
  *present = true;
  return NOX_OK;
}

// Row `rowId` of the table: a copy of its descriptor whose value blocks hold the row. A row id
// that maps to no stored record, or whose record cannot be read, is an error, never a row of
// nulls.
NOX_ERR LoadRow(CNoxDatabase& db, const NOX_TBLDESC& desc, std::uint16_t rowId, DescPtr* row) {
  NOX_DB* handle = db.GetHandle();
  NoxRcdImage image;
  if (NoxRowIDToRecord(handle, rowId) == 0 || !image.Load(handle, rowId)) return NOX_ERR_NOT_FOUND;
  row->reset(NoxCloneTableDesc(&desc));
  if (!*row) return NOX_ERR_NO_MEMORY;
  std::vector<std::uint16_t> all(desc.FieldCount());
  for (std::uint16_t i = 0; i < all.size(); ++i) all[i] = i;
  NoxGetRcdValues(handle, rowId, row->get(), all.data(), static_cast<int>(all.size()));
  return NOX_OK;
}

// The values of a loaded row that go into a where text, by position.
const NOX_VALUE* FieldValue(const NOX_TBLDESC& row, int order) {
  return order < row.FieldCount() ? row.fields[order].value.get() : nullptr;
}

struct CascadeStep {
  MergeCascade cascade;
  const char* table;      // the deleted row's table
  const char* where;      // formatted with the row's first field, or its first two
  bool twoFields;
  bool needsSecond;       // only a row that holds its second value too has children
  const char* children[3];
};
constexpr CascadeStep kCascades[] = {
    {MergeCascade::kFood, "FoodGroup", "foodgroupid = %d", false, false, {"foodsubgroup", "food", nullptr}},
    {MergeCascade::kFood, "FoodSubGroup", "foodgroupid = %d and foodsubgroupid = %d ", true, true, {"food", nullptr}},
    {MergeCascade::kFood, "Meal", "MealID = %d ", false, false, {"MealItem", nullptr}},
    {MergeCascade::kExercise, "ExerciseGroup", "exercisegroupid = %d", false, false,
     {"Exercisesubgroup", "Exercise", nullptr}},
    {MergeCascade::kExercise, "ExerciseSubGroup", "exercisegroupid = %d and exercisesubgroupid = %d ", true, true,
     {"Exercise", nullptr}},
    {MergeCascade::kExercise, "ExerciseSuit", "suitid = %d ", false, false, {"ExerciseSuitItem", nullptr}},
    {MergeCascade::kUser, "Program", "programid = %d ", false, true, {"DietSchdRS", "ExerSchdRS", nullptr}},
    {MergeCascade::kUser, "DietSchedule", "scheduleid = %d ", false, false, {"dietscheduleitem", nullptr}},
    {MergeCascade::kUser, "ExerciseSchedule", "scheduleid = %d ", false, false, {"exercisescheduleitem", nullptr}},
};

// A key value as the where texts take it; false when the row holds none.
bool KeyNumber(const NOX_TBLDESC& row, int order, long* number) {
  const NOX_VALUE* value = FieldValue(row, order);
  if (!value || value->isNull) return false;
  switch (value->type) {
    case NOX_INT16: *number = value->v.i16; return true;
    case NOX_UINT16: *number = value->v.u16; return true;
    case NOX_INT32: *number = value->v.i32; return true;
    case NOX_UINT32: *number = static_cast<long>(value->v.u32); return true;
    default: return false;
  }
}

NOX_ERR DeleteChildren(CNoxDatabase& database, const char* const* children, const char* where) {
  CNoxTable table(database.GetHandle());
  for (; *children; ++children) {
    if (const NOX_ERR err = table.DeleteWhere(*children, where); err != NOX_OK) return err;
  }
  return NOX_OK;
}

// A user goes with the activation rows of each of its plans and then the plans.
NOX_ERR CascadeDeleteUser(CNoxDatabase& database, long userId) {
  char where[48];
  std::snprintf(where, sizeof where, "userid = %ld", userId);
  std::vector<long> plans;
  {
    CNoxRecordset rs(database);
    if (const NOX_ERR err = rs.Open("program", where); err != NOX_OK) return err;
    for (std::uint16_t i = 0; i < rs.GetRecordCount(); ++i) {
      if (i > 0 && rs.Move(1) != NOX_OK) return NOX_ERR_RECORD_ACCESS;
      int error = 0;
      plans.push_back(rs.GetLong(0, &error));
      if (error) return NOX_ERR_RECORD_ACCESS;
    }
  }
  static constexpr const char* kActivations[] = {"DietSchdRS", "ExerSchdRS", nullptr};
  for (const long plan : plans) {
    char planWhere[48];
    std::snprintf(planWhere, sizeof planWhere, "programid = %ld", plan);
    if (const NOX_ERR err = DeleteChildren(database, kActivations, planWhere); err != NOX_OK) return err;
  }
  static constexpr const char* kPlans[] = {"program", nullptr};
  return DeleteChildren(database, kPlans, where);
}

// One side of the merge: its database, the table's descriptor and change log, and its mark.
struct Side {
  CNoxDatabase& db;
  const char* name;  // "handheld", "device copy" or "desktop", for the failure text
  DescPtr desc;
  std::vector<NOX_RCDENTRY> log;
  bool* changed;
};

// An entry whose row is settled after the walk, with its row when it was read.
struct SetAside {
  NOX_RCDENTRY entry;
  DescPtr row;
  bool matched = false;
};

class TableMerger {
 public:
  TableMerger(CNoxDatabase& handheld, CNoxDatabase& desktop, const char* tableName, MergeCascade cascade, bool bulk,
              int conflictRule, MergePeer peer, MergePairing pairing, CNoxDatabase* merged, TableMergeResult* result,
              std::string* error)
      : hh_{handheld, peer == MergePeer::kDevice ? "device copy" : "handheld", nullptr, {}, &result->handheldChanged},
        dt_{desktop, "desktop", nullptr, {}, &result->desktopChanged},
        table_(tableName),
        cascade_(cascade),
        bulk_(bulk),
        rule_(conflictRule),
        ruleAlways_(peer == MergePeer::kDevice),
        pairing_(pairing),
        merged_(merged),
        error_(error) {}

  NOX_ERR Run();

 private:
  NOX_ERR Fail(const Side& side, NOX_ERR err, const char* what, std::uint16_t rowId = 0);
  NOX_ERR CopyWholeTable(Side& from, Side& to);
  NOX_ERR ReadLog(Side& side);
  void PlanKey();
  bool SameKey(const NOX_TBLDESC& hhRow, const NOX_TBLDESC& dtRow) const;
  bool SameFields() const;
  // Reads the row of a changed entry for its key: a deleted row whose record is gone leaves
  // *row empty, any other row that cannot be read is a failure.
  NOX_ERR ReadForKey(Side& side, const NOX_RCDENTRY& entry, DescPtr* row);
  NOX_ERR Pair(const NOX_RCDENTRY& h, const NOX_RCDENTRY& d);
  NOX_ERR Update(Side& from, std::uint16_t fromRow, Side& to, std::uint16_t toRow);
  NOX_ERR Remove(Side& side, std::uint16_t rowId);
  NOX_ERR Insert(Side& from, const SetAside& row, Side& to);
  NOX_ERR SetAsideTail(Side& side, std::size_t from, std::vector<SetAside>* rows);
  NOX_ERR Settle(std::vector<SetAside>& hhRows, std::vector<SetAside>& dtRows);
  NOX_ERR PeerChangesByKey();
  NOX_ERR ReadMergedRows();
  bool BroughtIn(const NOX_RCDENTRY& entry, const NOX_TBLDESC& row) const;
  NOX_ERR Walk();
  NOX_ERR KeepDesktopMarks();

  Side hh_;
  Side dt_;
  const char* table_;
  MergeCascade cascade_;
  bool bulk_;
  int rule_;
  // The rule settles every row changed on both sides, not only those both entries flag 0x01.
  bool ruleAlways_;
  // The desktop's rows the walk gave the peer's values: their marks go (see KeepDesktopMarks).
  std::vector<std::uint16_t> takenFromPeer_;
  MergePairing pairing_;
  // The peer's rows that an earlier run brought in (see DatabasePair.h), with this table's live rows.
  CNoxDatabase* merged_;
  bool mergedHolds_ = false;  // the copy holds this table: it tells
  std::vector<DescPtr> mergedRows_;
  std::string* error_;
  // The key fields in key order, as FldOrders of the handheld and the desktop table; empty when
  // the table has no key both sides share, and rows are then told apart by position alone.
  std::vector<std::pair<int, int>> key_;
};

NOX_ERR TableMerger::Fail(const Side& side, NOX_ERR err, const char* what, std::uint16_t rowId) {
  if (error_) {
    char text[512];
    if (rowId != 0) {
      std::snprintf(text, sizeof text, "Merge of table [%s]: %s row %u in the %s database failed (%d): %s", table_,
                    what, unsigned{rowId}, side.name, int{err}, side.db.GetErrorText());
    } else {
      std::snprintf(text, sizeof text, "Merge of table [%s]: %s in the %s database failed (%d): %s", table_, what,
                    side.name, int{err}, side.db.GetErrorText());
    }
    *error_ = text;
  }
  return err;
}

NOX_ERR TableMerger::CopyWholeTable(Side& from, Side& to) {
  CNoxTable table(from.db.GetHandle());
  *to.changed = true;
  if (const NOX_ERR err = table.CopyTable(table_, nullptr, &to.db, true); err != NOX_OK) {
    return Fail(to, err, "copying the table");
  }
  return NOX_OK;
}

NOX_ERR TableMerger::ReadLog(Side& side) {
  const NOX_TBLDESC& desc = *side.desc;
  if (desc.LogCount() == 0) return NOX_OK;
  if (NoxReadRcdEntries(side.db.GetHandle(), desc.LogRowID(), desc.LogCount(), &side.log) != NOX_RCDERR_NONE) {
    return Fail(side, NOX_ERR_RECORD_ACCESS, "reading the change log");
  }
  return NOX_OK;
}

void TableMerger::PlanKey() {
  for (const int order : NoxKeyFieldsInLevelOrder(hh_.desc.get())) {
    const int other = FieldNamed(*dt_.desc, hh_.desc->fields[order].Name());
    if (other < 0 || dt_.desc->fields[other].KeyLevel() == 0) {
      key_.clear();
      return;
    }
    key_.emplace_back(order, other);
  }
  if (key_.size() != NoxKeyFieldsInLevelOrder(dt_.desc.get()).size()) key_.clear();
}

bool TableMerger::SameKey(const NOX_TBLDESC& hhRow, const NOX_TBLDESC& dtRow) const {
  for (const auto& [h, d] : key_) {
    const NOX_VALUE* a = FieldValue(hhRow, h);
    const NOX_VALUE* b = FieldValue(dtRow, d);
    const bool aNull = !a || a->isNull;
    const bool bNull = !b || b->isNull;
    if (aNull != bNull) return false;
    if (!aNull && NoxCompareValue(a, b) != NOX_CMP_EQUAL) return false;
  }
  return true;
}

// The bulk copy hands values over by position: only tables of the same fields in the same order
// may take it.
bool TableMerger::SameFields() const {
  const NOX_TBLDESC& a = *hh_.desc;
  const NOX_TBLDESC& b = *dt_.desc;
  if (a.FieldCount() != b.FieldCount()) return false;
  for (int i = 0; i < a.FieldCount(); ++i) {
    if (!NoxNamesEqual(a.fields[i].Name(), b.fields[i].Name()) || a.fields[i].Type() != b.fields[i].Type()) {
      return false;
    }
  }
  return true;
}

NOX_ERR TableMerger::ReadForKey(Side& side, const NOX_RCDENTRY& entry, DescPtr* row) {
  const NOX_ERR err = LoadRow(side.db, *side.desc, entry.rowID, row);
  if (err == NOX_ERR_NOT_FOUND && (entry.flags & kLogDeleted)) return NOX_OK;
  return err == NOX_OK ? NOX_OK : Fail(side, err, "reading", entry.rowID);
}

NOX_ERR TableMerger::Update(Side& from, std::uint16_t fromRow, Side& to, std::uint16_t toRow) {
  DescPtr row;
  if (const NOX_ERR err = LoadRow(from.db, *from.desc, fromRow, &row); err != NOX_OK) {
    return Fail(from, err, "reading", fromRow);
  }
  *to.changed = true;
  if (const NOX_ERR err = MergeUpdateRecord(to.db, table_, toRow, row.get()); err != NOX_OK) {
    return Fail(to, err, "updating", toRow);
  }
  if (&to == &dt_) takenFromPeer_.push_back(toRow);
  return NOX_OK;
}

NOX_ERR TableMerger::Remove(Side& side, std::uint16_t rowId) {
  *side.changed = true;
  if (const NOX_ERR err = CascadeDelete(side.db, cascade_, table_, rowId); err != NOX_OK) {
    return Fail(side, err, "deleting the children of", rowId);
  }
  if (const NOX_ERR err = NoxRemoveRcdID(side.db.GetHandle(), table_, rowId); err != NOX_OK) {
    return Fail(side, err, "deleting", rowId);
  }
  return NOX_OK;
}

NOX_ERR TableMerger::Pair(const NOX_RCDENTRY& h, const NOX_RCDENTRY& d) {
  const bool hDeleted = h.flags & kLogDeleted;
  const bool dDeleted = d.flags & kLogDeleted;
  const bool hModified = !hDeleted && (h.flags & kLogModified);
  const bool dModified = !dDeleted && (d.flags & kLogModified);
  if (hDeleted && dDeleted) return NOX_OK;
  if (hDeleted) return Remove(dt_, d.rowID);
  if (dDeleted) return Remove(hh_, h.rowID);
  if (hModified && dModified) {
    if (ruleAlways_ || ((h.flags & kLogHandheldFlag) && (d.flags & kLogHandheldFlag))) {
      *hh_.changed = true;
      *dt_.changed = true;
      if (rule_ == kConflictHandheldWins) return Update(hh_, h.rowID, dt_, d.rowID);
      if (rule_ == kConflictDesktopWins) return Update(dt_, d.rowID, hh_, h.rowID);
      return NOX_OK;
    }
    return Update(hh_, h.rowID, dt_, d.rowID);
  }
  if (hModified) return Update(hh_, h.rowID, dt_, d.rowID);
  if (dModified) return Update(dt_, d.rowID, hh_, h.rowID);
  return NOX_OK;
}

NOX_ERR TableMerger::Insert(Side& from, const SetAside& row, Side& to) {
  std::vector<NOX_FLDVALUE> values = ValuesByName(*row.row, *to.desc, true);
  *to.changed = true;
  const NOX_ERR err = values.empty() ? NOX_ERR_NO_VALUE
                                     : NoxInsert(to.db.GetHandle(), table_, values.data(), static_cast<int>(values.size()));
  if (err != NOX_OK) {
    char what[64];
    std::snprintf(what, sizeof what, "inserting %s row %u", from.name, unsigned{row.entry.rowID});
    return Fail(to, err, what);
  }
  return NOX_OK;
}

NOX_ERR TableMerger::SetAsideTail(Side& side, std::size_t from, std::vector<SetAside>* rows) {
  for (std::size_t p = from; p < side.log.size(); ++p) {
    const NOX_RCDENTRY& entry = side.log[p];
    if (entry.flags & kLogDeleted) continue;
    SetAside row{entry, nullptr};
    if (const NOX_ERR err = LoadRow(side.db, *side.desc, entry.rowID, &row.row); err != NOX_OK) {
      return Fail(side, err, "reading", entry.rowID);
    }
    rows->push_back(std::move(row));
  }
  return NOX_OK;
}

NOX_ERR TableMerger::Settle(std::vector<SetAside>& hhRows, std::vector<SetAside>& dtRows) {
  if (!key_.empty()) {
    for (SetAside& h : hhRows) {
      for (SetAside& d : dtRows) {
        if (d.matched || !SameKey(*h.row, *d.row)) continue;
        h.matched = d.matched = true;
        if (const NOX_ERR err = Pair(h.entry, d.entry); err != NOX_OK) return err;
        break;
      }
    }
  }
  for (const SetAside& h : hhRows) {
    if (h.matched) continue;
    if (const NOX_ERR err = Insert(hh_, h, dt_); err != NOX_OK) return err;
  }
  for (const SetAside& d : dtRows) {
    if (d.matched) continue;
    if (const NOX_ERR err = Insert(dt_, d, hh_); err != NOX_OK) return err;
  }
  return NOX_OK;
}

NOX_ERR TableMerger::ReadMergedRows() {
  if (!merged_) return NOX_OK;
  Side merged{*merged_, "merged copy", nullptr, {}, nullptr};
  bool present = false;
  if (const NOX_ERR err = LoadDesc(merged.db, table_, &merged.desc, &present); err != NOX_OK) {
    return Fail(merged, err, "looking up the table");
  }
  if (!present) return NOX_OK;
  mergedHolds_ = true;
  if (const NOX_ERR err = ReadLog(merged); err != NOX_OK) return err;
  for (const NOX_RCDENTRY& entry : merged.log) {
    if (entry.flags & kLogDeleted) continue;
    DescPtr row;
    if (const NOX_ERR err = LoadRow(merged.db, *merged.desc, entry.rowID, &row); err != NOX_OK) {
      return Fail(merged, err, "reading", entry.rowID);
    }
    mergedRows_.push_back(std::move(row));
  }
  return NOX_OK;
}

// Whether the peer's change `entry` of `row` is one a cut run already brought in: the merged copy's
// table holds the row as it is, or, for a deletion, holds no row of its key.
bool TableMerger::BroughtIn(const NOX_RCDENTRY& entry, const NOX_TBLDESC& row) const {
  if (!mergedHolds_) return false;
  const auto same = [&](const NOX_TBLDESC& other, int field) {
    const int order = FieldNamed(other, row.fields[field].Name());
    if (order < 0) return false;
    // Exactly: a later change of the peer too small for the where clause's tolerance is no value
    // brought in.
    return NoxSameStoredValue(FieldValue(other, order), FieldValue(row, field));
  };
  const auto sameKey = [&](const NOX_TBLDESC& other) {
    for (const auto& [h, d] : key_) {
      if (!same(other, h)) return false;
    }
    return true;
  };
  const auto sameRow = [&](const NOX_TBLDESC& other) {
    for (int field = 0; field < row.FieldCount(); ++field) {
      if (CarriesValue(row.fields[field].Type()) && !same(other, field)) return false;
    }
    return true;
  };
  const bool deleted = entry.flags & kLogDeleted;
  for (const DescPtr& held : mergedRows_) {
    if (sameKey(*held)) return !deleted && sameRow(*held);
  }
  return deleted;
}

NOX_ERR TableMerger::PeerChangesByKey() {
  if (const NOX_ERR err = ReadMergedRows(); err != NOX_OK) return err;
  const bool desktopFirst = pairing_ == MergePairing::kPeerMarksMayBeMerged;
  // The desktop's live rows with their keys, read once; and, when its changes go first, the rows
  // it deleted whose records are still there to tell their keys.
  std::vector<SetAside> dtRows;
  std::vector<SetAside> dtDeleted;
  for (const NOX_RCDENTRY& entry : dt_.log) {
    const bool deleted = entry.flags & kLogDeleted;
    if (deleted && !desktopFirst) continue;
    SetAside row{entry, nullptr};
    if (const NOX_ERR err = ReadForKey(dt_, entry, &row.row); err != NOX_OK) return err;
    if (row.row) (deleted ? dtDeleted : dtRows).push_back(std::move(row));
  }
  const auto match = [&](const NOX_TBLDESC& hhRow) -> SetAside* {
    for (SetAside& d : dtRows) {
      if (!d.matched && SameKey(hhRow, *d.row)) return &d;
    }
    return nullptr;
  };
  const auto deletedOnDesktop = [&](const NOX_TBLDESC& hhRow) {
    return std::any_of(dtDeleted.begin(), dtDeleted.end(), [&](const SetAside& d) { return SameKey(hhRow, *d.row); });
  };
  for (const NOX_RCDENTRY& h : hh_.log) {
    if (!(h.flags & (kLogDeleted | kLogModified))) continue;
    SetAside hRow{h, nullptr};
    if (const NOX_ERR err = ReadForKey(hh_, h, &hRow.row); err != NOX_OK) return err;
    // A deleted row whose record is gone cannot be told apart from any other.
    if (!hRow.row) continue;
    // The desktop's row stands, and goes to the peer with the rest.
    if (BroughtIn(h, *hRow.row)) continue;
    SetAside* d = match(*hRow.row);
    if (h.flags & kLogDeleted) {
      if (!d) continue;
      d->matched = true;
      if (const NOX_ERR err = Remove(dt_, d->entry.rowID); err != NOX_OK) return err;
      continue;
    }
    // A change the desktop made since may be later than the peer's, which a cut run may have
    // brought in already: the desktop's row, or its deletion, stands.
    if (desktopFirst && (d ? (d->entry.flags & kLogModified) != 0 : deletedOnDesktop(*hRow.row))) {
      if (d) d->matched = true;
      continue;
    }
    if (!d) {
      if (const NOX_ERR err = Insert(hh_, hRow, dt_); err != NOX_OK) return err;
      continue;
    }
    d->matched = true;
    // The desktop's flag is all that is left to say that the desktop changed the row too.
    if (const NOX_ERR err = Pair(h, d->entry); err != NOX_OK) return err;
  }
  return NOX_OK;
}

NOX_ERR TableMerger::Run() {
  // One statement on the desktop, so that a run stopped anywhere in the table never leaves a row
  // of the peer there with the mark that would take it for the desktop's own change.
  return NoxStatement(dt_.db.GetHandle(), [&] {
    const NOX_ERR err = Walk();
    return err != NOX_OK || !*dt_.changed ? err : KeepDesktopMarks();
  });
}

// Gives every live entry of the desktop's change log the mark it had before the walk (none for a
// row the walk added, nor for one the walk gave the peer's values): a mark then says only what the
// desktop itself changed since the pair last met and still holds, never what came from the peer.
// A run cut after its merge, before the peer got its files back, would otherwise leave the peer's
// rows marked on the desktop, and a later run would take a later peer edit of such a row for a
// change on both sides and keep neither, or, where the peer's marks may stand for changes already
// brought in, for an older one than the desktop's (MergePairing::kPeerMarksMayBeMerged).
NOX_ERR TableMerger::KeepDesktopMarks() {
  DescPtr desc;
  bool present = false;
  if (const NOX_ERR err = LoadDesc(dt_.db, table_, &desc, &present); err != NOX_OK) {
    return Fail(dt_, err, "looking up the table");
  }
  if (!present || desc->LogCount() == 0) return NOX_OK;
  std::vector<NOX_RCDENTRY> log;
  if (NoxReadRcdEntries(dt_.db.GetHandle(), desc->LogRowID(), desc->LogCount(), &log) != NOX_RCDERR_NONE) {
    return Fail(dt_, NOX_ERR_RECORD_ACCESS, "reading the change log");
  }
  // Sorted, so that a table of many rows taken from the peer is not searched once for each row.
  std::sort(takenFromPeer_.begin(), takenFromPeer_.end());
  bool rewritten = false;
  for (std::size_t i = 0; i < log.size(); ++i) {
    NOX_RCDENTRY& entry = log[i];
    if (entry.flags & kLogDeleted) continue;
    const bool before = i < dt_.log.size() && dt_.log[i].rowID == entry.rowID &&
                        !std::binary_search(takenFromPeer_.begin(), takenFromPeer_.end(), entry.rowID);
    const std::uint16_t mark = before ? dt_.log[i].flags & kLogModified : 0;
    const std::uint16_t flags = static_cast<std::uint16_t>((entry.flags & ~kLogModified) | mark);
    rewritten = rewritten || flags != entry.flags;
    entry.flags = flags;
  }
  if (rewritten && NoxWriteRcdEntries(dt_.db.GetHandle(), desc->LogRowID(), log) != NOX_RCDERR_NONE) {
    return Fail(dt_, NOX_ERR_RECORD_ACCESS, "writing the change log");
  }
  return NOX_OK;
}

NOX_ERR TableMerger::Walk() {
  bool hhPresent = false;
  bool dtPresent = false;
  if (const NOX_ERR err = LoadDesc(hh_.db, table_, &hh_.desc, &hhPresent); err != NOX_OK) {
    return Fail(hh_, err, "looking up the table");
  }
  if (const NOX_ERR err = LoadDesc(dt_.db, table_, &dt_.desc, &dtPresent); err != NOX_OK) {
    return Fail(dt_, err, "looking up the table");
  }
  if (!hhPresent && !dtPresent) return NOX_OK;
  if (!dtPresent) return CopyWholeTable(hh_, dt_);
  if (!hhPresent) return pairing_ == MergePairing::kByPlace ? CopyWholeTable(dt_, hh_) : NOX_OK;

  if (const NOX_ERR err = ReadLog(hh_); err != NOX_OK) return err;
  if (const NOX_ERR err = ReadLog(dt_); err != NOX_OK) return err;
  if (hh_.log.empty() && dt_.log.empty()) return NOX_OK;
  if (pairing_ != MergePairing::kByPlace) {
    PlanKey();
    if (!key_.empty()) return PeerChangesByKey();
    key_.clear();
  }

  // One side logged nothing: the other's rows go over whole, in bulk where the tables have the
  // same fields and the receiving one is empty.
  for (auto [from, to] : {std::pair{&hh_, &dt_}, std::pair{&dt_, &hh_}}) {
    if (to->log.empty() && to->desc->RecordCount() == 0 && SameFields()) {
      *to->changed = true;
      if (const NOX_ERR err = NoxCopyTableRcds(from->db.GetHandle(), table_, to->db.GetHandle(), table_, bulk_);
          err != NOX_OK) {
        return Fail(*to, err, "copying the rows");
      }
      return NOX_OK;
    }
  }

  PlanKey();
  std::vector<SetAside> hhRows;
  std::vector<SetAside> dtRows;
  const std::size_t paired = std::min(hh_.log.size(), dt_.log.size());
  for (std::size_t p = 0; p < paired; ++p) {
    const NOX_RCDENTRY& h = hh_.log[p];
    const NOX_RCDENTRY& d = dt_.log[p];
    const bool hChanged = h.flags & (kLogDeleted | kLogModified);
    const bool dChanged = d.flags & (kLogDeleted | kLogModified);
    if (!hChanged && !dChanged) continue;
    if (hChanged && dChanged && !key_.empty() && !((h.flags & kLogDeleted) && (d.flags & kLogDeleted))) {
      SetAside hRow{h, nullptr};
      SetAside dRow{d, nullptr};
      if (const NOX_ERR err = ReadForKey(hh_, h, &hRow.row); err != NOX_OK) return err;
      if (const NOX_ERR err = ReadForKey(dt_, d, &dRow.row); err != NOX_OK) return err;
      if (hRow.row && dRow.row && !SameKey(*hRow.row, *dRow.row)) {
        // Two rows: a deleted one has nothing to give, the other is new to the other side.
        if (!(h.flags & kLogDeleted)) hhRows.push_back(std::move(hRow));
        if (!(d.flags & kLogDeleted)) dtRows.push_back(std::move(dRow));
        continue;
      }
    }
    if (const NOX_ERR err = Pair(h, d); err != NOX_OK) return err;
  }
  if (const NOX_ERR err = SetAsideTail(hh_, paired, &hhRows); err != NOX_OK) return err;
  if (const NOX_ERR err = SetAsideTail(dt_, paired, &dtRows); err != NOX_OK) return err;
  return Settle(hhRows, dtRows);
}

}  // namespace

NOX_ERR MergeTable(CNoxDatabase& handheld, CNoxDatabase& desktop, const char* tableName, MergeCascade cascade,
                   bool bulk, int conflictRule, TableMergeResult* result, std::string* error, MergePeer peer,
                   MergePairing pairing, CNoxDatabase* merged) {
  TableMergeResult ignored;
  TableMerger merger(handheld, desktop, tableName, cascade, bulk, conflictRule, peer, pairing, merged,
                     result ? result : &ignored, error);
  return merger.Run();
}

NOX_ERR MergeUpdateRecord(CNoxDatabase& target, const char* tableName, std::uint16_t rowId, const NOX_TBLDESC* source) {
  if (!source || !tableName) return NOX_ERR_PARAM;
  DescPtr desc;
  bool present = false;
  if (const NOX_ERR err = LoadDesc(target, tableName, &desc, &present); err != NOX_OK) return err;
  if (!present) return NOX_ERR_NOT_FOUND;
  std::vector<NOX_FLDVALUE> values = ValuesByName(*source, *desc, true);
  if (values.empty()) return NOX_OK;
  return NoxUpdateARecord(target.GetHandle(), tableName, rowId, values.data(), static_cast<int>(values.size()));
}

NOX_ERR CascadeDelete(CNoxDatabase& database, MergeCascade cascade, const char* tableName, std::uint16_t rowId) {
  if (cascade == MergeCascade::kNone || !tableName) return NOX_OK;
  const bool user = cascade == MergeCascade::kUser && NoxNamesEqual(tableName, "UserProfile");
  const CascadeStep* step = nullptr;
  for (const CascadeStep& candidate : kCascades) {
    if (candidate.cascade == cascade && NoxNamesEqual(tableName, candidate.table)) step = &candidate;
  }
  if (!step && !user) return NOX_OK;

  DescPtr desc;
  bool present = false;
  if (const NOX_ERR err = LoadDesc(database, tableName, &desc, &present); err != NOX_OK) return err;
  if (!present) return NOX_ERR_NOT_FOUND;
  DescPtr row;
  if (const NOX_ERR err = LoadRow(database, *desc, rowId, &row); err != NOX_OK) return err;
  long first = 0;
  long second = 0;
  const bool hasFirst = KeyNumber(*row, 0, &first);
  const bool hasSecond = KeyNumber(*row, 1, &second);
  // A row without its key values has no children to name.
  if (!hasFirst || (step && step->needsSecond && !hasSecond)) return NOX_OK;
  if (user) return CascadeDeleteUser(database, first);
  char where[96];
  if (step->twoFields) {
    std::snprintf(where, sizeof where, step->where, static_cast<int>(first), static_cast<int>(second));
  } else {
    std::snprintf(where, sizeof where, step->where, static_cast<int>(first));
  }
  return DeleteChildren(database, step->children, where);
}
