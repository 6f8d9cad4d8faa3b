// What the food and the exercise catalogue share: both keep groups, subgroups and items named
// within their subgroup, and named lists (meals, exercise sets) of items taken from them. The
// two differ only in table and column names and in the texts their failures leave, which each
// describes once in a shape; the operations here run on those shapes.
//
// Ownership: a Catalog borrows the database object and the error text of its catalogue for one
// operation; result sets opened for a caller are the caller's. Every statement is formatted in
// StatementBuffer and every failure follows the data layer's convention
// (desktop/data/DataManager.h), with the texts the shape gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/NoxClasses.h"
#include "platform/win/WinTypes.h"

namespace datalayer {

// Names in the catalogues hold at most 30 characters and their terminator.
inline constexpr std::size_t kCatalogNameSize = 31;

inline constexpr WORD kFirstCatalogID = 8001;
inline constexpr WORD kLastCatalogID = 15999;

inline constexpr char kNameRefusedSentence[] = "Name too long or too many quotes in name!";
inline constexpr char kDuplicateNameSentence[] = "Duplicated or invalid name, please use another name!";

// The texts one failure leaves: the technical text (followed by the database's engine text when
// `engineText`), written to the log when `logged`, then the sentence over it (none: the
// technical text stays).
struct FailureText {
  const char* technical;
  const char* sentence;
  bool engineText;
  bool logged;
};
constexpr FailureText EngineFailure(const char* prefix, const char* sentence) { return {prefix, sentence, true, true}; }
constexpr FailureText PlainFailure(const char* text, const char* sentence) { return {text, sentence, false, true}; }
// Left in the error text alone: not logged, no sentence.
constexpr FailureText QuietFailure(const char* text) { return {text, nullptr, false, false}; }

// A catalogue of groups, subgroups and items: names and texts.
struct CatalogShape {
  const char* groupTable;
  const char* groupId;
  const char* groupName;
  const char* groupOrder;
  const char* subTable;
  const char* subId;
  const char* subName;
  const char* subOrder;
  const char* itemTable;
  const char* itemName;
  const char* itemOrder;  // none: table order

  // Sentences of the readers for an empty result set.
  const char* noGroup;
  const char* noSub;
  const char* noItem;

  FailureText selectGroup;
  FailureText selectSub;
  FailureText selectItem;
  // Names that cannot be escaped: most operations, the group insert and rename, and the item
  // select and delete.
  FailureText nameRefused;
  FailureText groupInsertName;
  FailureText groupRenameName;
  FailureText itemSelectName;
  FailureText itemDeleteName;
  FailureText insertGroup;
  FailureText renameGroup;
  FailureText subWithoutGroup;
  FailureText insertSub;
  FailureText renameSub;
  FailureText deleteGroup[3];  // from the group, subgroup and item tables
  FailureText deleteSub[2];    // from the subgroup and item tables; the second also for items
};

// Named lists of catalogue items (meals, exercise sets): names and texts. The list's name is
// kept as typed; an item's name is in capitals, and every item has a running ID.
struct ListShape {
  const char* listTable;
  const char* listId;
  const char* listName;
  const char* listOrder;
  const char* itemTable;
  const char* itemName;
  const char* itemOrder;

  const char* noList;
  const char* noItem;

  FailureText selectList;
  FailureText selectItems;
  FailureText nameRefused;
  FailureText listByNameName;
  FailureText insertList;
  FailureText renameList;
  FailureText deleteList[2];  // from the list and item tables
  FailureText itemWithoutList;
  FailureText insertItem;
  FailureText deleteItem;
  FailureText deleteItemName;
  FailureText totalsInvalid;
  FailureText totalsSelect;
};

// What a search of the items answers: the result set open (with or without rows), the keyword
// refused because it cannot be escaped (nothing run), or the select failed (the error text then
// holds the engine's text, with no sentence over it).
enum class SearchOutcome { kOpen, kKeywordRefused, kFailed };

// The operations both catalogues run. Ids of selects and deletes are signed 16-bit numbers as
// the dialogs pass them, written as their unsigned 16 bits; 0 means every row.
class Catalog {
 public:
  Catalog(CNoxDatabase& database, char* errorText) : db_(database), errorText_(errorText) {}

  // --- Shared steps ---
  void Report(const FailureText& failure) const;
  // The name escaped (in capitals when asked) in name buffer `slot`, or null with `refusal`
  // reported.
  const char* Name(int slot, const char* name, bool capitals, const FailureText& refusal) const;
  // The statement in StatementBuffer (when `formatted`; else the failure is reported as too
  // long) run as an insert or update. Engine failures of the shapes are always logged with the
  // engine's text.
  bool Insert(bool formatted, const FailureText& failure) const;
  bool Update(bool formatted, const FailureText& failure) const;
  // The where text in StatementBuffer deleted from each table in turn; the first refusal ends it.
  bool Delete(bool formatted, const char* const* tables, const FailureText* failures, std::size_t count) const;
  // Attaches `rs` to the database and selects with the where text in StatementBuffer.
  bool Select(bool formatted, CNoxRecordset& rs, const char* table, const char* order,
              const FailureText& failure) const;
  // False, with "Error:No Item!" logged and `sentence` left, for a result set without rows.
  bool HasRows(CNoxRecordset& rs, const char* sentence) const;
  // One above the largest value of `field` within 8001..15999 (8001 for none), or 0 when the
  // range is used up, the value cannot be read or the select fails (the last with a text).
  WORD NextID(const char* table, const char* field) const;

