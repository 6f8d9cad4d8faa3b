// Public (product code may include it). CBitmap: a device-dependent bitmap held as a 32-bit
// image (a QImage behind its QtState; GdiInternals.h). A compatible bitmap starts black;
// LoadBitmap takes a bitmap resource by numeric id (Resource.h). While a memory DC has the bitmap
// selected, the DC shares its pixels, so destroying the CBitmap first never leaves the DC
// painting into freed memory.
#pragma once

#include <memory>

#include "platform/mfc/Gdi.h"

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

class CBitmap : public CGdiObject {
 public:
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  // A bitmap resource; FALSE when the id names none. Its bits per pixel are the resource's.
  BOOL LoadBitmap(UINT resourceId);
  // bmBits is always null: the pixels are reached through a DC.
  int GetBitmap(BITMAP* info) const;

  static CBitmap* FromHandle(HBITMAP handle) { return static_cast<CBitmap*>(CGdiObject::FromHandle(handle)); }

  // For the layer and its tests: the pixels as a shared QImage, null until created
  // (defined in GdiInternals.h).
  auto Image() const;

  struct QtState;  // defined in GdiInternals.h

 private:
  void Clear() override;
  std::shared_ptr<QtState> m_qt;
  WORD m_bitsPixel = 0;
};
