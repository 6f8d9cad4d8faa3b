// Public (product code may include it). The shell's folder browser: SHBrowseForFolder with the
// fields the dialogs fill, over a Qt folder dialog. The item it answers is owned by the caller and
// freed with CoTaskMemFree; the chosen path comes from SHGetPathFromIDList. The callback's window
// answers BFFM_SETSELECTIONA sent with ::SendMessage (Wnd.h), lParam being the folder's path. A
// test answers the browser through TestDriver.h.
#pragma once

#include "platform/mfc/AfxTypes.h"

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_EDITBOX = 0x0010;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;  // nullptr: the desktop; the drives folder is all the same here
  char* pszDisplayName;    // receives the chosen folder's name (MAX_PATH bytes)
  const char* lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;  // called with BFFM_INITIALIZED; it may send BFFM_SETSELECTIONA
  LPARAM lParam;
  int iImage;
};

// The browser offers the machine's drives (the prefix's, win::PrefixDrives) and answers the
// Windows path of the folder chosen on one of them; a folder off them cannot be chosen. nullptr
// when the user cancels.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info);
// Writes the item's path (at most 260 bytes with the terminator); FALSE when it does not fit.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, char* path);
void CoTaskMemFree(void* memory);
