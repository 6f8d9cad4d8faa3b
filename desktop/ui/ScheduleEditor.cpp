/*
 * Runs the schedule dialog for either kind: the checks and their order are here, while the kind
 * gives ids and texts and its part does the item work. Opening fills the header and the list from
 * the page's record. Header changes are typed into a separate record and stored, and the dialog
 * closes only when that succeeds. Item changes pass the page record's ScheduleID to the part and
 * leave the dialog open. The chosen row is remembered from list notifications and must be
 * forgotten whenever row numbers may have shifted.
 */
#include "desktop/ui/ScheduleEditor.h"

#include <cstring>

#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"

namespace {

constexpr int kNumberChars = 9;
// Column 0 of a chosen row, as the row shows it.
constexpr std::size_t kRowNameChars = 48;

constexpr UINT kStrSelectToDelete = 40024;
constexpr UINT kStrDayBeyondPeriod = 40039;
constexpr UINT kStrPeriodEmpty = 40069;
constexpr UINT kStrBadDay = 40198;

// The combo boxes either kind's part may have: group, subgroup, item, unit and meal type lists.
constexpr int kPartCombos[] = {1016, 1017, 1019, 1022, 1023};

// A name that fills its array may have no terminating null, so the array's size bounds the length.
std::string StoredName(const datalayer::ScheduleRecord& schedule) {
  return std::string(schedule.ScheduleName, strnlen(schedule.ScheduleName, sizeof schedule.ScheduleName));
}

}  // namespace

// Passes the control id on, so one handler serves all five combo boxes; an id that a kind's dialog
// lacks sends nothing.
#define ON_PART_SELCHANGE(id) AFX_MAP_ENTRY(WM_COMMAND, CBN_SELCHANGE, id, self->OnSelchange(id))

BEGIN_MESSAGE_MAP(ScheduleEditor, CDialog)
  ON_BN_CLICKED(IDC_SCHEDEDIT_INSERT, &ScheduleEditor::OnInsertSchedule)
  ON_BN_CLICKED(IDC_SCHEDEDIT_UPDATE, &ScheduleEditor::OnUpdateSchedule)
  ON_BN_CLICKED(IDC_SCHEDEDIT_WEEKLY, &ScheduleEditor::OnWeeklyClicked)
  ON_PART_SELCHANGE(kPartCombos[0])
  ON_PART_SELCHANGE(kPartCombos[1])
  ON_PART_SELCHANGE(kPartCombos[2])
  ON_PART_SELCHANGE(kPartCombos[3])
  ON_PART_SELCHANGE(kPartCombos[4])
  ON_BN_CLICKED(IDC_SCHEDEDIT_ADD, &ScheduleEditor::OnAddItem)
  ON_BN_CLICKED(IDC_SCHEDEDIT_REMOVE, &ScheduleEditor::OnRemoveItem)
  ON_BN_CLICKED(IDC_SCHEDEDIT_SEARCH, &ScheduleEditor::OnSearchItem)
  ON_BN_CLICKED(IDC_SCHEDEDIT_PASTE, &ScheduleEditor::OnPasteItem)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_SCHEDEDIT_LIST, &ScheduleEditor::OnItemchangedItemList)
END_MESSAGE_MAP()

ScheduleEditor::ScheduleEditor(const ScheduleEditorKind& kind, int mode, datalayer::ScheduleRecord& schedule)
    : CDialog(kind.templateId, nullptr), m_kind(kind), m_mode(mode), m_schedule(schedule),
      m_part(kind.makeItemPart(*this)) {}

void ScheduleEditor::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  m_part->DoDataExchange(dx);
  DDX_Control(dx, IDC_SCHEDEDIT_LIST, m_list);
}

BOOL ScheduleEditor::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

void ScheduleEditor::Show(const ScheduleNotice& notice) {
  if (notice.stringId != 0) {
    ShowErrorString(*this, notice.stringId);
  } else {
    MessageBox(notice.text, notice.caption, MB_OK);
  }
}

