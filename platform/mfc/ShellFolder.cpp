#include "platform/mfc/ShellFolder.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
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

// The browser's dialog. Choose takes the folder typed into the "Directory:" box (a Windows path
// such as C:\Backups, or a name in the folder shown), or else the folder selected, and answers it
// only when it is a folder on one of the machine's drives; otherwise it says why and stays open.
class FolderDialog : public QFileDialog {
 public:
  FolderDialog(QWidget* owner, const QString& title, CWnd& browser, std::vector<std::string> drives)
      : QFileDialog(owner, title), m_browser(browser), m_drives(std::move(drives)) {
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    // Only the dialog of our own reads a typed Windows path.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog enables Choose only for a name of the host's file system; a typed path is judged
    // when Choose is pressed. This runs after the dialog's own check of each change.
    if (QLineEdit* box = DirectoryBox()) {
      connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (QPushButton* choose = ChooseButton(); choose && !text.trimmed().isEmpty()) choose->setEnabled(true);
      });
    }
  }

  QLineEdit* DirectoryBox() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
  QPushButton* ChooseButton() const {
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
  }

  std::optional<std::string> chosen;

  void accept() override {
    QLineEdit* box = DirectoryBox();
    const QString typed = box ? box->text().trimmed() : QString();
    // A path with a drive letter is one of this machine's; any other text the dialog reads itself,
    // against the folder shown.
    const bool onLetter = typed.size() >= 2 && typed[0].isLetter() && typed[1] == QLatin1Char(':');
    QString native;
    if (onLetter) {
      native = QString::fromStdString(win::MapPath(typed.toStdString()));
    } else {
      native = selectedFiles().isEmpty() ? directory().absolutePath() : selectedFiles().front();
    }
    native = QDir::cleanPath(native);
    const std::optional<std::string> onDrive = win::WindowsPathOf(native.toStdString());
    if (!onDrive) {
      std::string drives;
      for (const std::string& drive : m_drives) drives += (drives.empty() ? "" : ", ") + drive;
      Refuse((onLetter ? typed : native).toStdString() + " is not on this computer's drives (" + drives +
             "). Please choose a folder on one of them.");
      return;
    }
    if (!QFileInfo(native).isDir()) {
      Refuse("The folder " + *onDrive + " does not exist.");
      return;
    }
    chosen = onDrive;
    QDialog::accept();
  }

 private:
  void Refuse(const std::string& text) {
    m_browser.MessageBox(text.c_str(), windowTitle().toStdString().c_str(), MB_OK | MB_ICONEXCLAMATION);
  }

  CWnd& m_browser;
  std::vector<std::string> m_drives;
};

// Types each text into the dialog's "Directory:" box and presses Choose, for as long as the dialog
// stays open; a dialog still open after the last text is cancelled.
void TypeInto(FolderDialog& dialog, const std::vector<std::string>& texts) {
  QTimer::singleShot(0, &dialog, [&dialog, texts]() {
    for (const std::string& text : texts) {
      QLineEdit* box = dialog.DirectoryBox();
      QPushButton* choose = dialog.ChooseButton();
      if (!box || !choose) break;
      box->setFocus();
      box->setText(QString::fromStdString(text));
      choose->click();
      if (!dialog.isVisible()) return;
    }
    dialog.reject();
  });
}

}  // namespace

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info) {
  if (!info) return nullptr;
  QWidget* owner = info->hwndOwner ? static_cast<QWidget*>(info->hwndOwner) : nullptr;
  // The browser shows this machine's drives, not the host's file system, and answers Windows
  // paths on them.
  std::vector<std::string> drives;
  QList<QUrl> places;
  for (const char letter : win::PrefixDrives()) {
    drives.push_back(std::string(1, letter) + ":\\");
    places.push_back(QUrl::fromLocalFile(QString::fromStdString(win::MapPath(drives.back()))));
  }
  FolderBrowserWnd browser;
  FolderDialog dialog(owner, mfc::FromAnsi(info->lpszTitle ? info->lpszTitle : ""), browser, drives);
  browser.AttachWidget(static_cast<QWidget*>(&dialog), 0, 0, false);
  if (info->lpfn) info->lpfn(browser.m_hWnd, BFFM_INITIALIZED, 0, info->lParam);

  std::optional<std::string> chosen;
  std::optional<std::vector<std::string>> typed;
  if (auto* driver = mfc::test::Driver::Current()) {
    mfc::test::FolderBrowserRecord record{info->lpszTitle ? info->lpszTitle : "", browser.selection, drives};
    if (auto answer = driver->NextFolderAnswer(record)) {
      chosen = answer->path;
      typed = answer->typed;
    }
  }
  if (!mfc::test::Driver::Current() || typed) {
    dialog.setSidebarUrls(places);
    const std::string start = !browser.selection.empty() && win::WindowsPathOf(win::MapPath(browser.selection))
                                  ? win::MapPath(browser.selection)
                              : drives.empty() ? std::string()
                                               : win::MapPath(drives.front());
    if (!start.empty()) dialog.setDirectory(QString::fromStdString(start));
    if (typed) TypeInto(dialog, *typed);
    if (dialog.exec() == QDialog::Accepted) chosen = dialog.chosen;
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
