// The pieces the program's dialog templates are built from. Each dialog's template is written
// beside its class (a static Template() member) from these pieces; RegisterShellTemplates
// (Templates.h) registers them all.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
inline constexpr DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
inline constexpr DWORD kDropList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

// An editor's OK and Cancel buttons, centred at height `y`.
void AddOkCancel(DialogTemplate& t, int y);
// A page of the main window's pane: a child of 475 x 292 dialog units with its etched frame.
DialogTemplate PageFrameTemplate(UINT id);

// One picker of a catalogue page: its label, its drop-down list and its insert, edit and delete
// icon buttons.
struct CatalogLevel {
  const char* label;
  int list;
  int buttons[3];
};
// The catalogue pages' picker column inside their database group box: the three levels one under
// the other, then the Copy and Cut icon buttons.
void AddCatalogPickers(DialogTemplate& t, const CatalogLevel (&levels)[3], int copyId, int cutId);
