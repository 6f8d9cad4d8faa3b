// Each notification reaches the message map once for a user action and never for the same change
// made by the program; the list view reports state changes in Windows order.
#include <gtest/gtest.h>

#include "platform/mfc/TestDriver.h"
#include "tests/platform/mfc/MfcTestSupport.h"

namespace mfc::test {
namespace {

// The templates are registered before a test builds a dialog, and each test gets a Driver of its
// own, so errors gathered in one test don't show up in another.
class NotificationTest : public testing::Test {
 protected:
  void SetUp() override { RegisterTestTemplates(); }
  Driver driver;
};

// One row of the table: the user function must lead to exactly one event with this name and id,
// the program function to none. A new row has to keep to both.
struct NotificationCase {
  const char* what;
  int id;
  std::function<void(DialogRobot&)> user;
  std::function<void(DialogRobot&)> program;
};

// Each case runs in two separate modal dialogs, one driven as a user would and one changed through
// the control classes, and the recorded events are compared afterwards.
TEST_F(NotificationTest, OnceForTheUserNeverForTheProgram) {
  SYSTEMTIME day{};
  day.wYear = 2026;
  day.wMonth = 3;
  day.wDay = 9;
  const NotificationCase cases[] = {
      {"BN_CLICKED", kIdPush, [](DialogRobot& r) { r.Click(kIdPush); },
       [](DialogRobot& r) { r.Item(kIdPush)->SetWindowText("&Again"); }},
      {"BN_CLICKED", kIdAutoCheck, [](DialogRobot& r) { r.Click(kIdAutoCheck); },
       [](DialogRobot& r) { static_cast<CButton*>(r.Item(kIdAutoCheck))->SetCheck(BST_CHECKED); }},
      {"CBN_SELCHANGE", kIdComboList, [](DialogRobot& r) { r.ChooseComboItem(kIdComboList, 2); },
       [](DialogRobot& r) {
         // Three kinds of change in one go: choosing a row, clearing the choice with -1 and adding
         // a string. None of them may count as a selection by the user.
         auto* combo = static_cast<CComboBox*>(r.Item(kIdComboList));
         combo->SetCurSel(1);
         combo->SetCurSel(-1);
         combo->AddString("Supper");
       }},
      {"CBN_SELCHANGE", kIdComboEdit, [](DialogRobot& r) { r.ChooseComboText(kIdComboEdit, "1000"); },
       [](DialogRobot& r) { static_cast<CComboBox*>(r.Item(kIdComboEdit))->SetCurSel(0); }},
      {"DTN_DATETIMECHANGE", kIdDate, [&](DialogRobot& r) { r.PickDate(kIdDate, day); },
       [&](DialogRobot& r) { static_cast<CDateTimeCtrl*>(r.Item(kIdDate))->SetTime(&day); }},
      {"DTN_CLOSEUP", kIdDate, [&](DialogRobot& r) { r.PickDate(kIdDate, day); },
       [&](DialogRobot& r) { static_cast<CDateTimeCtrl*>(r.Item(kIdDate))->SetTime(&day); }},
      {"EN_KILLFOCUS", kIdEdit,
       [](DialogRobot& r) {
         // Typing puts the focus in the edit and the click on the button takes it away, which is
         // what produces the EN_KILLFOCUS.
         r.TypeText(kIdEdit, "Rice");
         r.Click(kIdPush);
       },
       [](DialogRobot& r) {
         // Here both the text and the focus are changed by calls, and the table expects no
         // EN_KILLFOCUS from either.
         r.Item(kIdEdit)->SetWindowText("Rice");
         r.Item(kIdNumber)->SetFocus();
       }},
  };
  for (const NotificationCase& c : cases) {
    // Two fresh dialogs for each case, so events from one run can't be counted in the other or in
    // a later case.
    RecordingDialog byUser, byProgram;
    driver.RunModal(byUser, [&](DialogRobot& r) {
      c.user(r);
      r.Item(IDCANCEL)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Cancel"));
      // Escape closes the dialog through OnCancel; until then RunModal does not return and the
      // counts can't be read.
      r.PressKey(VK_ESCAPE, kIdList);
    });
    driver.RunModal(byProgram, [&](DialogRobot& r) {
      c.program(r);
      // Gives a notification that was merely queued the chance to arrive before the dialog closes,
      // so a count of 0 means that none was sent.
      Driver::ProcessEvents();
      r.PressKey(VK_ESCAPE, kIdList);
    });
    EXPECT_EQ(byUser.Count(c.what, c.id), 1) << c.what << " " << c.id;
    EXPECT_EQ(byProgram.Count(c.what, c.id), 0) << c.what << " " << c.id;
  }
  EXPECT_TRUE(driver.Errors().empty());
}

TEST_F(NotificationTest, TheUsersDateAndComboChoiceAreWhatTheProgramReadsAfterwards) {
  RecordingDialog dialog;
  SYSTEMTIME day{};
  day.wYear = 2025;
  day.wMonth = 12;
  day.wDay = 31;
  SYSTEMTIME read{};
  // Starts at -2, which is neither a row nor the -1 that GetCurSel gives for no selection, so a
  // value that was never read stands out.
  int sel = -2;
  driver.RunModal(dialog, [&](DialogRobot& r) {
    r.PickDate(kIdDate, day);
    r.ChooseComboItem(kIdComboList, 3);
    // Read while the dialog is still open, since the controls' windows don't outlive the click on
    // OK.
    static_cast<CDateTimeCtrl*>(r.Item(kIdDate))->GetTime(&read);
    sel = static_cast<CComboBox*>(r.Item(kIdComboList))->GetCurSel();
    r.Click(IDOK);
  });
  EXPECT_EQ(read.wYear, 2025);
  EXPECT_EQ(read.wMonth, 12);
  EXPECT_EQ(read.wDay, 31);
  // The test never sets wDayOfWeek in day, where it stays 0 for Sunday, so the 3 must have been
  // worked out from the date.
  EXPECT_EQ(read.wDayOfWeek, 3);  // a Wednesday
  EXPECT_EQ(sel, 3);
  // The change comes before the calendar's closing, as on Windows.
  std::vector<std::string> order;
  // Filtered by id because the combo box choice has left its own event in the same vector.
  for (const auto& e : dialog.events) {
    if (e.id == kIdDate) order.push_back(e.what);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"DTN_DATETIMECHANGE", "DTN_CLOSEUP"}));
}

