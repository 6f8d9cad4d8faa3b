/*
 * Provides the exercise part of the schedule editor: picking an exercise, adding it to a day for a
 * number of minutes, and listing or deleting the items of a schedule. A list choice, a search hit
 * or a paste goes through the picker and ends in Take, which decides what exercise is current and
 * shows its numbers. Add turns that exercise and the typed minutes into an item, stores it, and
 * then appends it to the list. The items are also held in a vector whose order must match the
 * list's rows, because a deletion is given only a row number. The editor frame reaches all this
 * through the table kExerciseEditor, whose last entry creates the part for a dialog.
 */
#include "desktop/ui/ExerciseScheduleEdit.h"

#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/CatalogPicker.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/ExerciseSetEdit.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"

namespace {

constexpr int kNumberChars = 9;
constexpr int kTimeChars = 29;

constexpr UINT kStrIncomplete = 40136;
constexpr UINT kStrClipboardEmpty = 40183;

// What insert mode leaves unusable until the schedule exists and the editor opens on it.
constexpr int kItemControls[] = {
    IDC_EXSCHED_EDIT_LIST,  IDC_EXSCHED_EDIT_GROUP,  IDC_EXSCHED_EDIT_SUBGROUP, IDC_EXSCHED_EDIT_EXERCISE,
    IDC_EXSCHED_EDIT_CALORIES, IDC_EXSCHED_EDIT_TIME_UNIT, IDC_EXSCHED_EDIT_DAY, IDC_EXSCHED_EDIT_TIME,
    IDC_EXSCHED_EDIT_REMOVE, IDC_EXSCHED_EDIT_ADD,  IDC_EXSCHED_EDIT_UPDATE, IDC_EXSCHED_EDIT_SEARCH,
    IDC_EXSCHED_EDIT_PASTE,
};

// An exercise of the catalogue on a day, for whole minutes.
class ExerciseItems : public ScheduleItemPart {
 public:
  // The picker is given the combo boxes before they have windows. DoDataExchange must have
  // attached them before Fill or another method that works the lists is called.
  explicit ExerciseItems(CDialog& dialog) : dialog_(dialog), picker_(groups_, subs_, exercises_) {}

  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_EXSCHED_EDIT_GROUP, groups_);
    DDX_Control(dx, IDC_EXSCHED_EDIT_SUBGROUP, subs_);
    DDX_Control(dx, IDC_EXSCHED_EDIT_EXERCISE, exercises_);
  }

  void Clear() override {
    picker_.Clear();
    for (int id : {IDC_EXSCHED_EDIT_CALORIES, IDC_EXSCHED_EDIT_TIME_UNIT}) dialog_.SetDlgItemText(id, "");
  }

  void Fill() override { Take(picker_.Fill()); }

  // Each level goes through Take, since a choice in any of the lists can change which exercise is
  // current. Ids of other controls are ignored.
  void Selchange(int id) override {
    switch (id) {
      case IDC_EXSCHED_EDIT_GROUP:
        Take(picker_.Choose(PickLevel::kGroup, groups_.GetCurSel()));
        break;
      case IDC_EXSCHED_EDIT_SUBGROUP:
        Take(picker_.Choose(PickLevel::kSub, subs_.GetCurSel()));
        break;
      case IDC_EXSCHED_EDIT_EXERCISE:
        Take(picker_.Choose(PickLevel::kItem, exercises_.GetCurSel()));
        break;
      default:
        break;
    }
  }

  void Search() override {
    ExerciseRec found{};
    // When the search yields nothing, the method returns before Take, so the exercise already
    // picked stays current.
    if (!SearchExercises(found)) return;
    Take(picker_.Position(found.ExerciseGroupID, found.ExerciseSubGroupID, found.ExerciseName));
  }

  void Paste() override {
    // A group id of 0 marks a clipboard that has not been filled.
    if (ExerciseClipboard.Exercise.ExerciseGroupID == 0) {
      ShowErrorString(dialog_, kStrClipboardEmpty);
      return;
    }
    // The numbers come from the catalogue's row, not from the copy.
    const ExerciseRec pasted = ExerciseClipboard.Exercise;
    Take(picker_.Position(pasted.ExerciseGroupID, pasted.ExerciseSubGroupID, pasted.ExerciseName));
  }

  // Stricter than Paste itself: the clipboard must hold an exercise put there as copied, not
  // merely have a group id.
  bool CanPaste() const override { return ExerciseClipboard.Copied == 1; }

  void InsertColumns(CListCtrl& list) override {
    // The string needs a name of its own because the column array keeps only its c_str() pointer,
    // which must stay valid until the columns are inserted.
    const std::string calories = CaloriesBurntHeading();
    const ListColumn columns[] = {{"Name", 180}, {"DayNo", 60}, {"Time Spent(min)", 150}, {calories.c_str(), 200}};
    InsertListColumns(list, columns);
  }

  bool ListItems(CListCtrl& list, WORD scheduleId) override {
    std::vector<ExerciseScheduleItemRec> items;
    // Everything is read before the first row is appended, so a failed read adds nothing. Rows and
    // items_ are only added to here, so both must be empty when a schedule is listed, or its items
    // would appear twice.
    if (!datalayer::ReadExerciseScheduleItems(scheduleId, items)) return false;
    for (const ExerciseScheduleItemRec& item : items) Append(list, item);
    return true;
  }

  bool Complete() const override {
    // GetCurSel gives -1 when nothing is selected, hence the tests against 0. The time is only
    // tested for being filled in; whether it is a usable number is decided in Add.
    return groups_.GetCurSel() >= 0 && subs_.GetCurSel() >= 0 && exercises_.GetCurSel() >= 0 && hasExercise_ &&
           !FieldText(dialog_, IDC_EXSCHED_EDIT_TIME, kNumberChars).empty();
  }

  bool Add(CListCtrl& list, WORD scheduleId, WORD day) override {
    // Whole minutes only: a typed fraction is dropped.
    long minutes = 0;
    // Text that is no number and minutes outside the accepted range get the same message, and
    // nothing has been stored yet when either is refused.
    if (!ReadWholeNumberField(dialog_, IDC_EXSCHED_EDIT_TIME, kTimeChars, minutes) ||
        !IsExerciseMinutes(static_cast<double>(minutes))) {
      ShowErrorString(dialog_, kStrIncomplete);
      return false;
    }
    ExerciseScheduleItemRec item{};
    // Fills the item from the current exercise, scaled to the typed minutes: a rate of 3 calories
    // per kilogram for a TimeUnit of 30 becomes 4.5 for 45 minutes. The schedule and day are set
    // afterwards, so this step cannot overwrite them.
    if (!TakeExerciseMinutes(dialog_, item, exercise_, static_cast<double>(minutes))) return false;
    item.ScheduleID = scheduleId;
    item.DayNo = day;
    // The row is appended only once the item is stored, so a refused one, such as an exercise
    // already on that day, does not show up in the list.
    if (!ShowListAdd(dialog_, datalayer::AddExerciseScheduleItem(item))) return false;
    Append(list, item);
    return true;
  }

  bool AnyStored(WORD scheduleId, bool& any) override {
    std::vector<ExerciseScheduleItemRec> stored;
    // Asks the database rather than items_, so the answer does not depend on what the list shows.
    // `any` is left unset when the read fails, so callers must test the return value first.
    if (!datalayer::ReadExerciseScheduleItems(scheduleId, stored)) return false;
    any = !stored.empty();
    return true;
  }

  std::size_t RowCount() const override { return items_.size(); }

  bool DeleteRow(int row) override {
    // `row` is not checked and must lie between 0 and RowCount() - 1. The database goes first, so
    // a refused deletion keeps the item in items_. This does not remove the list control's own
    // row; the caller must do so, or later rows point at the wrong items: deleting row 1 of A, B,
    // C leaves C at index 1.
    if (!theDataManager.UserDatabase.DeleteExerciseScheduleItem(&items_[static_cast<std::size_t>(row)])) return false;
    items_.erase(items_.begin() + row);
    return true;
  }

 private:
  // Rows must be added through here, as the list and items_ have to grow together for a row number
  // to find its item.
  void Append(CListCtrl& list, const ExerciseScheduleItemRec& item) {
    AppendExerciseScheduleItem(list, item);
    items_.push_back(item);
  }

  // Takes the picker's exercise when the picker reached one and shows its Calories and TimeUnit.
  void Take(PickResult picked) {
    // A failure shows its message and then continues like any result other than kItem: the current
    // exercise is zeroed and the fields are blanked, so Add cannot use an exercise left from an
    // earlier choice.
    if (picked == PickResult::kFailed) ShowDataLayerSentence(dialog_);
    hasExercise_ = picked == PickResult::kItem;
    exercise_ = hasExercise_ ? picker_.item() : ExerciseRec{};
    if (!hasExercise_) {
      dialog_.SetDlgItemText(IDC_EXSCHED_EDIT_CALORIES, "");
      dialog_.SetDlgItemText(IDC_EXSCHED_EDIT_TIME_UNIT, "");
      return;
    }
    // Shown as stored, per kilogram, without the conversion to the user's units that the catalogue
    // page makes.
    SetNumberField(dialog_, IDC_EXSCHED_EDIT_CALORIES, exercise_.Calories, 2);
    dialog_.SetDlgItemText(IDC_EXSCHED_EDIT_TIME_UNIT, std::to_string(exercise_.TimeUnit).c_str());
  }

  CDialog& dialog_;
  // The three combo boxes must stay declared above picker_: members are constructed in order of
  // declaration, and the picker is built from them.
  CComboBox groups_;
  CComboBox subs_;
  CComboBox exercises_;
  ExercisePicker picker_;
  // Holds a catalogue row only while hasExercise_ is true; otherwise Take leaves it zeroed.
  ExerciseRec exercise_{};
  bool hasExercise_ = false;
  // The stored item behind each row of the list, row by row.
  std::vector<ExerciseScheduleItemRec> items_;
};

