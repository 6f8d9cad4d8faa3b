// Walking a result set that a data-layer select opened, for the dialogs that still read rows
// themselves; the dialogs that take records from the data layer (desktop/data/RecordLists.h)
// need none of it, and it goes once no dialog walks a result set.
#pragma once

#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/UserDB.h"
#include "desktop/ui/EditorFields.h"
#include "platform/mfc/Wnd.h"

// Every row of an opened result set, each read by `read(rs, row)`, into `rows`; false at the
// first move or read that fails.
template <typename Record, typename Read>
[[nodiscard]] bool ReadAllRows(CNoxRecordset& rs, std::vector<Record>& rows, Read read) {
  rows.clear();
  for (int i = 0; i < rs.GetRecordCount(); ++i) {
    if (i > 0 && rs.Move(1) != NOX_OK) return false;
    Record row{};
    if (!read(rs, row)) return false;
    rows.push_back(row);
  }
  return true;
}

// Row `index` of a set the user database opened into `record`; false when there is no such row
// or it cannot be read.
template <typename Record>
bool ReadRow(CNoxRecordset& rs, int index, Record* record) {
  if (index < 0 || index >= rs.GetRecordCount()) return false;
  if (index > 0 && rs.Move(static_cast<std::int16_t>(index)) != NOX_OK) return false;
  return theDataManager.UserDatabase.RsToVar(rs, record);
}

// Calls `use(index, record)` for each row of the set in turn; a row that cannot be read ends
// the walk, with the data layer's sentence shown when it has one.
template <typename Record, typename Use>
void ForEachRecord(CWnd& wnd, CNoxRecordset& rs, Use use) {
  for (int i = 0; i < rs.GetRecordCount(); ++i) {
    Record record{};
    if (i > 0 && rs.Move(1) != NOX_OK) return;
    if (!theDataManager.UserDatabase.RsToVar(rs, &record)) {
      ShowDataLayerSentence(wnd);
      return;
    }
    use(i, record);
  }
}
