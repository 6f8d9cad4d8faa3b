#include "platform/mfc/Resource.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstring>

#include "platform/mfc/GdiInternals.h"

// The resources of a static library are registered by hand: nothing else references them, so the
// linker would drop them otherwise. Q_INIT_RESOURCE must run outside any namespace.
static void EnsureResourcesRegistered() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(Resources);
    return true;
  }();
  (void)registered;
}

namespace {

const int kIconSizes[] = {16, 24, 32};

QString IconPath(UINT id, int size) { return QString(":/icons/%1_%2.png").arg(id).arg(size); }

}  // namespace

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

// Every icon is drawn at 32 pixels, so its "actual size" and the standard size are the same and
// LR_DEFAULTSIZE changes nothing.
HANDLE LoadImageA(HINSTANCE, const char* name, UINT type, int cx, int cy, UINT /*flags*/) {
  if (type != IMAGE_ICON || !IS_INTRESOURCE(name)) return nullptr;
  const UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
  if (cx == 0 && cy == 0) cx = cy = GetSystemMetrics(SM_CXICON);
  if (cx == 0) cx = cy;
  if (cy == 0) cy = cx;
  HICON icon = mfc::LoadIconResource(id, cx);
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
  if (size <= 0 || !QFile::exists(IconPath(id, kIconSizes[0]))) return nullptr;
  QIcon icon;
  for (int drawn : kIconSizes) icon.addFile(IconPath(id, drawn), QSize(drawn, drawn));
  return new HICON__{icon, size, size};
}

QImage LoadBitmapResource(UINT id) {
  EnsureResourcesRegistered();
  return QImage(QString(":/bitmaps/%1.png").arg(id));
}

}  // namespace mfc
