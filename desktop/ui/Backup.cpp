// The exit path of the main window: at most once a day it offers to copy every database file of
// the data folder into a folder the user chooses.
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/ui/MainDlg.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/Resource.h"
#include "platform/mfc/ShellFolder.h"
#include "platform/win/WinShell.h"

namespace {

constexpr char kBrowseTitle[] = "Please Select a Folder:";
constexpr char kCopyFailedText[] = "These database files could not be copied, the backup is not complete:";

// Seconds of a yyyymmdd date's midnight, without daylight saving, so that two dates differ by
// whole days.
std::int64_t MidnightSeconds(DWORD date) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(date / 10000) - 1900;
  tm.tm_mon = static_cast<int>(date / 100 % 100) - 1;
  tm.tm_mday = static_cast<int>(date % 100);
  return static_cast<std::int64_t>(timegm(&tm));
}

bool BackupIsDue(DWORD lastBackup, DWORD today) {
  if (lastBackup == 0) return true;
  return (MidnightSeconds(today) - MidnightSeconds(lastBackup)) / 86400 >= 1;
}

// Copies one file of the data folder into `folder`; false when it could not be copied.
bool CopyDatabaseFile(const std::string& folder, const char* name) {
  const std::string source = std::string(theDataManager.DataFolder) + "\\" + name;
  const std::string target = folder + "\\" + name;
  return CopyFileA(source.c_str(), target.c_str(), FALSE) != FALSE;
}

}  // namespace

// The folder browser's callback: preselects the folder passed as its data.
int BrowseFolderCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) SendMessage(hwnd, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

void CMainDlg::OnCancel() {
  if (HKEY key = OpenProductKey()) {
    const DWORD lastBackup = QueryDwordValue(key, "ModifyDate", 0);
    std::string folder = QueryTextValue(key, "SaveDirect");
    if (BackupIsDue(lastBackup, LocalDateNumber())) BackupDatabases(folder);
    RegCloseKey(key);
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
  for (const char* name : {"FoodDB.wde", "ExerDB.wde", "UserDB.wde"}) {
    if (!CopyDatabaseFile(target, name)) failed.emplace_back(name);
  }
  const std::string pattern = std::string(theDataManager.DataFolder) + "\\DailyDB*.wde";
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(pattern.c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (!CopyDatabaseFile(target, found.cFileName)) failed.emplace_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }

  // An incomplete backup must not silence the offer: the date and folder mark a complete one.
  if (!failed.empty()) {
    std::string text = kCopyFailedText;
    for (const std::string& name : failed) text += "\n" + name;
    MessageBox(text.c_str(), "Error!", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  folder = target;
  if (HKEY key = OpenProductKey()) {
    SetDwordValue(key, "ModifyDate", LocalDateNumber());
    SetTextValue(key, "SaveDirect", target);
    RegCloseKey(key);
  }
}
