// Public (product code may include it). The program's resources by numeric id: the string table,
// menus, icons (each drawn at 16, 24 and 32 pixels) and bitmaps. Strings and menus are tables
// compiled into the layer; the artwork is PNG files under platform/mfc/res/, compiled in through
// Resources.qrc. An HICON is opaque here; its picture and the bitmap resources as images are in
// GdiInternals.h.
//
// Ownership: LoadIcon/LoadImage hand out an HICON that the caller releases with DestroyIcon, and
// LoadImage an HBITMAP (IMAGE_BITMAP) that the caller releases with DeleteObject (GdiCalls.h).
// Strings, menus and the image of a bitmap are copies or static data. A missing id is answered
// with an empty/null result (LoadString: 0), never an exception.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mfc/AfxTypes.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

// Resources come from one table whatever the module handle; these answer null.
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// A resource id in a name argument, as the Windows calls take it.
inline const char* MAKEINTRESOURCEA(UINT id) {
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
inline const char* MAKEINTRESOURCE(UINT id) { return MAKEINTRESOURCEA(id); }
inline bool IS_INTRESOURCE(const char* name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

// The standard icon sizes (32 and 16); other metrics answer 0.
int GetSystemMetrics(int index);

// IMAGE_ICON: the icon at cx x cy, or at the standard 32 x 32 when both are 0. IMAGE_BITMAP: the
// bitmap resource at its own size (cx and cy are ignored) as an HBITMAP; LR_LOADMAP3DCOLORS
// turns its greys into the system's 3-D colours: dark grey (128, 128, 128) into COLOR_3DSHADOW,
// grey (192, 192, 192) into COLOR_3DFACE and light grey (223, 223, 223) into COLOR_3DLIGHT.
// With LR_LOADFROMFILE, IMAGE_BITMAP takes `name` as the Windows path of a .bmp file instead
// (null when it is missing or holds no picture of that format).
// Other types, names that are not ids, and unknown ids answer null.
HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);
inline HANDLE LoadImage(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags) {
  return LoadImageA(instance, name, type, cx, cy, flags);
}
HICON LoadIconA(HINSTANCE instance, const char* name);
inline HICON LoadIcon(HINSTANCE instance, const char* name) { return LoadIconA(instance, name); }
BOOL DestroyIcon(HICON icon);

// Copies the string (cut to bufferMax - 1 bytes, zero-terminated) and answers its length;
// 0 when the id has no string.
int LoadStringA(HINSTANCE instance, UINT id, char* buffer, int bufferMax);
inline int LoadString(HINSTANCE instance, UINT id, char* buffer, int bufferMax) {
  return LoadStringA(instance, id, buffer, bufferMax);
}

namespace mfc {

// Strings are Windows-1252 bytes.
bool FindResourceString(UINT id, std::string* text);
std::string LoadResourceString(UINT id);  // empty when missing

// A menu: pop-ups holding items. An item with id 0 and no text is a separator.
struct MenuItemResource {
  UINT id;
  std::string text;
  std::vector<MenuItemResource> items;  // not empty: a pop-up
};
const std::vector<MenuItemResource>* FindMenuResource(UINT id);

// The icon's picture at `size` pixels square, null when the id has no icon.
HICON LoadIconResource(UINT id, int size);

}  // namespace mfc