  // --- Groups, subgroups and items ---
  bool SelectGroup(const CatalogShape& shape, CNoxRecordset& rs, short group) const;
  bool SelectGroupByName(const CatalogShape& shape, CNoxRecordset& rs, const char* name) const;
  bool SelectSub(const CatalogShape& shape, CNoxRecordset& rs, short group, short sub) const;
  bool SelectSubByName(const CatalogShape& shape, CNoxRecordset& rs, short group, const char* name) const;
  bool SelectItem(const CatalogShape& shape, CNoxRecordset& rs, short group, short sub, const char* name) const;
  // The items of that name in any group and subgroup (names compared in capitals).
  bool SelectItemByName(const CatalogShape& shape, CNoxRecordset& rs, const char* name) const;
  // The new id is kept in `id` even when the insert is then refused.
  // A name another group (another subgroup of the group) holds is refused, for an insert and a
  // rename alike, with the sentence of the insert's refusal.
  bool InsertGroup(const CatalogShape& shape, WORD& id, const char* name) const;
  bool RenameGroup(const CatalogShape& shape, const char* name, WORD id) const;
  bool DeleteGroup(const CatalogShape& shape, short group) const;
  bool InsertSub(const CatalogShape& shape, WORD group, WORD& id, const char* name) const;
  bool RenameSub(const CatalogShape& shape, const char* name, WORD group, WORD sub) const;
  bool DeleteSub(const CatalogShape& shape, short group, short sub) const;
  bool DeleteItem(const CatalogShape& shape, short group, short sub, const char* name) const;
  // The items whose name contains `keyword`, in the table's stored order: in every group (group
  // 0), in one group (subgroup 0) or in one subgroup. Names are stored in capitals, so the
  // keyword goes in capitals (a to z); otherwise it is taken as typed, with no wildcards.
  [[nodiscard]] SearchOutcome SearchItems(const CatalogShape& shape, CNoxRecordset& rs, short group, short sub,
                                          const char* keyword) const;
  // The where text that picks exactly one item, whatever its ids.
  bool FormatOneItem(const CatalogShape& shape, WORD group, WORD sub, const char* preparedName) const;

  // --- Named lists ---
  bool SelectList(const ListShape& shape, CNoxRecordset& rs, short list) const;
  bool SelectListByName(const ListShape& shape, CNoxRecordset& rs, const char* name) const;
  // The where text of a list's items: every item for list 0, the list's items, or with a name
  // (escaped, `refusal` reported and *refused set when it cannot be) the one item.
  bool FormatListItems(const ListShape& shape, short list, const char* name, const FailureText& refusal,
                       bool* refused) const;
  bool SelectListItems(const ListShape& shape, CNoxRecordset& rs, short list, const char* name) const;
  bool InsertList(const ListShape& shape, WORD& id, const char* name) const;
  bool RenameList(const ListShape& shape, const char* name, WORD id) const;
  bool DeleteList(const ListShape& shape, short list) const;
  // Walks the items of list `list`, handing each row to `addRow` (false ends the walk with
  // failure). An id of 0 or below is refused.
  bool SumItems(const ListShape& shape, short list, const std::function<bool(CNoxRecordset&)>& addRow) const;

 private:
  // A table of an id and a name: the rows of a name given as typed (all for none), a new row
  // with a new id, a new name for the row of an id.
  bool SelectByName(CNoxRecordset& rs, const char* table, const char* nameColumn, const char* order, const char* name,
                    const FailureText& refusal, const FailureText& failure) const;
  bool InsertNamed(const char* table, const char* idColumn, WORD& id, const char* name, bool capitals,
                   const FailureText& refusal, const FailureText& failure) const;
  bool RenameNamed(const char* table, const char* idColumn, const char* nameColumn, WORD id, const char* name,
                   bool capitals, const FailureText& refusal, const FailureText& failure) const;
  // True when the selected rows (a group's or a subgroup's of one name) hold a row whose
  // `idColumn` is not `id`: the name is another's, reported with `taken`'s texts. A row that
  // cannot be read counts as taken, with `failure` reported, so that a failed read never lets a
  // second row of a name in.
  bool NameOfAnother(CNoxRecordset& rs, const char* idColumn, WORD id, const FailureText& failure,
                     const FailureText& taken) const;
  // True (reported with `failure`) when a group (a subgroup of `group`) other than `id` holds the
  // prepared name, or when that cannot be read.
  bool GroupNameTaken(const CatalogShape& shape, const char* prepared, WORD id, const FailureText& failure) const;
  bool SubNameTaken(const CatalogShape& shape, WORD group, const char* prepared, WORD id,
                    const FailureText& failure) const;

  CNoxDatabase& db_;
  char* errorText_;
};

// Reads the columns of the row under a result set's cursor by their names. Every read answers
// false once a read has failed; a missing number column reads as 0, a missing text column fails.
class NamedRowReader {
 public:
  explicit NamedRowReader(CNoxRecordset& rs) : rs_(rs) {}
  bool U16(const char* column, WORD& out);
  bool Float(const char* column, float& out);
  bool Text(const char* column, char* out, std::size_t size);

 private:
  CNoxRecordset& rs_;
  bool failed_ = false;
};

}  // namespace datalayer
