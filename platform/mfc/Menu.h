// Public (product code may include it). The menu bar of a dialog made from a template with a menu,
// reached by command id: enabling and graying items, and reading their state. An HMENU is the
// window's menu bar; it lives as long as the window and is never released by the caller. The help
// viewer: HtmlHelp shows a help file with the desktop's default handler.
#pragma once

#include "platform/mfc/Wnd.h"

struct HMENU__;
using HMENU = HMENU__*;

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;

// Null for a window without a menu bar.
HMENU GetMenu(HWND window);
// Answers the item's previous state (MF_ENABLED or MF_GRAYED), or (UINT)-1 when no item of the
// menu has this command id.
UINT EnableMenuItem(HMENU menu, UINT commandId, UINT enable);
UINT GetMenuState(HMENU menu, UINT commandId, UINT flags);

inline constexpr UINT HH_DISPLAY_TOPIC = 0x0000;

// HH_DISPLAY_TOPIC opens the file at its default topic with the desktop's handler for its type
// when the file exists. Answers null: no help window of its own is ever made.
HWND HtmlHelpA(HWND caller, const char* file, UINT command, DWORD_PTR data);
inline HWND HtmlHelp(HWND caller, const char* file, UINT command, DWORD_PTR data) {
  return HtmlHelpA(caller, file, command, data);
}
