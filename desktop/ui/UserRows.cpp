/*
 * Reads the users, or one user's plans, into a vector and hands it to one shared template that
 * fills the drop-down and picks the current row. A failed read empties the vector, so it ends like
 * an empty list: box cleared, false answered.
 */
#include "desktop/ui/UserRows.h"

#include <vector>

#include "desktop/data/RecordLists.h"

namespace {

// `rows` are the records read; `name` and `id` read a record's name and key.
template <typename Record, typename Name, typename Id>
bool ListChoosing(CComboBox& box, const std::vector<Record>& rows, Name name, Id id, WORD wanted,
                  Record& chosenRecord) {
  box.ResetContent();
  if (rows.empty()) return false;
  std::size_t chosen = 0;
  bool found = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    box.AddString(name(rows[i]));
    if (!found && id(rows[i]) == wanted) {
      chosen = i;
      found = true;
    }
  }
  chosenRecord = rows[chosen];
  // The index fits the box only while the box keeps rows in the order added; with the sorted style
  // it could select another name than `chosenRecord` holds.
  box.SetCurSel(static_cast<int>(chosen));
  return true;
}

}  // namespace

bool ListUsersChoosing(CWnd&, CComboBox& box, WORD userId, UserProfileRec& user) {
  std::vector<UserProfileRec> users;
  if (!datalayer::ReadUsers(0, users)) users.clear();
  return ListChoosing(
      box, users, [](const UserProfileRec& r) { return r.UserName; }, [](const UserProfileRec& r) { return r.UserID; },
      userId, user);
}

bool ListPlansChoosing(CWnd&, CComboBox& box, WORD userId, WORD programId, ProgramRec& plan) {
  std::vector<ProgramRec> plans;
  if (!datalayer::ReadPlansOfUser(userId, plans)) plans.clear();
  return ListChoosing(
      box, plans, [](const ProgramRec& r) { return r.ProgramName; }, [](const ProgramRec& r) { return r.ProgramID; },
      programId, plan);
}
