/*
 * Supplies what the shared catalogue page needs to work on exercises: one constant table of
 * control ids, message ids, member pointers and callbacks. The page calls back into the table. A
 * callback that inserts or changes something runs a modal dialog, takes its result, and only then
 * calls the exercise database. A cancelled dialog ends quietly, while an empty name or a refusal
 * by the data layer shows a message, and both report failure so that the page can leave its lists
 * alone. Insert callbacks fill the record the page passed by reference; rename callbacks work on a
 * copy, because the update needs the old row beside the new one.
 */
#include "desktop/ui/ExercisePage.h"

#include <cstdio>
#include <string>

#include "desktop/data/DataManager.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/ExerciseEdit.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

constexpr UINT kStrSelectFirst = 40043;
constexpr UINT kStrEmptyGroupName = 40053;
constexpr UINT kStrEmptySubGroupName = 40055;
constexpr UINT kStrSelectGroup = 40057;
constexpr UINT kStrSelectSubGroup = 40058;
constexpr UINT kStrEmptyExerciseName = 40060;
constexpr UINT kStrSelectExercise = 40061;
constexpr UINT kStrSelectGroupToDelete = 40062;
constexpr UINT kStrAskDeleteExercise = 40063;
constexpr UINT kStrAskDeleteSubGroup = 40064;
constexpr UINT kStrAskDeleteGroup = 40065;

// Looked up at each call, so building the table below does not touch theDataManager; the lambdas
// reach it only when the page runs them.
CExerDB& Exercises() { return theDataManager.ExerciseDatabase; }

// Runs the name-entry dialog in `mode`; true with the typed name in `name`, false when it was
// cancelled or came back empty (then with the message of `emptyStringId`).
bool AskName(CDialog& page, int mode, UINT emptyStringId, std::string& name) {
  HEXEREDIT dialog(mode);
  // Only IDCANCEL ends quietly. An OK with nothing typed goes on to the test for an empty name and
  // gets the message.
  if (dialog.DoModal() == IDCANCEL) return false;
  name = dialog.Name();
  if (!name.empty()) return true;
  ShowErrorString(page, emptyStringId);
  return false;
}

// The name typed in the dialog of `mode`, stored by `store`; false when the dialog was cancelled
// or came back empty, or the data layer refused (each with its message).
template <typename Store>
bool AskAndStore(CDialog& page, int mode, UINT emptyStringId, Store store) {
  std::string name;
  // AskName has already shown its own message where one is due, so nothing is added here. `store`
  // therefore runs only with a name that is not empty, and must return whether the data layer
  // accepted it.
  if (!AskName(page, mode, emptyStringId, name)) return false;
  if (store(name)) return true;
  ShowDataLayerSentence(page);
  return false;
}

// The exercise as the dialog handed it, stored by `store`; false with the message when its name
// is empty or the data layer refuses.
template <typename Store>
bool StoreExercise(CDialog& page, const ExerciseRec& exercise, Store store) {
  // Only a zero first byte counts as empty, so a name made of blanks passes this test. The check
  // comes before `store`, which keeps a nameless exercise out of the database.
  if (exercise.ExerciseName[0] == '\0') {
    ShowErrorString(page, kStrEmptyExerciseName);
    return false;
  }
  if (store()) return true;
  ShowDataLayerSentence(page);
  return false;
}

// The unused combo box is there to fit the table's callback type. The calories are converted for
// display only; `exercise` keeps its stored rate per kilogram, which later edits and copies rely
// on.
void ShowExercise(CDialog& page, CComboBox&, ExerciseRec& exercise) {
  char minutes[16];
  std::snprintf(minutes, sizeof minutes, "%d", int{exercise.TimeUnit});
  page.SetDlgItemText(IDC_EXERDB_TIME_UNIT, minutes);
  SetNumberField(page, IDC_EXERDB_CALORIES, ShownCaloriesPerKg(exercise.Calories), 2);
}

// Blanks both fields, so that no numbers of an exercise shown earlier stay beside an empty choice.
void ClearExercise(CDialog& page, CComboBox&) {
  page.SetDlgItemText(IDC_EXERDB_TIME_UNIT, "");
  page.SetDlgItemText(IDC_EXERDB_CALORIES, "");
}

