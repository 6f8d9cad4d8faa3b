/*
 * Registers the dialog templates that the tests open and implements the dialog class that logs
 * what reaches it. Each template is filled as a plain value and handed to RegisterDialogTemplate,
 * so registration has to come before a dialog with that id is created. At run time the message map
 * routes a notification to a handler, the handler appends an Event to the events vector, and tests
 * read it back through Count or directly. OK and Cancel are kept apart, in two counters, and still
 * go on to CDialog.
 */
#include "tests/platform/mfc/MfcTestSupport.h"

namespace mfc::test {

namespace {

// The test dialogs' controls are all visible children.
ControlTemplate Control(int id, const char* windowClass, const char* text, int x, int y, int cx, int cy,
                        DWORD style, std::vector<std::string> items = {}) {
  // The leading :: picks the global Control; without it the call would find this wrapper and
  // recurse.
  return ::Control(id, windowClass, text, x, y, cx, cy, WS_CHILD | WS_VISIBLE | style, std::move(items));
}

}  // namespace

void RegisterTestTemplates() {
  // A latch for the whole process: each fixture's SetUp may call this, and only the first call
  // registers anything.
  static bool done = false;
  if (done) return;
  done = true;

  DialogTemplate t;
  t.id = kTestDialogId;
  t.caption = "Every Control";
  t.cx = 300;
  t.cy = 220;
  // Order matters here. WS_GROUP on kIdRadioA1 and kIdRadioB1 starts a radio group that runs until
  // the next WS_GROUP, and the one on kIdComboList closes the second group. The "&Name:" label
  // stands before kIdEdit because its mnemonic passes the focus on to the control after it.
  t.controls = {
      Control(kIdGroup, WC_BUTTON, "Choices", 150, 4, 144, 70, BS_GROUPBOX),
      Control(kIdStatic, WC_STATIC, "&Name:", 7, 7, 40, 8, SS_LEFT),
      Control(kIdEdit, WC_EDIT, "", 50, 5, 90, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
      Control(kIdNumber, WC_EDIT, "", 50, 20, 40, 12, WS_TABSTOP | WS_BORDER | ES_NUMBER | ES_RIGHT),
      Control(kIdReadOnly, WC_EDIT, "0.00", 95, 20, 45, 12, WS_BORDER | ES_READONLY | ES_RIGHT),
      Control(kIdMultiLine, WC_EDIT, "", 7, 35, 133, 30,
              WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL),
      Control(kIdCheck, WC_BUTTON, "Weekly", 156, 15, 60, 10, BS_CHECKBOX | WS_TABSTOP),
      Control(kIdAutoCheck, WC_BUTTON, "Active", 220, 15, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP),
      Control(kIdRadioA1, WC_BUTTON, "Whole window", 156, 30, 65, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
      Control(kIdRadioA2, WC_BUTTON, "Client area", 156, 42, 65, 10, BS_AUTORADIOBUTTON),
      Control(kIdRadioB1, WC_BUTTON, "Best fit", 225, 30, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
      Control(kIdRadioB2, WC_BUTTON, "Stretch", 225, 42, 60, 10, BS_AUTORADIOBUTTON),
      Control(kIdComboList, WC_COMBOBOX, "", 7, 72, 80, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP,
              {"BreakFast", "Lunch", "Dinner", "Snack"}),
      Control(kIdComboSorted, WC_COMBOBOX, "", 92, 72, 70, 100, CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP,
              {"banana", "Cherry", "apple"}),
      Control(kIdComboEdit, WC_COMBOBOX, "", 167, 72, 70, 60, CBS_DROPDOWN | WS_TABSTOP, {"500", "1000"}),
      Control(kIdDate, WC_DATETIMEPICK, "", 242, 72, 52, 12, WS_TABSTOP),
      Control(kIdList, WC_LISTVIEW, "", 7, 90, 287, 70, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
      Control(kIdProgress, WC_PROGRESS, "", 7, 165, 287, 10, WS_BORDER),
      Control(kIdFrame, WC_STATIC, "", 3, 180, 294, 1, SS_ETCHEDFRAME),
      Control(kIdOwnerDraw, WC_BUTTON, "Draw", 7, 186, 40, 26, BS_OWNERDRAW | WS_TABSTOP),
      Control(kIdPush, WC_BUTTON, "&Apply", 140, 198, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
      Control(IDOK, WC_BUTTON, "OK(&Y)", 194, 198, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
      Control(IDCANCEL, WC_BUTTON, "Cancel(&N)", 247, 198, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
  };
  RegisterDialogTemplate(t);

  // A page is a child window, so it has neither a caption nor OK and Cancel buttons of its own.
  DialogTemplate page;
  page.id = kPageId;
  page.style = WS_CHILD | WS_VISIBLE;
  page.cx = 120;
  page.cy = 60;
  page.controls = {Control(kIdEdit, WC_EDIT, "", 5, 5, 60, 12, WS_TABSTOP | WS_BORDER)};
  RegisterDialogTemplate(page);

  // Here kIdPush carries BS_DEFPUSHBUTTON, so Enter in the edit presses it and not IDOK. In the
  // large template no button has that style.
  DialogTemplate small;
  small.id = kSmallDialogId;
  small.caption = "Small";
  small.cx = 120;
  small.cy = 60;
  small.controls = {
      Control(kIdEdit, WC_EDIT, "", 5, 5, 60, 12, WS_TABSTOP | WS_BORDER),
      Control(kIdPush, WC_BUTTON, "Open", 5, 40, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
      Control(IDOK, WC_BUTTON, "OK", 50, 40, 30, 14, BS_PUSHBUTTON | WS_TABSTOP),
      Control(IDCANCEL, WC_BUTTON, "Cancel", 85, 40, 30, 14, BS_PUSHBUTTON | WS_TABSTOP),
  };
  RegisterDialogTemplate(small);

  // Copied once small is complete, so the controls are the same and only id, caption and menu
  // differ. A control added to small also appears here.
  DialogTemplate withMenu = small;
  withMenu.id = kMenuDialogId;
  withMenu.caption = "With Menu";
  withMenu.menuId = 129;
  RegisterDialogTemplate(withMenu);
}

IMPLEMENT_DYNAMIC(RecordingDialog, CDialog)

BEGIN_MESSAGE_MAP(RecordingDialog, CDialog)
  ON_BN_CLICKED(kIdPush, &RecordingDialog::OnPush)
  ON_BN_CLICKED(kIdCheck, &RecordingDialog::OnCheck)
  ON_BN_CLICKED(kIdAutoCheck, &RecordingDialog::OnAutoCheck)
  ON_CBN_SELCHANGE(kIdComboList, &RecordingDialog::OnSelComboList)
  ON_CBN_SELCHANGE(kIdComboEdit, &RecordingDialog::OnSelComboEdit)
  ON_EN_KILLFOCUS(kIdEdit, &RecordingDialog::OnKillEdit)
  ON_EN_KILLFOCUS(kIdNumber, &RecordingDialog::OnKillNumber)
  ON_NOTIFY(DTN_DATETIMECHANGE, kIdDate, &RecordingDialog::OnDateChange)
  ON_NOTIFY(DTN_CLOSEUP, kIdDate, &RecordingDialog::OnDateCloseup)
  ON_NOTIFY(LVN_ITEMCHANGED, kIdList, &RecordingDialog::OnListChanged)
END_MESSAGE_MAP()

int RecordingDialog::Count(const std::string& what, int id) const {
  // Both the name and the id must match; each match adds 1, as the bool converts to int. Two
  // clicks on kIdPush and one on kIdCheck give 2 for "BN_CLICKED" with kIdPush.
  int n = 0;
  for (const Event& e : events) n += e.what == what && e.id == id;
  return n;
}

void RecordingDialog::OnOK() {
  // Counted before the base class runs, so the call is on record whatever CDialog then does with
  // the dialog.
  ++okCount;
  CDialog::OnOK();
}

void RecordingDialog::OnCancel() {
  ++cancelCount;
  CDialog::OnCancel();
}

void RecordingDialog::OnListChanged(NMHDR* hdr, LRESULT* result) {
  // For this notification the NMHDR is the first member of an NMLISTVIEW, which makes the cast
  // valid. The states are copied into the Event because the structure belongs to the sender and
  // need not outlive the call.
  auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
  events.push_back(Event{"LVN_ITEMCHANGED", kIdList, nm->uOldState, nm->uNewState, nm->iItem});
  *result = 0;
}

}  // namespace mfc::test
