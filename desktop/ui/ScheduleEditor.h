// The schedule editor of either kind: a new schedule from a name and a period, or the shown one
// renamed, its period or weekly flag changed and its items added and removed day by day. The
// schedules page opens it in insert or edit mode on the schedule it shows; the mode stays as it
// was at opening. In insert mode the editor only creates the schedule, puts what the table then
// holds into the page's record and closes. Every add, remove, insert and update goes to the user
// database at once; OK and Cancel only close. A shorter period drops the items of the days beyond
// it.
//
// What differs between the diet and the exercise editor (control ids, texts, the size of the
// window, and what an item is: a food of a meal scaled to an amount, or an exercise for whole
// minutes) is given once in a ScheduleEditorKind and its ScheduleItemPart; the data layer's shape
// (desktop/data/ScheduleShape.h) does the storing. The rules are the stricter ones of the two
// editors that were: an add needs every field, the period's included; a day is checked before the
// item's own numbers; a row is chosen only while it is shown chosen, and every removal, done or
// declined, leaves no row chosen.
//
// An add is refused, with its message and nothing written, when a choice or a field is missing,
// the day number is no count or lies beyond the stored period, the item's own numbers are refused
// (see the part), or the item is already in its place. An item is removed by its whole key, as it
// was read or added for its row. A refused data-layer call shows the data layer's sentence.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "desktop/data/ScheduleShape.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/ScheduleHeaderFields.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

// The schedules page opens the editor in one of these modes.
inline constexpr int kScheduleEdit = 0;
inline constexpr int kScheduleInsert = 1;

// The controls both editors have, with the same ids.
inline constexpr int IDC_SCHEDEDIT_WEEKLY = 1151;
inline constexpr int IDC_SCHEDEDIT_INSERT = 1125;
inline constexpr int IDC_SCHEDEDIT_UPDATE = 1126;
inline constexpr int IDC_SCHEDEDIT_ADD = 1091;
inline constexpr int IDC_SCHEDEDIT_REMOVE = 1123;
inline constexpr int IDC_SCHEDEDIT_SEARCH = 1127;
inline constexpr int IDC_SCHEDEDIT_PASTE = 1128;
inline constexpr int IDC_SCHEDEDIT_LIST = 1077;

// A message of its own: the string `stringId` as an error box, or, for 0, `text` under `caption`
// with an OK button and no icon.
struct ScheduleNotice {
  UINT stringId;
  const char* text;
  const char* caption;
};

// What an item of one kind is, for one open editor: the catalogue lists that pick it, the fields
// that show and type it, and the items kept beside the list's rows.
class ScheduleItemPart {
 public:
  virtual ~ScheduleItemPart() = default;
  virtual void DoDataExchange(CDataExchange* dx) = 0;
  // The lists and the part's fields emptied.
  virtual void Clear() = 0;
  // The lists filled from the catalogue's first group, showing what they reach.
  virtual void Fill() = 0;
  // A selection changed in the part's combo box `id`.
  virtual void Selchange(int id) = 0;
  virtual void Search() = 0;
  virtual void Paste() = 0;
  // Whether the clipboard holds something to paste as the editor opens.
  virtual bool CanPaste() const = 0;
  virtual void InsertColumns(CListCtrl& list) = 0;
  // The schedule's stored items appended to the list and kept; false with the sentence left.
  [[nodiscard]] virtual bool ListItems(CListCtrl& list, WORD scheduleId) = 0;
  // Whether everything the part needs is chosen and typed.
  virtual bool Complete() const = 0;
  // The typed item for the day: its numbers checked, refused in its place when it is there
  // already, stored, appended to the list and kept. False after its message or sentence.
  [[nodiscard]] virtual bool Add(CListCtrl& list, WORD scheduleId, WORD day) = 0;
  // Whether the schedule has any stored item; false with the sentence left.
  [[nodiscard]] virtual bool AnyStored(WORD scheduleId, bool& any) = 0;
  virtual std::size_t RowCount() const = 0;
  // The item kept for the row deleted by its whole key and forgotten; false with the sentence left.
  [[nodiscard]] virtual bool DeleteRow(int row) = 0;
};

struct ScheduleEditorKind {
  UINT templateId;
  const datalayer::ScheduleShape* shape;
  ScheduleHeaderIds header;
  int dayId;
  // The window's size in pixels; 0 takes the page rectangle's.
  int width;
  int height;
  IconButtonEntry buttons[6];
  // The weekly box's tooltip; 0 for none.
  UINT weeklyTip;
  // What insert mode leaves unusable until the schedule exists and the editor opens on it.
  std::span<const int> itemControls;
  UINT nameEmpty;
  UINT incomplete;
  UINT askDelete;
  ScheduleNotice notChanged;
  // Removing from a schedule that has no stored items.
  ScheduleNotice noItems;
  // The period as the period box shows it in edit mode.
  std::string (*periodText)(const datalayer::ScheduleRecord& schedule);
  std::unique_ptr<ScheduleItemPart> (*makeItemPart)(CDialog& dialog);
};

class ScheduleEditor : public CDialog {
 public:
  // `schedule` is the page's shown schedule: edited in edit mode, and in either mode rewritten
  // with what the table holds after a stored insert or update.
  ScheduleEditor(const ScheduleEditorKind& kind, int mode, datalayer::ScheduleRecord& schedule);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;

 protected:
  afx_msg void OnInsertSchedule();
  afx_msg void OnUpdateSchedule();
  afx_msg void OnWeeklyClicked();
  afx_msg void OnSelchange(int id);
  afx_msg void OnAddItem();
  afx_msg void OnRemoveItem();
  afx_msg void OnSearchItem();
  afx_msg void OnPasteItem();
  afx_msg void OnItemchangedItemList(NMHDR* header, LRESULT* result);
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The choice cleared, and the list's selection with it, so that a click on any row chooses it
  // again.
  void ForgetRow();
  void Show(const ScheduleNotice& notice);

  const ScheduleEditorKind& m_kind;
  const int m_mode;
  datalayer::ScheduleRecord& m_schedule;
  std::unique_ptr<ScheduleItemPart> m_part;
  CListCtrl m_list;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[6];
  int m_row = -1;
  std::string m_rowName;

  DECLARE_MESSAGE_MAP()
};