// A step past the end of a field starts the field again and leaves the others, as the system's date
// picker does: Up on the month of a December date is January of the same year, and Down on the
// day of the first is the month's last day.
TEST_F(NotificationTest, AStepPastTheEndOfADateFieldWrapsWithinTheField) {
  struct Step {
    WORD month, day;
    UINT key;
    int rights;  // where the cursor goes: at 0 it is in the month, past the month's slash in the day
    WORD wantMonth, wantDay;
  };
  // Third row: the text starts "12/", so three steps right pass the slash into the day, and Up
  // turns 31 into 1 while the month stays 12. Fourth row: "2/" needs two steps, and Down from 1
  // gives 28, as 2026 is not a leap year.
  const Step steps[] = {{12, 16, VK_UP, 0, 1, 16}, {1, 16, VK_DOWN, 0, 12, 16}, {12, 31, VK_UP, 3, 12, 1},
                        {2, 1, VK_DOWN, 2, 2, 28}};
  for (const Step& s : steps) {
    RecordingDialog dialog;
    SYSTEMTIME read{};
    driver.RunModal(dialog, [&](DialogRobot& r) {
      SYSTEMTIME day{};
      day.wYear = 2026;
      day.wMonth = s.month;
      day.wDay = s.day;
      static_cast<CDateTimeCtrl*>(r.Item(kIdDate))->SetTime(&day);
      // Home brings the cursor to the start, the position from which rights is counted.
      r.PressKey(VK_HOME, kIdDate);
      for (int i = 0; i < s.rights; ++i) r.PressKey(VK_RIGHT, kIdDate);
      r.PressKey(s.key, kIdDate);
      static_cast<CDateTimeCtrl*>(r.Item(kIdDate))->GetTime(&read);
      r.Click(IDOK);
    });
    // A carry into the next field would show here: Up on month 12 would give 2027.
    EXPECT_EQ(read.wYear, 2026) << s.month << "/" << s.day;
    EXPECT_EQ(read.wMonth, s.wantMonth) << s.month << "/" << s.day;
    EXPECT_EQ(read.wDay, s.wantDay) << s.month << "/" << s.day;
  }
}