BOOL ScheduleEditor::OnInitDialog() {
  // Data exchange runs in this call and attaches m_list and the part's controls, so the steps
  // below that use them must follow it.
  CDialog::OnInitDialog();
  const CRect& page = PageRect;
  // The corner lies 200 pixels left of and above the page's centre, whatever the window's size: a
  // page from 0,0 to 800,600 gives 200,100.
  PlaceDialog(*this, (page.left + page.right) / 2 - 200, (page.top + page.bottom) / 2 - 200,
              m_kind.width != 0 ? m_kind.width : page.right - page.left,
              m_kind.height != 0 ? m_kind.height : page.bottom - page.top);
  ForgetRow();
  SetUpIconButtons(*this, m_toolTip, m_kind.buttons, m_buttons);
  if (m_kind.weeklyTip != 0) m_toolTip.AddTool(GetDlgItem(IDC_SCHEDEDIT_WEEKLY), m_kind.weeklyTip);
  EnableControls(*this, {IDC_SCHEDEDIT_PASTE}, m_part->CanPaste());

  m_part->Clear();
  for (int id : {m_kind.header.name, m_kind.header.period, m_kind.dayId}) SetDlgItemText(id, "");
  LimitNameField(*this, m_kind.header.name);
  CheckDlgButton(IDC_SCHEDEDIT_WEEKLY, BST_UNCHECKED);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_part->InsertColumns(m_list);
  SizeListColumns(m_list);

  // Insert mode stops here with blank fields, since m_schedule may still hold the schedule the
  // page shows, whose items don't belong to the new one.
  if (m_mode == kScheduleInsert) {
    for (int id : m_kind.itemControls) EnableControls(*this, {id}, false);
    return TRUE;
  }

  EnableControls(*this, {IDC_SCHEDEDIT_INSERT}, false);
  ShowScheduleHeader(*this, m_kind.header, StoredName(m_schedule).c_str(), m_schedule.WeeklySchedule,
                     m_kind.periodText(m_schedule));
  m_part->Fill();
  // A failed listing is reported but doesn't close the editor, so the header can still be changed.
  if (!m_part->ListItems(m_list, m_schedule.ScheduleID)) ShowDataLayerSentence(*this);
  SizeListColumns(m_list);
  return TRUE;
}

void ScheduleEditor::ForgetRow() {
  m_row = -1;
  m_rowName.clear();
  // Index -1 addresses every row, and the mask limits the change to the selected state. The handle
  // is checked because the list control may not be attached yet.
  if (m_list.GetSafeHwnd()) m_list.SetItemState(-1, 0, LVIS_SELECTED);
}

// --- The schedule itself ---

void ScheduleEditor::OnInsertSchedule() {
  // An empty name or period gets its own message here, before ReadTypedSchedule gives its general
  // one for a bad period.
  if (TypedScheduleName(*this, m_kind.header).empty()) {
    ShowErrorString(*this, m_kind.nameEmpty);
    return;
  }
  if (FieldText(*this, m_kind.header.period, kNumberChars).empty()) {
    ShowErrorString(*this, kStrPeriodEmpty);
    return;
  }
  TypedSchedule typed;
  if (!ReadTypedSchedule(*this, m_kind.header, typed)) return;
  // The page's schedule stays as it was until the new one is stored.
  datalayer::ScheduleRecord schedule{};
  TakeTypedSchedule(schedule, typed);
  if (!StoreSchedule(*this, datalayer::InsertSchedule, *m_kind.shape, schedule, m_schedule)) return;
  EndDialog(IDOK);
}

void ScheduleEditor::OnUpdateSchedule() {
  TypedSchedule typed;
  if (!ReadTypedSchedule(*this, m_kind.header, typed)) return;
  // An empty name is answered like an unchanged schedule and is never written.
  if (typed.name.empty() || TypedAsStored(m_schedule, typed)) {
    Show(m_kind.notChanged);
    return;
  }
  // Starting from a copy keeps ScheduleID and whatever else the header fields don't set, and
  // leaves m_schedule as it was if storing fails.
  datalayer::ScheduleRecord schedule = m_schedule;
  TakeTypedSchedule(schedule, typed);
  if (!StoreSchedule(*this, datalayer::UpdateSchedule, *m_kind.shape, schedule, m_schedule)) return;
  EndDialog(IDOK);
}

