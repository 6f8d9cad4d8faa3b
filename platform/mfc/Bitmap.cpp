/*
 * Gives a bitmap its pixels once, as a blank image or from a resource, and reports their layout.
 */
#include "platform/mfc/Bitmap.h"

#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/Resource.h"

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
  if (m_created || width <= 0 || height <= 0) return FALSE;
  auto pixels = std::make_shared<QtState>(QtState{QImage(width, height, QImage::Format_RGB32)});
  if (pixels->image.isNull()) return FALSE;
  pixels->image.fill(Qt::black);
  m_qt = std::move(pixels);
  m_bitsPixel = 32;
  m_created = true;
  return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT resourceId) {
  if (m_created) return FALSE;
  const QImage drawn = mfc::LoadBitmapResource(resourceId);
  if (drawn.isNull()) return FALSE;
  // The depth is read before the conversion to 32 bits, so GetBitmap describes the resource rather
  // than the stored image.
  m_bitsPixel = static_cast<WORD>(drawn.depth());
  m_qt = std::make_shared<QtState>(QtState{drawn.convertToFormat(QImage::Format_RGB32)});
  m_created = true;
  return TRUE;
}

int CBitmap::GetBitmap(BITMAP* info) const {
  if (!m_created || !info) return 0;
  info->bmType = 0;
  info->bmWidth = m_qt->image.width();
  info->bmHeight = m_qt->image.height();
  // Rows are padded to 16-bit words: 3 pixels at 24 bits are 72 bits, (72 + 15) / 16 = 5 words, 10
  // bytes.
  info->bmWidthBytes = ((m_qt->image.width() * m_bitsPixel + 15) / 16) * 2;
  info->bmPlanes = 1;
  info->bmBitsPixel = m_bitsPixel;
  info->bmBits = nullptr;
  return static_cast<int>(sizeof(BITMAP));
}

void CBitmap::Clear() {
  m_qt.reset();
  m_bitsPixel = 0;
}
