/*
 * Copies a part of the screen into a bitmap and converts it to a packed DIB, one movable memory
 * block with header, colour table and pixel rows in that order. GrabWindowDib works out the
 * rectangle, and GrabScreenDib holds the bitmap and palette while MakePackedDib builds the block.
 * The block starts with room for header and colours and grows once the image size is known. A
 * successful caller owns the block and releases it with FreeDib; null means that no DIB was made.
 */
#include "desktop/ui/Dibutil.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/mfc/Wnd.h"

namespace {

// Bits a pixel of a DIB for a device with this many: the next of 1, 4, 8 and 24.
WORD DibBitCount(int deviceBits) {
  if (deviceBits <= 1) return 1;
  if (deviceBits <= 4) return 4;
  if (deviceBits <= 8) return 8;
  // Screens of 16 or 32 bits end here too, which gives three bytes a pixel and no colour table.
  return 24;
}

DWORD InfoColorTableSize(const BITMAPINFOHEADER& header) {
  // A colour count given in the header wins over the bit count. Each entry takes 4 bytes, so 8
  // bits a pixel need 256 * 4 = 1024.
  if (header.biClrUsed != 0) return 4 * header.biClrUsed;
  switch (header.biBitCount) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    default: return 0;
  }
}

// Releases the screen DC and puts its palette back when the packed DIB is made, whatever way.
struct ScreenPalette {
  ScreenPalette(HDC screenDc, HPALETTE palette) : dc(screenDc) {
    previous = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  ~ScreenPalette() {
    if (previous) {
      SelectPalette(dc, previous, FALSE);
      RealizePalette(dc);
    }
    // The DC is released last, because putting the palette back still needs it.
    ReleaseDC(nullptr, dc);
  }
  ScreenPalette(const ScreenPalette&) = delete;
  ScreenPalette& operator=(const ScreenPalette&) = delete;
  HDC dc;
  HPALETTE previous = nullptr;
};

// Fills the block's header for `bitmap` and answers the bytes of its pixel rows; 0 on failure.
DWORD CompleteHeader(HDIB dib, HDC dc, HBITMAP bitmap, const BITMAPINFOHEADER& header) {
  auto* info = static_cast<BITMAPINFO*>(GlobalLock(dib));
  if (!info) return 0;
  WriteBitmapInfoHeader(info, header);
  // With a null pixel pointer GetDIBits copies no rows and only completes the header.
  const int completed = GetDIBits(dc, bitmap, 0, static_cast<UINT>(header.biHeight), nullptr, info, DIB_RGB_COLORS);
  BITMAPINFOHEADER filled = ReadBitmapInfoHeader(info);
  if (completed && filled.biSizeImage == 0) {
    // Used when the driver leaves the size at 0. Rows are padded to 4 bytes: 5 pixels of 24 bits
    // are 120 bits, (120 + 31) / 32 = 4 units, so 16 bytes a row.
    filled.biSizeImage = ((filled.biBitCount * static_cast<DWORD>(filled.biWidth) + 31) / 32) * 4 *
                         static_cast<DWORD>(filled.biHeight);
    WriteBitmapInfoHeader(info, filled);
  }
  GlobalUnlock(dib);
  return completed ? filled.biSizeImage : 0;
}

bool ReadRows(HDIB dib, HDC dc, HBITMAP bitmap, int height) {
  auto* info = static_cast<BITMAPINFO*>(GlobalLock(dib));
  if (!info) return false;
  // DibBits relies on the header already stored in the block, and the block must have been grown
  // to hold the rows.
  const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), DibBits(info), info, DIB_RGB_COLORS);
  GlobalUnlock(dib);
  return rows == height;
}

}  // namespace

HDIB GrabWindowDib(HWND window, short what) {
  CWnd* wnd = CWnd::FromHandle(window);
  if (!wnd) return nullptr;
  CRect rect;
  if (what == kGrabWindow) {
    wnd->GetWindowRect(&rect);
  } else if (what == kGrabClientArea) {
    wnd->GetClientRect(&rect);
    // A client rectangle starts at (0, 0) of its window, while the grab needs screen coordinates.
    wnd->ClientToScreen(&rect);
  } else {
    return nullptr;
  }
  return GrabScreenDib(&rect);
}

HDIB GrabScreenDib(const RECT* screenRect) {
  HBITMAP bitmap = GrabScreenBitmap(screenRect);
  if (!bitmap) return nullptr;
  HPALETTE palette = CopySystemPalette();
  HDIB dib = MakePackedDib(bitmap, palette);
  if (palette) DeleteObject(palette);
  DeleteObject(bitmap);
  return dib;
}

