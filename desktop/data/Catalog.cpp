// The operations the food and exercise catalogues share, on their shapes.
#include "desktop/data/Catalog.h"

#include <cstdio>

#include "desktop/data/Statements.h"

namespace datalayer {

namespace {

constexpr char kNoItemText[] = "Error:No Item!";
constexpr char kNextIDPrefix[] = "Error:Select record in 'SystemConfig' failure! The details is: ";

// A catalogue id above 32767 reaches the short parameters as a negative number, and the cast to
// WORD gives it back: 40000 arrives as -25536 and prints as 40000. Without the cast, widening to
// unsigned would print a ten-digit number that matches no row.
unsigned Id(short id) { return static_cast<WORD>(id); }

}  // namespace

// --- Shared steps -------------------------------------------------------------------------------

void Catalog::Report(const FailureText& failure) const {
  // An unlogged failure puts its two texts straight into the error text, technical first, and
  // never reaches ReportFailure. The engine's text is therefore added only for failures that have
  // both flags set.
  if (!failure.logged) {
    SetErrorText(errorText_, failure.technical);
    SetErrorText(errorText_, failure.sentence);
    return;
  }
  ReportFailure(errorText_, failure.technical, failure.engineText ? db_.GetErrorText() : nullptr, failure.sentence);
}

// Null means refused, with the refusal already reported, so callers just return and must not
// report again. The slot goes through to PrepareName; a method that prepares a name and then calls
// another one that does so uses a different slot.
const char* Catalog::Name(int slot, const char* name, bool capitals, const FailureText& refusal) const {
  const char* prepared = PrepareName(slot, name, capitals);
  if (!prepared) Report(refusal);
  return prepared;
}

// Only the outcome of the formatting is passed, not the text, and it goes on unchecked: a
// statement that could not be formatted is left to RunStatement, with the same failure texts.
// Update, Delete and Select follow the same pattern.
bool Catalog::Insert(bool formatted, const FailureText& failure) const {
  return RunStatement(db_, errorText_, StatementKind::kInsert, formatted, failure.technical, failure.sentence);
}

bool Catalog::Update(bool formatted, const FailureText& failure) const {
  return RunStatement(db_, errorText_, StatementKind::kUpdate, formatted, failure.technical, failure.sentence);
}

bool Catalog::Delete(bool formatted, const char* const* tables, const FailureText* failures,
                     std::size_t count) const {
  // One where text serves all the tables, so the columns it names must exist in each of them. The
  // failures run parallel to the tables. The first failure ends the loop, and rows already deleted
  // from earlier tables are not put back here.
  for (std::size_t i = 0; i < count; ++i) {
    if (!DeleteRows(db_, errorText_, tables[i], formatted, failures[i].technical, failures[i].sentence)) return false;
  }
  return true;
}

bool Catalog::Select(bool formatted, CNoxRecordset& rs, const char* table, const char* order,
                     const FailureText& failure) const {
  return SelectRows(db_, errorText_, rs, table, formatted, order, failure.technical, failure.sentence);
}

bool Catalog::HasRows(CNoxRecordset& rs, const char* sentence) const {
  // The qualifier is needed: inside the class a plain HasRows would find this member and not the
  // namespace's function.
  return datalayer::HasRows(rs, errorText_, kNoItemText, sentence);
}

// Returns one more than the highest id in use within the catalogue range, or 0 when there is none
// to give or the table cannot be read. Gaps are not reused: with ids kFirstCatalogID and
// kFirstCatalogID + 2 present, the result is kFirstCatalogID + 3.
WORD Catalog::NextID(const char* table, const char* field) const {
  char order[64];
  std::snprintf(order, sizeof order, "%s Asc", field);
  CNoxRecordset rs(db_);
  // Rows with ids outside the range are left out, so they do not influence the next number. The
  // ascending order matters because ReadLastKey takes the last row's key as the highest.
  const bool formatted = FormatStatement("where %s > %u and %s <%u", field, kFirstCatalogID - 1u, field,
                                         kLastCatalogID + 1u);
  if (!Select(formatted, rs, table, order, EngineFailure(kNextIDPrefix, nullptr))) return 0;
  bool empty = false;
  std::uint32_t last = 0;
  if (!ReadLastKey(rs, field, &empty, &last)) return 0;
  if (empty) return kFirstCatalogID;
  // When the highest id is already kLastCatalogID the range is used up and the answer is 0, even
  // if lower ids are free. The sum is checked in 32 bits, before the cast could cut it to a
  // valid-looking WORD.
  if (last + 1 < kFirstCatalogID || last + 1 > kLastCatalogID) return 0;
  return static_cast<WORD>(last + 1);
}

// --- Rows of an id and a name (groups, meals, sets) ---------------------------------------------

bool Catalog::SelectByName(CNoxRecordset& rs, const char* table, const char* nameColumn, const char* order,
                           const char* name, const FailureText& refusal, const FailureText& failure) const {
  // A null name keeps this first text and selects all rows. A given name replaces it with a
  // comparison, and a refused name ends the call before anything is selected.
  bool formatted = FormatStatement("%s", "");
  if (name) {
    const char* prepared = Name(0, name, false, refusal);
    if (!prepared) return false;
    formatted = FormatStatement("%s = '%s'", nameColumn, prepared);
  }
  return Select(formatted, rs, table, order, failure);
}

// The id is written before the name is checked, so a caller can find it changed although the
// insert failed. The statement lists no columns, which ties it to tables made up of exactly an id
// and a name, in that order.
bool Catalog::InsertNamed(const char* table, const char* idColumn, WORD& id, const char* name, bool capitals,
                          const FailureText& refusal, const FailureText& failure) const {
  const WORD next = NextID(table, idColumn);
  if (next == 0) return false;
  id = next;
  const char* prepared = Name(0, name, capitals, refusal);
  if (!prepared) return false;
  return Insert(FormatStatement("INSERT INTO %s VALUES(%u,'%s')", table, unsigned{id}, prepared), failure);
}

// Does not look whether another row has the name already; RenameGroup makes that check before it
// calls this.
bool Catalog::RenameNamed(const char* table, const char* idColumn, const char* nameColumn, WORD id, const char* name,
                          bool capitals, const FailureText& refusal, const FailureText& failure) const {
  const char* prepared = Name(0, name, capitals, refusal);
  if (!prepared) return false;
  return Update(FormatStatement("UPDATE %s SET %s = '%s' WHERE %s = %u", table, nameColumn, prepared, idColumn,
                                unsigned{id}),
                failure);
}

// --- Groups, subgroups and items ----------------------------------------------------------------

namespace {

// Empty for every row, else the rows of one id.
bool FormatIdWhere(const char* column, short id) {
  return id == 0 ? FormatStatement("%s", "") : FormatStatement("%s = %u", column, Id(id));
}

// A subgroup counts only together with its group: group 3 with subgroup 5 selects that one
// subgroup, group 3 with 0 the whole group, and group 0 with 5 sets no condition at all. DeleteSub
// uses the same rule, so its zeros widen the delete in the same way.
bool FormatSubWhere(const CatalogShape& shape, short group, short sub) {
  if (group == 0 || sub == 0) return FormatIdWhere(shape.groupId, group);
  return FormatStatement("%s = %u and %s = %u", shape.groupId, Id(group), shape.subId, Id(sub));
}

}  // namespace

bool Catalog::SelectGroup(const CatalogShape& shape, CNoxRecordset& rs, short group) const {
  return Select(FormatIdWhere(shape.groupId, group), rs, shape.groupTable, shape.groupOrder, shape.selectGroup);
}

bool Catalog::SelectGroupByName(const CatalogShape& shape, CNoxRecordset& rs, const char* name) const {
  return SelectByName(rs, shape.groupTable, shape.groupName, shape.groupOrder, name, shape.nameRefused,
                      shape.selectGroup);
}

bool Catalog::SelectSub(const CatalogShape& shape, CNoxRecordset& rs, short group, short sub) const {
  return Select(FormatSubWhere(shape, group, sub), rs, shape.subTable, shape.subOrder, shape.selectSub);
}

bool Catalog::SelectSubByName(const CatalogShape& shape, CNoxRecordset& rs, short group, const char* name) const {
  bool formatted = FormatIdWhere(shape.groupId, group);
  // The name is compared only within a given group; with group 0 it is ignored and not even
  // prepared.
  if (group != 0 && name) {
    const char* prepared = Name(0, name, true, shape.nameRefused);
    if (!prepared) return false;
    formatted = FormatStatement("%s = %u and %s = '%s'", shape.groupId, Id(group), shape.subName, prepared);
  }
  return Select(formatted, rs, shape.subTable, shape.subOrder, shape.selectSub);
}

namespace {

// The where text of the item select and delete: the name counts only with both ids.
bool FormatItemWhere(const Catalog& catalog, const CatalogShape& shape, short group, short sub, const char* name,
                     const FailureText& refusal, bool* refused) {
  *refused = false;
  // If either id is 0 the name is dropped without a check. For DeleteItem this means that a group
  // with subgroup 0 addresses all the group's items, whatever name was passed.
  if (group == 0 || sub == 0) return FormatIdWhere(shape.groupId, group);
  if (!name) return FormatStatement("%s = %u AND %s = %u", shape.groupId, Id(group), shape.subId, Id(sub));
  const char* prepared = catalog.Name(0, name, true, refusal);
  // The separate flag tells a refused name, which Name has already reported, from a text that
  // could not be formatted, which Select or Delete still has to report.
  if (!prepared) {
    *refused = true;
    return false;
  }
  return FormatStatement("%s = %u AND %s = %u AND %s = '%s'", shape.groupId, Id(group), shape.subId, Id(sub),
                         shape.itemName, prepared);
}

}  // namespace

bool Catalog::SelectItem(const CatalogShape& shape, CNoxRecordset& rs, short group, short sub,
                         const char* name) const {
  bool refused = false;
  const bool formatted = FormatItemWhere(*this, shape, group, sub, name, shape.itemSelectName, &refused);
  if (refused) return false;
  return Select(formatted, rs, shape.itemTable, shape.itemOrder, shape.selectItem);
}

bool Catalog::SelectItemByName(const CatalogShape& shape, CNoxRecordset& rs, const char* name) const {
  // A null name is sent through the name check as an empty one; it does not stand for all rows as
  // it does in SelectByName.
  const char* prepared = Name(0, name ? name : "", true, shape.itemSelectName);
  if (!prepared) return false;
  return Select(FormatStatement("%s = '%s'", shape.itemName, prepared), rs, shape.itemTable, shape.itemOrder,
                shape.selectItem);
}

bool Catalog::NameOfAnother(CNoxRecordset& rs, const char* idColumn, WORD id, const FailureText& failure,
                            const FailureText& taken) const {
  bool another = false;
  // A foreign id is noted and the pass goes on, because returning false from the callback would
  // count as a failed read. Renaming row 12 to the name it already has finds only row 12 and gives
  // false; a row 15 with that name gives true.
  const bool read = ForEachRow(rs, [&] {
    WORD rowId = 0;
    if (!NamedRowReader(rs).U16(idColumn, rowId)) return false;
    if (rowId != id) another = true;
    return true;
  });
  // A failed read also answers true, so callers stop instead of writing a name they could not
  // check. True therefore means that the error is reported and nothing may be stored.
  if (!read) {
    Report(failure);
    return true;
  }
  if (another) {
    // Not an engine failure: a name in use, said as an insert says it.
    Report({taken.technical, taken.sentence, false, true});
  }
  return another;
}

bool Catalog::GroupNameTaken(const CatalogShape& shape, const char* prepared, WORD id,
                             const FailureText& failure) const {
  CNoxRecordset rs(db_);
  // A failed select counts as taken for the same reason as a failed read in NameOfAnother. A name
  // in use is reported with the insert's texts, even when the caller is a rename.
  if (!Select(FormatStatement("%s = '%s'", shape.groupName, prepared), rs, shape.groupTable, shape.groupOrder,
              failure)) {
    return true;
  }
  return NameOfAnother(rs, shape.groupId, id, failure, shape.insertGroup);
}

bool Catalog::InsertGroup(const CatalogShape& shape, WORD& id, const char* name) const {
  // This first number only makes sure that an id is free before the name is examined. InsertNamed
  // asks for it again, and the id it takes is the one stored and handed back.
  const WORD next = NextID(shape.groupTable, shape.groupId);
  if (next == 0) return false;
  id = next;
  // Names are stored in capitals: the one typed is compared in capitals too.
  const char* prepared = Name(1, name, true, shape.groupInsertName);
  if (!prepared || GroupNameTaken(shape, prepared, 0, shape.insertGroup)) return false;
  return InsertNamed(shape.groupTable, shape.groupId, id, name, true, shape.groupInsertName, shape.insertGroup);
}

bool Catalog::RenameGroup(const CatalogShape& shape, const char* name, WORD id) const {
  // Slot 1 holds the name for the comparison, while RenameNamed prepares it again in slot 0 for
  // the statement. Passing the row's own id lets a group be given the name it already has.
  const char* prepared = Name(1, name, true, shape.groupRenameName);
  if (!prepared || GroupNameTaken(shape, prepared, id, shape.renameGroup)) return false;
  return RenameNamed(shape.groupTable, shape.groupId, shape.groupName, id, name, true, shape.groupRenameName,
                     shape.renameGroup);
}

bool Catalog::DeleteGroup(const CatalogShape& shape, short group) const {
  // Subgroups and items carry the group's id column too, so one condition clears all three tables.
  // Group 0 sets no condition and addresses every row in them.
  const char* const tables[] = {shape.groupTable, shape.subTable, shape.itemTable};
  return Delete(FormatIdWhere(shape.groupId, group), tables, shape.deleteGroup, 3);
}

bool Catalog::InsertSub(const CatalogShape& shape, WORD group, WORD& id, const char* name) const {
  if (group == 0) {
    Report(shape.subWithoutGroup);
    return false;
  }
  // The number is taken over the whole subgroup table, so subgroup ids do not start again in each
  // group. Names are checked within the group only: two groups may each have a subgroup of the
  // same name.
  const WORD next = NextID(shape.subTable, shape.subId);
  if (next == 0) return false;
  id = next;
  const char* prepared = Name(0, name, true, shape.nameRefused);
  if (!prepared || SubNameTaken(shape, group, prepared, 0, shape.insertSub)) return false;
  return Insert(FormatStatement("INSERT INTO %s VALUES(%u, %u, '%s')", shape.subTable, unsigned{group}, unsigned{id},
                                prepared),
                shape.insertSub);
}

bool Catalog::SubNameTaken(const CatalogShape& shape, WORD group, const char* prepared, WORD id,
                           const FailureText& failure) const {
  CNoxRecordset rs(db_);
  if (!Select(FormatStatement("%s = %u and %s = '%s'", shape.groupId, unsigned{group}, shape.subName, prepared), rs,
              shape.subTable, shape.subOrder, failure)) {
    return true;
  }
  return NameOfAnother(rs, shape.subId, id, failure, shape.insertSub);
}

bool Catalog::RenameSub(const CatalogShape& shape, const char* name, WORD group, WORD sub) const {
  const char* prepared = Name(0, name, true, shape.nameRefused);
  if (!prepared || SubNameTaken(shape, group, prepared, sub, shape.renameSub)) return false;
  return Update(FormatStatement("UPDATE %s SET %s = '%s' WHERE %s = %u and %s = %u", shape.subTable, shape.subName,
                                prepared, shape.groupId, unsigned{group}, shape.subId, unsigned{sub}),
                shape.renameSub);
}

bool Catalog::DeleteSub(const CatalogShape& shape, short group, short sub) const {
  const char* const tables[] = {shape.subTable, shape.itemTable};
  return Delete(FormatSubWhere(shape, group, sub), tables, shape.deleteSub, 2);
}

bool Catalog::DeleteItem(const CatalogShape& shape, short group, short sub, const char* name) const {
  bool refused = false;
  const bool formatted = FormatItemWhere(*this, shape, group, sub, name, shape.itemDeleteName, &refused);
  if (refused) return false;
  // The failure text is borrowed from DeleteSub, whose second table is the item table, hence index
  // 1.
  return Delete(formatted, &shape.itemTable, &shape.deleteSub[1], 1);
}

SearchOutcome Catalog::SearchItems(const CatalogShape& shape, CNoxRecordset& rs, short group, short sub,
                                   const char* keyword) const {
  // The keyword is used in the like comparison as prepared, with no wildcard added here. A refusal
  // has its own outcome, so the caller can tell it from a search that the engine failed.
  const char* prepared = Name(0, keyword, true, shape.nameRefused);
  if (!prepared) return SearchOutcome::kKeywordRefused;
  bool formatted = false;
  if (group == 0) {
    formatted = FormatStatement("%s like '%s'", shape.itemName, prepared);
  } else if (sub == 0) {
    formatted = FormatStatement("%s = %u and %s like '%s'", shape.groupId, Id(group), shape.itemName, prepared);
  } else {
    formatted = FormatStatement("%s = %u and %s = %u and %s like '%s'", shape.groupId, Id(group), shape.subId,
                                Id(sub), shape.itemName, prepared);
  }
  // The caller shows the engine's own words: a failed search has no sentence of its own.
  const bool opened = Select(formatted, rs, shape.itemTable, nullptr, EngineFailure(shape.selectItem.technical, nullptr));
  return opened ? SearchOutcome::kOpen : SearchOutcome::kFailed;
}

bool Catalog::FormatOneItem(const CatalogShape& shape, WORD group, WORD sub, const char* preparedName) const {
  // Zero has no special meaning here: it is compared as an id like any other. The name must
  // already have come through Name, since it goes between the quotes as it stands.
  return FormatStatement("%s = %u and %s = %u and %s = '%s'", shape.groupId, unsigned{group}, shape.subId,
                         unsigned{sub}, shape.itemName, preparedName);
}

// --- Named lists --------------------------------------------------------------------------------

bool Catalog::SelectList(const ListShape& shape, CNoxRecordset& rs, short list) const {
  return Select(FormatIdWhere(shape.listId, list), rs, shape.listTable, shape.listOrder, shape.selectList);
}

bool Catalog::SelectListByName(const ListShape& shape, CNoxRecordset& rs, const char* name) const {
  return SelectByName(rs, shape.listTable, shape.listName, shape.listOrder, name, shape.listByNameName,
                      shape.selectList);
}

bool Catalog::FormatListItems(const ListShape& shape, short list, const char* name, const FailureText& refusal,
                              bool* refused) const {
  *refused = false;
  // The item name counts only within a given list. List 0 covers the items of all lists, and a
  // name passed with it is ignored.
  if (list == 0 || !name) return FormatIdWhere(shape.listId, list);
  const char* prepared = Name(0, name, true, refusal);
  if (!prepared) {
    *refused = true;
    return false;
  }
  return FormatStatement("%s = %u AND %s = '%s'", shape.listId, Id(list), shape.itemName, prepared);
}

bool Catalog::SelectListItems(const ListShape& shape, CNoxRecordset& rs, short list, const char* name) const {
  bool refused = false;
  const bool formatted = FormatListItems(shape, list, name, shape.nameRefused, &refused);
  // Only a refusal stops here, being reported already. A text that could not be formatted still
  // goes to Select, which gets the failure texts for it.
  return !refused && Select(formatted, rs, shape.itemTable, shape.itemOrder, shape.selectItems);
}

bool Catalog::InsertList(const ListShape& shape, WORD& id, const char* name) const {
  // Unlike InsertGroup, this does not look for the name first, and it asks for the name without
  // capitals.
  return InsertNamed(shape.listTable, shape.listId, id, name, false, shape.nameRefused, shape.insertList);
}

bool Catalog::RenameList(const ListShape& shape, const char* name, WORD id) const {
  return RenameNamed(shape.listTable, shape.listId, shape.listName, id, name, false, shape.nameRefused,
                     shape.renameList);
}

bool Catalog::DeleteList(const ListShape& shape, short list) const {
  const char* const tables[] = {shape.listTable, shape.itemTable};
  return Delete(FormatIdWhere(shape.listId, list), tables, shape.deleteList, 2);
}

bool Catalog::SumItems(const ListShape& shape, short list,
                       const std::function<bool(CNoxRecordset&)>& addRow) const {
  // Zero means every row in the selects above, but here it is refused, as totals belong to one
  // list. Negative values are refused too, so ids above 32767, which arrive negative, cannot be
  // totalled.
  if (list <= 0) {
    Report(shape.totalsInvalid);
    return false;
  }
  CNoxRecordset rs(db_);
  if (!Select(FormatStatement("%s = %u", shape.listId, Id(list)), rs, shape.itemTable, nullptr, shape.totalsSelect)) {
    return false;
  }
  // A false from addRow ends the pass and becomes the result. Rows added before that stay in the
  // caller's totals, which are valid only when this returns true.
  return ForEachRow(rs, [&] { return addRow(rs); });
}

// --- Reading by column name ---------------------------------------------------------------------

bool NamedRowReader::U16(const char* column, WORD& out) {
  // One failed column makes all later reads on this reader fail without touching the row. A caller
  // can therefore chain its reads and check just the last result.
  if (failed_) return false;
  int error = 0;
  const std::int32_t value = rs_.GetLongByName(column, &error);
  // The assignment marks the reader as failed and the negation returns false. The output keeps its
  // old value.
  if (error) return !(failed_ = true);
  // Only the low 16 bits are kept, so a column value of 65537 would be read as 1.
  out = static_cast<WORD>(value);
  return true;
}

bool NamedRowReader::Float(const char* column, float& out) {
  if (failed_) return false;
  int error = 0;
  const double value = rs_.GetDoubleByName(column, &error);
  if (error) return !(failed_ = true);
  out = static_cast<float>(value);
  return true;
}

bool NamedRowReader::Text(const char* column, char* out, std::size_t size) {
  if (failed_) return false;
  const char* text = rs_.GetTextByName(column);
  if (!text) return !(failed_ = true);
  // Text longer than the buffer is cut to size - 1 characters and still ends in a null; this does
  // not count as a failure.
  std::snprintf(out, size, "%s", text);
  return true;
}

}  // namespace datalayer
