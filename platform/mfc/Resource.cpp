/*
 * Answers the Windows resource calls from Qt's resource system: icons and bitmaps are PNG files
 * found by a path built from the numeric id, while strings come through FindResourceString.
 * LoadIconA goes through LoadImageA, which sorts requests by flags and type and hands them to
 * LoadIconResource or LoadBitmapImage. The functions that open a ":/" path call
 * EnsureResourcesRegistered first, because such a path finds nothing until the data is registered.
 */
#include "platform/mfc/Resource.h"

#include <QFile>
#include <QFontDatabase>
#include <QString>
#include <algorithm>
#include <cstring>

#include "platform/mfc/Colors.h"
#include "platform/mfc/GdiCalls.h"
#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/WidgetInternals.h"
#include "platform/win/Prefix.h"

// The resources of a static library are registered by hand: nothing else references them, so the
// linker would drop them otherwise. Q_INIT_RESOURCE must run outside any namespace.
static void EnsureResourcesRegistered() {
  // The static's initialiser runs on the first call only, so later calls cost no more than a
  // check.
  static const bool registered = [] {
    Q_INIT_RESOURCE(Resources);
    return true;
  }();
  (void)registered;
}

namespace {

const int kIconSizes[] = {16, 24, 32};

// Id 129 at size 16 gives ":/icons/129_16.png".
QString IconPath(UINT id, int size) { return QString(":/icons/%1_%2.png").arg(id).arg(size); }

}  // namespace

QString mfc::TemplateFontFamily() {
  // Loaded once, from the resources, so that no font of the machine decides where text ends.
  static const QString family = [] {
    EnsureResourcesRegistered();
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Regular.ttf"));
    // A negative id means the font could not be loaded; the family is then an empty string, which
    // is kept for the rest of the run.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.front();
  }();
  return family;
}

HINSTANCE AfxGetInstanceHandle() { return nullptr; }
HINSTANCE AfxGetResourceHandle() { return nullptr; }

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

namespace {

HANDLE LoadBitmapImage(const QImage& picture, UINT flags) {
  // Format_RGB32 gives each pixel 32 bits, which lets the loop below read a scan line as QRgb
  // values. A null picture, from a missing or unreadable file, stays null and ends here.
  QImage image = picture.convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return nullptr;
  if (flags & LR_LOADMAP3DCOLORS) {
    const std::pair<QRgb, QRgb> greys[] = {
        {qRgb(128, 128, 128), mfc::ToQColor(GetSysColor(COLOR_3DSHADOW)).rgb()},
        {qRgb(192, 192, 192), mfc::ToQColor(GetSysColor(COLOR_3DFACE)).rgb()},
        {qRgb(223, 223, 223), mfc::ToQColor(GetSysColor(COLOR_3DLIGHT)).rgb()}};
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      // The top byte is masked off so that only red, green and blue decide a match; other colours
      // stay as they are.
      for (int x = 0; x < image.width(); ++x)
        for (const auto& [grey, colour] : greys)
          if ((row[x] & 0xFFFFFF) == (grey & 0xFFFFFF)) row[x] = colour;
    }
  }
  // An owned bitmap the caller deletes, as the GDI calls make them.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, image.width(), image.height());
  // Deleted before the check, so the device context is released whether or not the bitmap was
  // made.
  DeleteDC(dc);
  if (!bitmap) return nullptr;
  *CBitmap::FromHandle(bitmap)->Image() = image;
  return bitmap;
}

}  // namespace

// Every icon is drawn at 32 pixels, so its "actual size" and the standard size are the same and
// LR_DEFAULTSIZE changes nothing.
HANDLE LoadImageA(HINSTANCE, const char* name, UINT type, int cx, int cy, UINT flags) {
  if (flags & LR_LOADFROMFILE) {
    if (type != IMAGE_BITMAP || IS_INTRESOURCE(name)) return nullptr;
    const std::string path = win::MapPath(name);
    return path.empty() ? nullptr : LoadBitmapImage(QImage(QFile::decodeName(path.c_str()), "BMP"), flags);
  }
  // From here on the name must be an id, that is a pointer value below 65536; a real string
  // pointer is refused.
  if (!IS_INTRESOURCE(name)) return nullptr;
  const UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
  if (type == IMAGE_BITMAP) return LoadBitmapImage(mfc::LoadBitmapResource(id), flags);
  if (type != IMAGE_ICON) return nullptr;
  if (cx == 0 && cy == 0) cx = cy = GetSystemMetrics(SM_CXICON);
  // One missing side copies the other: 16 x 0 becomes 16 x 16.
  if (cx == 0) cx = cy;
  if (cy == 0) cy = cx;
  HICON icon = mfc::LoadIconResource(id, cx);
  // LoadIconResource makes a square of side cx, so a different height is set afterwards.
  if (icon) icon->height = cy;
  return icon;
}

HICON LoadIconA(HINSTANCE instance, const char* name) {
  return static_cast<HICON>(LoadImageA(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

BOOL DestroyIcon(HICON icon) {
  if (!icon) return FALSE;
  delete icon;
  return TRUE;
}

int LoadStringA(HINSTANCE, UINT id, char* buffer, int bufferMax) {
  std::string text;
  if (!buffer || bufferMax <= 0) return 0;
  if (!mfc::FindResourceString(id, &text)) {
    buffer[0] = '\0';
    return 0;
  }
  // One byte is kept for the terminator: a 10-byte string with bufferMax 8 copies 7 bytes and
  // answers 7.
  const size_t length = std::min(text.size(), static_cast<size_t>(bufferMax - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

namespace mfc {

std::string LoadResourceString(UINT id) {
  std::string text;
  FindResourceString(id, &text);
  return text;
}

HICON LoadIconResource(UINT id, int size) {
  EnsureResourcesRegistered();
  // The 16-pixel file stands for the whole set: without it the id counts as having no icon.
  if (size <= 0 || !QFile::exists(IconPath(id, kIconSizes[0]))) return nullptr;
  QIcon icon;
  for (int drawn : kIconSizes) icon.addFile(IconPath(id, drawn), QSize(drawn, drawn));
  // Allocated with new to match the delete in DestroyIcon; the caller owns it.
  return new HICON__{icon, size, size};
}

QImage LoadBitmapResource(UINT id) {
  EnsureResourcesRegistered();
  return QImage(QString(":/bitmaps/%1.png").arg(id));
}

}  // namespace mfc
