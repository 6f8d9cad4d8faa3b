#include "platform/mfc/ShellFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QList>
#include <QUrl>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/Dc.h"
#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/TestDriver.h"
#include "platform/mfc/Wnd.h"
#include "platform/win/Prefix.h"

namespace {

constexpr size_t kMaxPath = 260;

// The browser's window as the callback sees it: it takes BFFM_SETSELECTIONA.
class FolderBrowserWnd : public CWnd {
 public:
  std::string selection;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == BFFM_SETSELECTIONA && wParam && lParam) {
      selection = reinterpret_cast<const char*>(lParam);
      return TRUE;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
  }
};

LPITEMIDLIST MakeItem(const std::string& path) {
  char* memory = static_cast<char*>(std::malloc(path.size() + 1));
  if (!memory) return nullptr;
  std::memcpy(memory, path.c_str(), path.size() + 1);
  return reinterpret_cast<LPITEMIDLIST>(memory);
}

}  // namespace

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info) {
  if (!info) return nullptr;
  QWidget* owner = info->hwndOwner ? static_cast<QWidget*>(info->hwndOwner) : nullptr;
  QFileDialog dialog(owner, mfc::FromAnsi(info->lpszTitle ? info->lpszTitle : ""));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  FolderBrowserWnd browser;
  browser.AttachWidget(static_cast<QWidget*>(&dialog), 0, 0, false);
  if (info->lpfn) info->lpfn(browser.m_hWnd, BFFM_INITIALIZED, 0, info->lParam);

  // The browser shows this machine's drives, not the host's file system, and answers Windows
  // paths on them.
  std::vector<std::string> drives;
  QList<QUrl> places;
  for (const char letter : win::PrefixDrives()) {
    drives.push_back(std::string(1, letter) + ":\\");
    places.push_back(QUrl::fromLocalFile(QString::fromStdString(win::MapPath(drives.back()))));
  }
  std::optional<std::string> chosen;
  if (auto* driver = mfc::test::Driver::Current()) {
    mfc::test::FolderBrowserRecord record{info->lpszTitle ? info->lpszTitle : "", browser.selection, drives};
    if (auto answer = driver->NextFolderAnswer(record)) chosen = *answer;
  } else {
    dialog.setSidebarUrls(places);
    const std::string start = !browser.selection.empty() && win::WindowsPathOf(win::MapPath(browser.selection))
                                  ? win::MapPath(browser.selection)
                              : drives.empty() ? std::string()
                                               : win::MapPath(drives.front());
    if (!start.empty()) dialog.setDirectory(QString::fromStdString(start));
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      if (const std::optional<std::string> onDrive =
              win::WindowsPathOf(dialog.selectedFiles().front().toStdString())) {
        chosen = *onDrive;
        break;
      }
      // A folder off the machine's drives is no folder of this machine: the browser stays.
      if (!drives.empty()) dialog.setDirectory(QString::fromStdString(win::MapPath(drives.front())));
    }
  }
  browser.DetachWidget();
  if (!chosen) return nullptr;
  if (info->pszDisplayName) {
    std::string name = QFileInfo(mfc::FromAnsi(chosen->c_str())).fileName().toStdString();
    name = name.substr(0, kMaxPath - 1);
    std::memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
  }
  return MakeItem(*chosen);
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, char* path) {
  if (!item || !path) return FALSE;
  const char* text = reinterpret_cast<const char*>(item);
  size_t length = std::strlen(text);
  if (length >= kMaxPath) {
    path[0] = '\0';
    return FALSE;
  }
  std::memcpy(path, text, length + 1);
  return TRUE;
}

void CoTaskMemFree(void* memory) { std::free(memory); }