// Matched to ScheduleEditorKind's members by position, so the order must follow the struct. The
// factory at the end makes a new ExerciseItems for each dialog, so two editors do not share lists
// or a picked exercise.
const ScheduleEditorKind kExerciseEditor = {
    IDD_EXERCISE_SCHEDULE_EDIT,
    &datalayer::kExerciseScheduleShape,
    {IDC_EXSCHED_EDIT_NAME, IDC_EXSCHED_EDIT_PERIOD, IDC_EXSCHED_EDIT_WEEKLY},
    IDC_EXSCHED_EDIT_DAY,
    674,
    484,
    {
        {IDC_EXSCHED_EDIT_INSERT, 205, 40365},
        {IDC_EXSCHED_EDIT_UPDATE, 206, 40366},
        {IDC_EXSCHED_EDIT_ADD, 205, 40367},
        {IDC_EXSCHED_EDIT_REMOVE, 207, 40368},
        {IDC_EXSCHED_EDIT_SEARCH, 215, 40369},
        {IDC_EXSCHED_EDIT_PASTE, 252, 40370},
    },
    40371,
    kItemControls,
    40040,
    kStrIncomplete,
    40441,
    {0, "Exercise Schedule Name Is Null Or N0t Changed,Try Again", "herror"},
    {40016, nullptr, nullptr},
    ExercisePeriodText,
    [](CDialog& dialog) -> std::unique_ptr<ScheduleItemPart> { return std::make_unique<ExerciseItems>(dialog); },
};

}  // namespace

