// File/Export and File/Import: the main window chooses the folder, shows the progress window while
// the exchange works, tells the user what happened and ends the program, so that the next start
// opens the new files. A run that did not succeed ends with exit code 1; an import from a folder
// without Access files says so and the program goes on.
#include <cstdint>
#include <string>

#include "desktop/data/DataManager.h"
#include "desktop/exchange/ExchangeCommands.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/ProcessTips.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/ShellFolder.h"
#include "platform/mfc/WinApp.h"
#include "platform/win/WinShell.h"
#include "platform/win/WinTime.h"

namespace {

constexpr char kBrowseTitle[] = "Please Select a Folder:";

// The chosen folder's path; empty when the user cancels or the item has no path.
std::string ChooseFolder(HWND owner) {
  char displayName[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;
  info.pszDisplayName = displayName;
  info.lpszTitle = kBrowseTitle;
  info.ulFlags = 0;
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  if (!item) return {};
  char chosen[MAX_PATH] = {};
  const BOOL hasPath = SHGetPathFromIDListA(item, chosen);
  CoTaskMemFree(item);
  return hasPath ? std::string(chosen) : std::string();
}

constexpr char kNothingToImportText[] =
    "The chosen folder holds no Access files (*.mdb): there is nothing to import.";

// Whether the folder holds an Access file for the import to read.
bool HoldsAccessFiles(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((folder + "\\*.mdb").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    any = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  } while (!any && FindNextFileA(find, &found));
  FindClose(find);
  return any;
}

// Sets the bar and lets the window show it: the work gives the message loop no turn.
void ShowProgress(CProcessTips& tips, int position) {
  tips.m_progress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(position), 0);
  tips.ShowWindow(SW_SHOW);
  tips.UpdateWindow();
}

}  // namespace

void CMainDlg::OnFileExport() { RunAccessCommand(false); }
void CMainDlg::OnFileImport() { RunAccessCommand(true); }

void CMainDlg::RunAccessCommand(bool import) {
  const std::string folder = ChooseFolder(m_hWnd);
  if (folder.empty()) return;
  if (IsDataFolder(theDataManager, folder)) {
    MessageBox(kDataFolderRefusedText, "Error!", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // An import of nothing would still close and restamp every database and end the program.
  if (import && !HoldsAccessFiles(folder)) {
    AfxMessageBox(kNothingToImportText, MB_OK | MB_ICONINFORMATION);
    return;
  }
  const std::uint32_t stamp = static_cast<std::uint32_t>(win::Now());

  auto* tips = new CProcessTips;
  tips->Create(IDD_PROCESS_TIPS);
  tips->m_progress.SendMessage(PBM_SETRANGE32, 0, 100);
  tips->m_progress.SendMessage(PBM_SETSTEP, 1, 0);
  ShowProgress(*tips, 0);
  const ExchangeProgress progress = [tips](int position) { ShowProgress(*tips, position); };
  const ExchangeOutcome outcome = import ? ImportDatabases(theDataManager, folder, stamp, progress)
                                         : ExportDatabases(theDataManager, folder, progress);
  delete tips;

  AfxMessageBox(outcome.message, outcome.succeeded ? MB_OK : MB_OK | MB_ICONEXCLAMATION);
  ExitProcess(outcome.succeeded ? 0 : 1);
}
