// Templates and a small dialog class shared by the UI layer's tests: a dialog that counts what
// reaches its message map, and the template ids the tests register.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace mfc::test {

// Ids of the test template holding every control kind.
enum : int {
  kTestDialogId = 9001,
  kPageId = 9002,
  kSmallDialogId = 9003,
  kMenuDialogId = 9004,
  kIdStatic = 1100,
  kIdFrame = 1101,
  kIdPush = 1102,
  kIdCheck = 1103,
  kIdAutoCheck = 1104,
  kIdRadioA1 = 1105,
  kIdRadioA2 = 1106,
  kIdRadioB1 = 1107,
  kIdRadioB2 = 1108,
  kIdGroup = 1109,
  kIdEdit = 1110,
  kIdNumber = 1111,
  kIdMultiLine = 1112,
  kIdComboList = 1113,
  kIdComboSorted = 1114,
  kIdComboEdit = 1115,
  kIdList = 1116,
  kIdDate = 1117,
  kIdProgress = 1118,
  kIdOwnerDraw = 1119,
  kIdReadOnly = 1120,
};

// Registers the test templates (once).
void RegisterTestTemplates();

// Records every notification and command that reaches it, in order.
class RecordingDialog : public CDialog {
 public:
  explicit RecordingDialog(UINT templateId = kTestDialogId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

  struct Event {
    std::string what;  // "BN_CLICKED", "LVN_ITEMCHANGED", ...
    int id;
    UINT oldState = 0;
    UINT newState = 0;
    int item = -1;
  };
  std::vector<Event> events;
  int okCount = 0;
  int cancelCount = 0;

  int Count(const std::string& what, int id) const;

  void OnOK() override;
  void OnCancel() override;

 protected:
  void Record(const std::string& what, int id) { events.push_back(Event{what, id}); }
  void OnPush() { Record("BN_CLICKED", kIdPush); }
  void OnCheck() { Record("BN_CLICKED", kIdCheck); }
  void OnAutoCheck() { Record("BN_CLICKED", kIdAutoCheck); }
  void OnSelComboList() { Record("CBN_SELCHANGE", kIdComboList); }
  void OnSelComboEdit() { Record("CBN_SELCHANGE", kIdComboEdit); }
  void OnKillEdit() { Record("EN_KILLFOCUS", kIdEdit); }
  void OnKillNumber() { Record("EN_KILLFOCUS", kIdNumber); }
  void OnDateChange(NMHDR*, LRESULT* result) {
    Record("DTN_DATETIMECHANGE", kIdDate);
    *result = 0;
  }
  void OnDateCloseup(NMHDR*, LRESULT* result) {
    Record("DTN_CLOSEUP", kIdDate);
    *result = 0;
  }
  void OnListChanged(NMHDR* hdr, LRESULT* result);

  DECLARE_DYNAMIC(RecordingDialog)
  DECLARE_MESSAGE_MAP()
};

}  // namespace mfc::test
