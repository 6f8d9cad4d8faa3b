// Reading the users and plans that the user database selected, for the pages and dialogs that
// list them: one row by its index, every row in turn, or a whole list into a drop-down with the
// current one chosen.
#pragma once

#include "desktop/data/DataManager.h"
#include "desktop/data/UserDB.h"
#include "desktop/ui/EditorFields.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Wnd.h"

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

// Fills `box` with every user's name and selects the user `userId` (the first user when none has
// that id), read into `user`. False, with the box left empty, when there is no user or the
// select fails.
bool ListUsersChoosing(CWnd& wnd, CComboBox& box, WORD userId, UserProfileRec& user);
// The same over the plans of user `userId`, choosing plan `programId`.
bool ListPlansChoosing(CWnd& wnd, CComboBox& box, WORD userId, WORD programId, ProgramRec& plan);