void ScheduleEditor::OnWeeklyClicked() {
  ShowWeeklyPeriod(*this, m_kind.header, IsDlgButtonChecked(IDC_SCHEDEDIT_WEEKLY) == BST_CHECKED);
}

// In insert mode OK acts as the Insert button when the typed name differs from the one in the
// page's record; otherwise it just closes.
void ScheduleEditor::OnOK() {
  // Items are stored as they are added; a name typed in edit mode is stored by the update only.
  if (m_mode != kScheduleInsert || TypedScheduleName(*this, m_kind.header) == StoredName(m_schedule)) {
    EndDialog(IDOK);
    return;
  }
  OnInsertSchedule();
}

// --- The items ---

void ScheduleEditor::OnSelchange(int id) { m_part->Selchange(id); }
void ScheduleEditor::OnSearchItem() { m_part->Search(); }
void ScheduleEditor::OnPasteItem() { m_part->Paste(); }

void ScheduleEditor::OnAddItem() {
  // The period box only has to be filled here; its typed value isn't used for the limit below.
  if (!m_part->Complete() || FieldText(*this, m_kind.header.period, kNumberChars).empty() ||
      FieldText(*this, m_kind.dayId, kNumberChars).empty()) {
    ShowErrorString(*this, m_kind.incomplete);
    return;
  }
  WORD day = 0;
  if (!ReadCountField(*this, m_kind.dayId, kNumberChars, day)) {
    ShowErrorString(*this, kStrBadDay);
    return;
  }
  // The stored period counts, not one typed and not yet stored.
  if (day > m_schedule.Frequency) {
    // With a stored Frequency of 7, day 7 passes and day 8 ends here, even if 10 now stands in the
    // period box.
    ShowErrorString(*this, kStrDayBeyondPeriod);
    return;
  }
  if (m_part->Add(m_list, m_schedule.ScheduleID, day)) SizeListColumns(m_list);
}

void ScheduleEditor::OnItemchangedItemList(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // A row that loses its selection is notified too, so only a gain is recorded: moving from row 2
  // to row 5 leaves 5 in whichever order the two messages come.
  if ((change->uNewState & LVIS_SELECTED) != 0 && change->iItem >= 0) {
    m_row = change->iItem;
    m_rowName = m_list.GetItemText(m_row, 0).substr(0, kRowNameChars);
  }
  *result = 0;
}

void ScheduleEditor::OnRemoveItem() {
  // The copy keeps the row that was checked, even if m_row changes while the question is shown.
  const int row = m_row;
  // A row with an empty first column counts as not chosen. The bound keeps the index within the
  // part's kept items.
  if (m_rowName.empty() || row < 0 || static_cast<std::size_t>(row) >= m_part->RowCount()) {
    ShowErrorString(*this, kStrSelectToDelete);
    return;
  }
  if (!AskYesNo(*this, m_kind.askDelete)) {
    ForgetRow();
    return;
  }
  bool any = false;
  // The list row goes only after the part has deleted its item, so a refused deletion leaves both
  // in place and the same index keeps naming the same item in each.
  if (!m_part->AnyStored(m_schedule.ScheduleID, any)) {
    ShowDataLayerSentence(*this);
  } else if (!any) {
    Show(m_kind.noItems);
  } else if (m_part->DeleteRow(row)) {
    // The item kept for the row names the stored one by its whole key, wherever it is stored.
    m_list.DeleteItem(row);
  } else {
    ShowDataLayerSentence(*this);
  }
  // Later rows move up after a removal: once row 2 is gone, index 2 names the former row 3, so the
  // old choice can't be kept.
  ForgetRow();
}
