/*
 * Works on windows and controls that the caller passes in, so that dialogs share one behaviour.
 * SetUpIconButtons must run before RelayToolTipMouse has a tooltip window to feed, and
 * InsertListColumns before SizeListColumns, which walks the columns it finds. The question and
 * notice boxes load their texts from string resources, and AskYesNo with an id ends in the version
 * that takes text.
 */
#include "desktop/ui/DialogParts.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProfileRules.h"
#include "platform/mfc/Resource.h"

namespace {
constexpr UINT kStrQuestionCaption = 40010;
constexpr int kNarrowestColumn = 10;
}  // namespace

void SetUpIconButtons(CDialog& dialog, CToolTipCtrl& toolTip, std::span<const IconButtonEntry> entries,
                      std::span<CIconButton> buttons, IconButtonLook look) {
  dialog.EnableToolTips(TRUE);
  toolTip.Create(&dialog);
  toolTip.Activate(TRUE);
  // The shorter of the two spans ends the loop; an entry without a button to match stays as the
  // template made it.
  for (std::size_t i = 0; i < entries.size() && i < buttons.size(); ++i) {
    const IconButtonEntry& entry = entries[i];
    if (entry.tooltip != 0) toolTip.AddTool(dialog.GetDlgItem(entry.id), entry.tooltip);
    CIconButton& button = buttons[i];
    button.SubclassDlgItem(entry.id, &dialog);
    button.SetIcons(entry.icon, entry.icon, look.size, look.size);
    button.SetIconAlign(1);
    button.SetNormalBkColor(look.normal, FALSE);
    button.SetHoverBkColor(look.hover, FALSE);
  }
}

void RelayToolTipMouse(CToolTipCtrl& toolTip, MSG* msg) {
  if (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP) {
    toolTip.RelayEvent(msg);
  }
}

void InsertListColumns(CListCtrl& list, std::span<const ListColumn> columns) {
  int index = 0;
  for (const ListColumn& column : columns) list.InsertColumn(index++, column.heading, LVCFMT_LEFT, column.width);
}

void SizeListColumns(CListCtrl& list) {
  for (int column = 0;; ++column) {
    // No column count is asked for: setting the width of a column that does not exist fails, and
    // that ends the loop.
    if (!list.SetColumnWidth(column, LVSCW_AUTOSIZE)) break;
    const int content = list.GetColumnWidth(column);
    list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    const int header = list.GetColumnWidth(column);
    // Text of 42 pixels under a heading of 55 gives 55; if both measure 6, the column gets 10.
    list.SetColumnWidth(column, std::max({content, header, kNarrowestColumn}));
  }
}

std::string DisplayName(const char* storedName) {
  // CapitalizeName changes the text in place, so it gets a writable copy including the terminating
  // zero. The stored name must not be null.
  std::vector<char> text(storedName, storedName + std::char_traits<char>::length(storedName) + 1);
  theDataManager.Calculator.CapitalizeName(text.data(), text.size());
  return text.data();
}

void ShowErrorText(CWnd& wnd, const char* text) { wnd.MessageBox(text, "Error!", MB_OK | MB_ICONEXCLAMATION); }

void ShowInfoString(CWnd& wnd, UINT stringId, UINT icon) {
  wnd.MessageBox(mfc::LoadResourceString(stringId).c_str(), "Info", MB_OK | icon);
}

bool AskYesNo(CWnd& wnd, UINT stringId) { return AskYesNo(wnd, mfc::LoadResourceString(stringId).c_str()); }

bool AskYesNo(CWnd& wnd, const char* question) {
  return wnd.MessageBox(question, mfc::LoadResourceString(kStrQuestionCaption).c_str(), MB_YESNO | MB_ICONQUESTION) ==
         IDYES;
}

void EnableControls(CWnd& wnd, std::initializer_list<int> ids, bool on) {
  for (int id : ids) {
    if (CWnd* item = wnd.GetDlgItem(id)) item->EnableWindow(on ? TRUE : FALSE);
  }
}

void PlaceDialog(CDialog& dialog, int x, int y, int width, int height) {
  CRect now;
  dialog.GetWindowRect(&now);
  dialog.MoveWindow(x, y, std::max(width, now.Width()), std::max(height, now.Height()));
}

void LimitNameField(CWnd& dialog, int id) {
  // A control that is missing or is not a CEdit gets no limit.
  if (auto* edit = dynamic_cast<CEdit*>(dialog.GetDlgItem(id))) edit->SetLimitText(static_cast<UINT>(kNameColumnChars));
}