HBITMAP GrabScreenBitmap(const RECT* screenRect) {
  if (!screenRect || CRect(*screenRect).IsRectEmpty()) return nullptr;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (!screen) return nullptr;
  HDC memory = CreateCompatibleDC(screen);
  if (!memory) {
    DeleteDC(screen);
    return nullptr;
  }
  const int screenWidth = GetDeviceCaps(screen, HORZRES);
  const int screenHeight = GetDeviceCaps(screen, VERTRES);
  // The rectangle is cut to the screen: left -20 and right 300 become left 0 and width 300.
  const int left = std::max<int>(0, screenRect->left);
  const int top = std::max<int>(0, screenRect->top);
  const int width = std::min<int>(screenWidth, screenRect->right) - left;
  const int height = std::min<int>(screenHeight, screenRect->bottom) - top;
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    const BOOL copied = old && BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
    // The bitmap must be out of the memory DC before it is deleted or read with GetDIBits.
    if (old) SelectObject(memory, old);
    // A bitmap that did not receive the screen would print as a black picture.
    if (!copied) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
  }
  DeleteDC(screen);
  DeleteDC(memory);
  return bitmap;
}

HPALETTE CopySystemPalette() {
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  int entries = GetDeviceCaps(screen, SIZEPALETTE);
  // A device without a palette reports size 0. NUMCOLORS is -1 above 8 bits a pixel, so no palette
  // is made then and null is returned.
  if (entries == 0) entries = GetDeviceCaps(screen, NUMCOLORS);
  HPALETTE palette = nullptr;
  if (entries > 0) {
    // LOGPALETTE already contains one entry, so the storage has room for one more than is used.
    const size_t bytes = sizeof(LOGPALETTE) + static_cast<size_t>(entries) * sizeof(PALETTEENTRY);
    auto storage = std::make_unique<std::byte[]>(bytes);
    auto* logical = new (storage.get()) LOGPALETTE{};
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(entries);
    GetSystemPaletteEntries(screen, 0, static_cast<UINT>(entries), logical->palPalEntry);
    palette = CreatePalette(logical);
  }
  ReleaseDC(nullptr, screen);
  return palette;
}

HDIB MakePackedDib(HBITMAP bitmap, HPALETTE palette) {
  BITMAP description{};
  if (!bitmap || !GetObject(bitmap, sizeof description, &description)) return nullptr;
  // The stock palette belongs to the system and is not deleted; the caller deletes just the
  // palette it made.
  if (!palette) palette = GetStockObject(DEFAULT_PALETTE);

  BITMAPINFOHEADER header{};
  header.biSize = kBitmapInfoHeaderSize;
  header.biWidth = description.bmWidth;
  header.biHeight = description.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = DibBitCount(description.bmPlanes * description.bmBitsPixel);
  header.biCompression = BI_RGB;

  HDC dc = GetDC(nullptr);
  if (!dc) return nullptr;
  ScreenPalette selected(dc, palette);

  // The same sum places the pixels in DibBits, so both must count the colour table alike.
  const DWORD headerBytes = header.biSize + InfoColorTableSize(header);
  HDIB dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, headerBytes);
  if (!dib) return nullptr;
  const DWORD imageBytes = CompleteHeader(dib, dc, bitmap, header);
  // Growing keeps the completed header. If it fails, the old block is still valid and has to be
  // freed.
  HDIB grown = imageBytes ? GlobalReAlloc(dib, headerBytes + imageBytes, GMEM_MOVEABLE) : nullptr;
  if (!grown || !ReadRows(grown, dc, bitmap, header.biHeight)) {
    GlobalFree(dib);
    return nullptr;
  }
  return grown;
}

DWORD DibColorTableSize(const BITMAPINFO* header) {
  if (ReadBitmapHeaderSize(header) == kBitmapCoreHeaderSize) {
    // The older core header has colour entries of 3 bytes, not 4: 16 colours take 48 bytes and 256
    // take 768.
    switch (ReadBitmapCoreHeader(header).bcBitCount) {
      case 1: return 6;
      case 4: return 48;
      case 8: return 768;
      default: return 0;
    }
  }
  return InfoColorTableSize(ReadBitmapInfoHeader(header));
}

const BYTE* DibBits(const BITMAPINFO* header) {
  // With a header of 40 bytes, pixels start at 40 + 1024 = 1064 for 8 bits and at 40 for 24 bits
  // without a colour table.
  return reinterpret_cast<const BYTE*>(header) + ReadBitmapHeaderSize(header) + DibColorTableSize(header);
}

BYTE* DibBits(BITMAPINFO* header) {
  return reinterpret_cast<BYTE*>(header) + ReadBitmapHeaderSize(header) + DibColorTableSize(header);
}

void FreeDib(HDIB dib) {
  // Null is accepted, so the result of a failed grab can be passed in unchecked.
  if (dib) GlobalFree(dib);
}
