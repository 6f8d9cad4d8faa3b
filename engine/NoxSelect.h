// Selection: the result set NOX_RESULTSET of a table, a where clause and a sort list. A clause is
// answered by its mode: every record, none, record by record, or by bisection over the table's
// record-id list when it only compares the first key field with constants. Bisection and the
// record-by-record scan select the same records, nulls included: where the stored order cannot
// answer a comparison the way the evaluation does (reals, date-times, texts equal to a null, mixed
// kinds) the leaf is evaluated record by record instead. Ordering reuses the key order of the
// list when it can, reverses it when only the directions differ, and otherwise sorts with a
// quicksort whose pending ranges stay few (the smaller part is always sorted first).
//
// Ownership: NoxSelect hands the caller a result set, freed with NoxFreeResultSet; it owns its
// descriptor, record list, buffers and sort keys, and keeps the handle without owning it. The
// where clause and sort list stay the caller's.
// Failures: NoxSelect answers 1100 for a missing handle, name or out pointer, and the descriptor
// load's code; building, searching and sorting report nothing - a record that cannot be read
// compares with the value the field reader gives back for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxSchema.h"
#include "engine/NoxStatements.h"
#include "engine/NoxValue.h"
#include "engine/sql/NoxWhere.h"

struct NOX_RESULTSET {
  NOX_DB* db = nullptr;                 // not owned
  std::unique_ptr<NOX_TBLDESC> desc;    // the table's working descriptor
  std::uint16_t cursor = 0;             // 0-based index into `records`
  // One entry per selected record: rowID, and in `flags` the index of the record's entry in the
  // table's record-id list at the time of the select (its position).
  std::vector<NOX_RCDENTRY> records;
  std::uint16_t bufferLoaded = 0;       // 1 while `recordBuffer` holds the current record
  std::vector<std::uint8_t> recordBuffer;
  std::string text;                     // the text last handed out for the current record
  std::vector<NOX_SORTKEY> sortKeys;    // the keys the record list is known to be ordered by

  std::uint16_t RecordCount() const { return static_cast<std::uint16_t>(records.size()); }
};

// Orders an open result set by `sort`; the caller re-reads the current record afterwards. A list
// without items leaves the order as it is.
void SortResultSet(NOX_RESULTSET* resultSet, const NOX_SORTLIST* sort);

// Orders the records by which of `values` their field `fldOrder` equals (the first value's records
// first; records equal to none last), keeping the present order among equals, and reads the first
// record. 1100 for a missing result set; 0 and nothing done for an empty one.
[[nodiscard]] NOX_ERR NoxSortByValueList(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, const NOX_VALUE* values, int count);

// Reads the record under the cursor into the record buffer (nothing for an empty result set) and
// drops the text buffer. When the record cannot be read the flag stays 0 and reads go to storage.
void FetchCurrRcd(NOX_RESULTSET* resultSet);

// Row id of the first record `whereText` selects in `target`, in record-id list order without
// sorting; 0 for none or for a text that does not parse. Resolves a join whose row id is 0.
std::uint16_t NoxSelectFirstRow(NOX_DB* db, NOX_TBLDESC* target, const char* whereText);
// The row ids of the records of the table `desc` describes (its working form) that `where`
// selects, in record-id list order (the records an update or delete changes), found as NoxSelect
// finds them. 1100 for a missing handle, descriptor or out pointer, or the list's code.
[[nodiscard]] NOX_ERR NoxSelectRowIDs(NOX_DB* db, NOX_TBLDESC* desc, const NOX_WHERE* where, std::vector<std::uint16_t>* rowIDs);
