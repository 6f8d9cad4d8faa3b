// What every page and dialog with icon buttons and list views does the same way: the icon buttons
// with their tooltips, the mouse messages the tooltip must see, list-view columns sized to their
// content, catalogue names shown capitalised, and the error and question boxes. Nothing here keeps
// state; the dialog owns its tooltip control and its buttons.
#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include "desktop/ui/IconButton.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

// One icon button: its control, its icon resource and the string of its tooltip (0: no tooltip).
struct IconButtonEntry {
  int id;
  UINT icon;
  UINT tooltip;
};

// Size and colours of an icon button; the default is the look of the pages' and dialogs' buttons.
struct IconButtonLook {
  BYTE size = 24;
  COLORREF normal = 0xC8C8D8;
  COLORREF hover = 0xC8C8E0;
};

// Enables tooltips, creates and activates the tooltip control, and makes each control of `entries`
// an icon button (the button at the same index of `buttons`) with its icon above the caption and
// its tooltip. `buttons` holds at least as many buttons as `entries` names.
void SetUpIconButtons(CDialog& dialog, CToolTipCtrl& toolTip, std::span<const IconButtonEntry> entries,
                      std::span<CIconButton> buttons, IconButtonLook look = {});
// Hands mouse moves and left-button presses and releases to the tooltip.
void RelayToolTipMouse(CToolTipCtrl& toolTip, MSG* msg);

// A list-view column: heading and initial width in pixels.
struct ListColumn {
  const char* heading;
  int width;
};
// Inserts the columns, left-aligned, in order.
void InsertListColumns(CListCtrl& list, std::span<const ListColumn> columns);
// Each column as wide as the larger of its widest text and its heading, and at least 10 pixels.
void SizeListColumns(CListCtrl& list);

// A catalogue name (stored in capitals) as the user reads it: each word capitalised.
std::string DisplayName(const char* storedName);

// An error box with this text: caption "Error!", exclamation icon, OK.
void ShowErrorText(CWnd& wnd, const char* text);
// A notice (the string `stringId`) with caption "Info", the icon given and OK.
void ShowInfoString(CWnd& wnd, UINT stringId, UINT icon);
// A question (the string `stringId`, or the text) with the program's caption, question icon, Yes
// and No; true for Yes.
bool AskYesNo(CWnd& wnd, UINT stringId);
bool AskYesNo(CWnd& wnd, const char* question);

// A name field takes at most as many characters as a name column keeps (kNameColumnChars,
// desktop/data/ProfileRules.h): what is typed beyond them is refused as it is typed, and what is
// pasted is cut where the person sees it, so the name is never cut unseen.
void LimitNameField(CWnd& dialog, int id);
// Enables or disables each control of `ids` that the dialog has.
void EnableControls(CWnd& wnd, std::initializer_list<int> ids, bool on);

// Moves a popup dialog to (x, y) with a window of width x height pixels, but never smaller than
// its template, so that a size worked out from the page rectangle cuts off none of its controls.
void PlaceDialog(CDialog& dialog, int x, int y, int width, int height);
