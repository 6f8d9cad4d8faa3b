#include "desktop/ui/UserRows.h"

namespace {

// `select` opens a set of the rows; `name` and `id` read a row's name and key.
template <typename Record, typename Select, typename Name, typename Id>
bool ListChoosing(CWnd& wnd, CComboBox& box, Select select, Name name, Id id, WORD wanted, Record& chosenRecord) {
  box.ResetContent();
  CNoxRecordset rs;
  if (!select(rs) || rs.GetRecordCount() == 0) return false;
  int chosen = 0;
  bool found = false;
  ForEachRecord<Record>(wnd, rs, [&](int i, const Record& record) {
    box.AddString(name(record));
    if (!found && id(record) == wanted) {
      chosen = i;
      found = true;
    }
  });
  CNoxRecordset again;
  if (!select(again) || !ReadRow(again, chosen, &chosenRecord)) {
    box.ResetContent();
    return false;
  }
  box.SetCurSel(chosen);
  return true;
}

}  // namespace

bool ListUsersChoosing(CWnd& wnd, CComboBox& box, WORD userId, UserProfileRec& user) {
  return ListChoosing(
      wnd, box, [](CNoxRecordset& rs) { return theDataManager.UserDatabase.SelectUserProfile(rs, 0); },
      [](const UserProfileRec& r) { return r.UserName; }, [](const UserProfileRec& r) { return r.UserID; }, userId,
      user);
}

bool ListPlansChoosing(CWnd& wnd, CComboBox& box, WORD userId, WORD programId, ProgramRec& plan) {
  return ListChoosing(
      wnd, box, [userId](CNoxRecordset& rs) { return theDataManager.UserDatabase.SelectProgramsOfUser(rs, userId, 0); },
      [](const ProgramRec& r) { return r.ProgramName; }, [](const ProgramRec& r) { return r.ProgramID; }, programId,
      plan);
}
