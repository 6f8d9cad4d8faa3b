// The exit path of the main window: at most once a day it offers to copy every database file of
// the data folder into a folder the user chooses.
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/ProgramState.h"
#include "desktop/ui/DailyTrackingPage.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/MainDlg.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/Resource.h"
#include "platform/mfc/ShellFolder.h"
#include "platform/win/WinShell.h"

namespace {

constexpr char kBrowseTitle[] = "Please Select a Folder:";
constexpr char kCopyFailedText[] = "These database files could not be copied, the backup is not complete:";

// Copies one file of the data folder into `folder`; false when it could not be copied. A copy
// that fails leaves the folder's earlier backup of the file as it was.
bool CopyDatabaseFile(const std::string& folder, const std::string& name) {
  const std::string source = std::string(theDataManager.DataFolder) + "\\" + name;
  return CopyFileWhole(source, folder + "\\" + name);
}

}  // namespace

// The folder browser's callback: preselects the folder passed as its data.
int BrowseFolderCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) SendMessage(hwnd, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

void CMainDlg::OnCancel() {
  // A weight still being typed on the tracking page is dealt with first, as leaving its box would
  // deal with it, so that the page asks nothing while the window goes.
  if (auto* day = static_cast<HDailyTracking*>(PageSlot(PageKind::kDailyTracking))) day->SettleTypedWeight();
  // Without the product key there is nowhere to keep a backup's date, and nothing is offered; a
  // date or folder that cannot be read is none, so the backup is offered rather than never.
  LastBackup last;
  if (ReadLastBackup(&last) != KeyResult::kNoKey && BackupIsDue(last.date, LocalDateNumber())) {
    BackupDatabases(last.folder);
  }
  CDialog::OnCancel();
}

void CMainDlg::BackupDatabases(std::string& folder) {
  if (MessageBox(mfc::LoadResourceString(40430).c_str(), mfc::LoadResourceString(40010).c_str(),
                 MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  std::string preselect = folder;
  if (!preselect.empty()) {
    if (preselect.back() == '\\') preselect.pop_back();
  } else {
    char documents[MAX_PATH] = {};
    SHGetSpecialFolderPathA(m_hWnd, documents, CSIDL_PERSONAL, TRUE);
    preselect = std::string(documents) + "\\Trimvantage";
    SHCreateDirectoryExA(m_hWnd, preselect.c_str(), nullptr);
  }

  char displayName[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = m_hWnd;
  info.pidlRoot = nullptr;  // the drives folder
  info.pszDisplayName = displayName;
  info.lpszTitle = kBrowseTitle;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseFolderCallback;
  info.lParam = reinterpret_cast<LPARAM>(preselect.c_str());
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  if (!item) return;
  char chosen[MAX_PATH] = {};
  const BOOL hasPath = SHGetPathFromIDListA(item, chosen);
  CoTaskMemFree(item);
  if (!hasPath) return;
  const std::string target = chosen;

  theDataManager.FoodDatabase.CloseDatabase();
  theDataManager.ExerciseDatabase.CloseDatabase();
  theDataManager.UserDatabase.CloseDatabase();
  theDataManager.DailyDatabase.CloseDatabase();

  std::vector<std::string> failed;
  for (const std::string& name : DatabaseFileSet(theDataManager.DataFolder)) {
    // A copy a stopped backup left beside its file is named, as it stops every later copy of it.
    if (!CopyDatabaseFile(target, name)) failed.push_back(name + CopyInTheWayNote(name));
  }

  // An incomplete backup must not silence the offer: the date and folder mark a complete one.
  if (!failed.empty()) {
    std::string text = kCopyFailedText;
    for (const std::string& name : failed) text += "\n" + name;
    MessageBox(text.c_str(), "Error!", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  folder = target;
  if (RecordBackup(LocalDateNumber(), target) != KeyResult::kDone) ShowDataLayerSentence(*this);
}