HEXERSCHEDIT::HEXERSCHEDIT(int mode, datalayer::ScheduleRecord& schedule)
    : ScheduleEditor(kExerciseEditor, mode, schedule) {}

// The ids given here must be the ones DoDataExchange and kExerciseEditor use, or a control is not
// found at run time. Windows takes a dialog's tab order from the order of its template, so moving
// a push_back also moves that tab stop.
DialogTemplate HEXERSCHEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_EXERCISE_SCHEDULE_EDIT;
  t.caption = "Exercise Schedule Edit";
  t.cx = 435;
  t.cy = 287;
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  // Adds nothing but right alignment to the edit style; what was typed is checked when the field
  // is read.
  constexpr DWORD kNumber = kEdit | ES_RIGHT;
  constexpr DWORD kShown = kNumber | ES_READONLY;
  auto label = [&](const char* text, int x, int y, int cx) {
    // Drops the 8-unit text by 2 so that it sits centred beside a 12-unit field: a label given y
    // 28 is placed at 30 and ends at 38, inside the field's 28 to 40.
    t.controls.push_back(Control(-1, WC_STATIC, text, x, y + 2, cx, 8, kChild));
  };
  label("Exercise Schedule Name:", 10, 10, 92);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_NAME, WC_EDIT, "", 104, 10, 150, 12, kEdit));
  label("Period:", 10, 28, 92);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_PERIOD, WC_EDIT, "", 104, 28, 40, 12, kNumber));
  label("Weekly Schedule:", 158, 28, 64);
  t.controls.push_back(
      Control(IDC_EXSCHED_EDIT_WEEKLY, WC_BUTTON, "", 224, 28, 12, 12, kChild | WS_TABSTOP | BS_AUTOCHECKBOX));
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_INSERT, WC_BUTTON, "", 266, 8, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_UPDATE, WC_BUTTON, "", 296, 8, 24, 24, kIconButton));

  t.controls.push_back(Control(-1, WC_BUTTON, "Select Exercise", 6, 46, 423, 88, kChild | BS_GROUPBOX));
  label("Exercise Group:", 12, 58, 72);
  // For a drop-down list the height of 100 includes the opened list, so it may overlap the
  // controls below; the closed box is only one line high.
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_GROUP, WC_COMBOBOX, "", 86, 58, 150, 100, kDropList));
  label("Exercise Subgroup:", 12, 76, 72);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_SUBGROUP, WC_COMBOBOX, "", 86, 76, 150, 100, kDropList));
  label("Exercise Item:", 12, 94, 72);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_EXERCISE, WC_COMBOBOX, "", 86, 94, 150, 100, kDropList));
  label("Day No:", 12, 112, 72);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_DAY, WC_EDIT, "", 86, 112, 40, 12, kNumber));
  label("Calories Burnt:", 246, 58, 58);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_CALORIES, WC_EDIT, "", 306, 58, 46, 12, kShown));
  label("Cal", 356, 58, 14);
  label("Time Unit:", 246, 76, 58);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_TIME_UNIT, WC_EDIT, "", 306, 76, 46, 12, kShown));
  label("min", 356, 76, 14);
  label("Time Spent:", 246, 94, 58);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_TIME, WC_EDIT, "", 306, 94, 46, 12, kNumber));
  label("min", 356, 94, 14);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_PASTE, WC_BUTTON, "", 374, 56, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_SEARCH, WC_BUTTON, "", 400, 56, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_ADD, WC_BUTTON, "", 400, 100, 24, 24, kIconButton));

  label("Exercise Schedule Item Information:", 10, 138, 140);
  // Single selection suits DeleteRow, which takes one row. LVS_SHOWSELALWAYS keeps the chosen row
  // visible when the focus moves to the remove button.
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_LIST, WC_LISTVIEW, "", 10, 150, 386, 108,
                               kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_REMOVE, WC_BUTTON, "", 402, 150, 24, 24, kIconButton));
  AddOkCancel(t, 267);
  return t;
}