void AddExerciseInformation(DialogTemplate& t) {
  constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
  // ES_NUMBER limits typing, not text set by the program, so ShowExercise can still put a decimal
  // fraction in the calories field.
  constexpr DWORD kShown = kEdit | ES_READONLY | ES_RIGHT | ES_NUMBER;
  t.controls.push_back(Control(-1, WC_BUTTON, "Exercise Information", 274, 40, 195, 246, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "Time Spent:", 282, 58, 58, 8, kChild));
  t.controls.push_back(Control(IDC_EXERDB_TIME_UNIT, WC_EDIT, "", 342, 56, 60, 12, kShown));
  t.controls.push_back(Control(-1, WC_STATIC, "Min", 406, 58, 50, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Calories:", 282, 78, 58, 8, kChild));
  t.controls.push_back(Control(IDC_EXERDB_CALORIES, WC_EDIT, "", 342, 76, 60, 12, kShown));
  t.controls.push_back(Control(-1, WC_STATIC, "Cal/UnitWeight", 406, 78, 58, 8, kChild));
}

}  // namespace

// The entries are matched to CatalogPageKind's members by position alone. Neighbours of the same
// type, such as the three bools or the message ids, can be swapped without a compile error, so
// check the order against the struct when changing it.
const ExerciseCatalogPageKind kExerciseCatalogPage = {
    IDD_EXERCISE_DATABASE,
    IDC_EXERDB_GROUP,
    IDC_EXERDB_SUBGROUP,
    IDC_EXERDB_EXERCISE,
    IDC_EXERDB_USER,
    0,
    0,
    {
        {IDC_EXERDB_INSERT_GROUP, 205, 40247},
        {IDC_EXERDB_EDIT_GROUP, 206, 40248},
        {IDC_EXERDB_DELETE_GROUP, 207, 40249},
        {IDC_EXERDB_INSERT_SUBGROUP, 205, 40250},
        {IDC_EXERDB_EDIT_SUBGROUP, 206, 40251},
        {IDC_EXERDB_DELETE_SUBGROUP, 207, 40252},
        {IDC_EXERDB_INSERT_EXERCISE, 205, 40253},
        {IDC_EXERDB_EDIT_EXERCISE, 206, 40354},
        {IDC_EXERDB_DELETE_EXERCISE, 207, 40355},
        {IDC_EXERDB_COPY, 251, 40356},
        {IDC_EXERDB_CUT, 250, 40357},
    },
    "Exercise Database",
    {"Exercise Group:", "Exercise Subgroup:", "Exercise Item:"},
    kStrSelectGroup,
    kStrSelectGroupToDelete,
    kStrSelectSubGroup,
    kStrSelectExercise,
    kStrSelectFirst,
    kStrAskDeleteGroup,
    kStrAskDeleteSubGroup,
    kStrAskDeleteExercise,
    &ExerciseRec::ExerciseGroupID,
    &ExerciseRec::ExerciseSubGroupID,
    &ExerciseSubGroupRec::ExerciseGroupID,
    false,
    false,
    true,
    [](short group) { return Exercises().DeleteExerciseGroup(group); },
    [](short group, short sub) { return Exercises().DeleteExerciseSubGroup(group, sub); },
    [](short group, short sub, const char* name) { return Exercises().DeleteExercise(group, sub, name); },
    [](CDialog& page, ExerciseGroupRec& group) {
      const bool stored = AskAndStore(page, kNameInsertGroup, kStrEmptyGroupName, [&](const std::string& name) {
        // Copied inside the store step, so a cancelled dialog leaves the page's record untouched;
        // after a refused insert it does hold the typed name.
        CopyText(group.ExerciseGroupName, name);
        return Exercises().InsertExerciseGroup(group);
      });
      return stored ? DoorOutcome::kTake : DoorOutcome::kStay;
    },
    [](CDialog& page, const ExerciseGroupRec& shown) {
      return AskAndStore(page, kNameRenameGroup, kStrEmptyGroupName, [&](const std::string& name) {
        // `shown` stays as it is because the update takes both rows, the renamed one and the one
        // it replaces.
        ExerciseGroupRec renamed = shown;
        CopyText(renamed.ExerciseGroupName, name);
        return Exercises().UpdateExerciseGroupName(renamed, shown);
      });
    },
    [](CDialog& page, ExerciseSubGroupRec& sub) {
      const bool stored = AskAndStore(page, kNameInsertSubGroup, kStrEmptySubGroupName, [&](const std::string& name) {
        // Only the name is set here; the group the subgroup belongs to must already be in `sub`
        // when the page calls.
        CopyText(sub.ExerciseSubGroupName, name);
        return Exercises().InsertExerciseSubGroup(sub);
      });
      return stored ? DoorOutcome::kTake : DoorOutcome::kStay;
    },
    [](CDialog& page, const ExerciseSubGroupRec& shown) {
      return AskAndStore(page, kNameRenameSubGroup, kStrEmptySubGroupName, [&](const std::string& name) {
        ExerciseSubGroupRec renamed = shown;
        CopyText(renamed.ExerciseSubGroupName, name);
        return Exercises().UpdateExerciseSubGroupName(renamed, shown);
      });
    },
    [](CDialog& page, const ExerciseGroupRec& group, const ExerciseSubGroupRec& sub, ExerciseRec& exercise) {
      HEXERINSERT dialog(group, sub);
      if (dialog.DoModal() == IDCANCEL) return false;
      // Assigned before storing, since the lambda below captures `exercise` by reference and
      // inserts what it holds at that moment. After a refusal the caller's record still carries
      // the typed values.
      exercise = dialog.Exercise();
      return StoreExercise(page, exercise, [&] { return Exercises().InsertExercise(exercise); });
    },
    [](CDialog& page, ExerciseRec& exercise) {
      // A value the dialog leaves alone comes back with the stored bits.
      const ExerciseRec old = exercise;
      HEXERITEMEDIT dialog(old);
      if (dialog.DoModal() == IDCANCEL) return false;
      exercise = dialog.Exercise();
      // The ids are put back from the old row, so an edit can change the name and the numbers but
      // cannot move the exercise to another group or subgroup.
      exercise.ExerciseGroupID = old.ExerciseGroupID;
      exercise.ExerciseSubGroupID = old.ExerciseSubGroupID;
      return StoreExercise(page, exercise, [&] { return Exercises().UpdateExercise(exercise, old); });
    },
    ShowExercise,
    ClearExercise,
    [](const ExerciseRec& exercise, bool copied) {
      // The exercise is kept in either case and only the flag differs: with Copied at 1 the
      // schedule editor's CanPaste is true, with 0 it is false.
      ExerciseClipboard.Exercise = exercise;
      ExerciseClipboard.Copied = copied ? 1 : 0;
    },
    AddExerciseInformation,
};