TEST_F(NotificationTest, ListViewItemChangesComeOldStateFirstInWindowsOrder) {
  RecordingDialog dialog;
  std::vector<RecordingDialog::Event> afterInsert, afterFirstClick, afterSecondClick, afterSetState;
  // Returns the list events gathered since the last call and then clears the whole vector, so each
  // phase below sees only its own. Events of other kinds are dropped as well.
  auto listEvents = [&dialog]() {
    std::vector<RecordingDialog::Event> out;
    for (const auto& e : dialog.events) {
      if (e.what == "LVN_ITEMCHANGED") out.push_back(e);
    }
    dialog.events.clear();
    return out;
  };
  driver.RunModal(dialog, [&](DialogRobot& r) {
    auto* list = static_cast<CListCtrl*>(r.Item(kIdList));
    list->InsertColumn(0, "Name", LVCFMT_LEFT, 80);
    for (int i = 0; i < 3; ++i) list->InsertItem(i, ("Row " + std::to_string(i)).c_str());
    Driver::ProcessEvents();
    afterInsert = listEvents();
    r.ClickListItem(kIdList, 0);
    afterFirstClick = listEvents();
    r.ClickListItem(kIdList, 2);
    afterSecondClick = listEvents();
    // Row 2 is selected at this point and the list is LVS_SINGLESEL, so selecting row 1 must also
    // clear row 2. Events are collected without ProcessEvents in between, so they have to arrive
    // during the call.
    list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    afterSetState = listEvents();
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 1);
    // Row 1 still has selection and focus here, yet deleting it must not be reported as an item
    // change.
    list->DeleteAllItems();
    Driver::ProcessEvents();
    EXPECT_TRUE(listEvents().empty());
    r.Click(IDOK);
  });
  constexpr UINT kBoth = LVIS_SELECTED | LVIS_FOCUSED;
  EXPECT_TRUE(afterInsert.empty());
  // ASSERT stops the test here, because indexing an empty vector in the next lines would be
  // undefined.
  ASSERT_EQ(afterFirstClick.size(), 1u);
  EXPECT_EQ(afterFirstClick[0].item, 0);
  EXPECT_EQ(afterFirstClick[0].oldState, 0u);
  EXPECT_EQ(afterFirstClick[0].newState, kBoth);
  // Row 0 loses its selection, then its focus; then row 2 gains both.
  ASSERT_EQ(afterSecondClick.size(), 3u);
  EXPECT_EQ(afterSecondClick[0].item, 0);
  // In numbers, with LVIS_FOCUSED as 1 and LVIS_SELECTED as 2, row 0 goes from 3 to 1 and then
  // from 1 to 0, and row 2 goes from 0 to 3 in a single step.
  EXPECT_EQ(afterSecondClick[0].oldState, kBoth);
  EXPECT_EQ(afterSecondClick[0].newState, static_cast<UINT>(LVIS_FOCUSED));
  EXPECT_EQ(afterSecondClick[1].item, 0);
  EXPECT_EQ(afterSecondClick[1].oldState, static_cast<UINT>(LVIS_FOCUSED));
  EXPECT_EQ(afterSecondClick[1].newState, 0u);
  EXPECT_EQ(afterSecondClick[2].item, 2);
  EXPECT_EQ(afterSecondClick[2].oldState, 0u);
  EXPECT_EQ(afterSecondClick[2].newState, kBoth);
  // The program's SetItemState is reported as well, at once.
  ASSERT_EQ(afterSetState.size(), 3u);
  // Only the last of the three events is examined: the row that gains the state comes after the
  // events for the row that loses it.
  EXPECT_EQ(afterSetState[2].item, 1);
  EXPECT_EQ(afterSetState[2].newState, kBoth);
}

}  // namespace
}  // namespace mfc::test
