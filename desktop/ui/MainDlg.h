// The desktop program's main window: a modal dialog with the menu bar, ten icon buttons and the
// pane in which one page is shown at a time (see PageFrame.h). Its set-up checks the product
// registry key, the current user and plan and the daily database before the first page shows;
// without the key, or with a database that does not open or read, it says so and ends the process
// with exit code 1. Closing it (close box, File/Quit) goes through the backup offer.
//
// The main window owns the open page through the page slots and closes it when it is destroyed.
#pragma once

#include <string>

#include "desktop/ui/IconButton.h"
#include "desktop/ui/PageFrame.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr int kMainButtonCount = 10;

class CMainDlg : public CDialog {
 public:
  explicit CMainDlg(CWnd* parent = nullptr);
  ~CMainDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override {}
  // The exit path: the backup offer, then the standard Cancel.
  void OnCancel() override;

  int ShowWelcomePage();
  // The offer and the copy; `folder` is the last backup folder (possibly empty) and receives the
  // chosen one.
  void BackupDatabases(std::string& folder);

  CIconButton& Button(int index) { return m_buttons[index]; }

 protected:
  afx_msg void OnDailyTracking();
  afx_msg void OnUsersAndPlans();
  afx_msg void OnFoodDatabase();
  afx_msg void OnMeals();
  afx_msg void OnDietSchedule();
  afx_msg void OnExerciseDatabase();
  afx_msg void OnExerciseSets();
  afx_msg void OnExerciseSchedule();
  afx_msg void OnCharts();
  afx_msg void OnBnClickedHelp();
  afx_msg void OnOperationTools();
  afx_msg void OnOperationAbout();
  afx_msg void OnFilePrint();
  afx_msg void OnFileExport();
  afx_msg void OnFileImport();
  afx_msg void OnFileQuit();
  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnDestroy();

  void DoDataExchange(CDataExchange* dx) override;

 private:
  // Closes the open page (unless it refuses) and shows a new page of this kind.
  void ShowPage(PageKind kind);
  void ComputePageRect();
  // Finds the current user and plan from the recorded ids, running the editors where they are
  // missing; answers whether the users and plans page is to be shown.
  bool SetUpUserAndPlan(DWORD userId, DWORD planId);
  INT_PTR RunEditor(UINT templateId);
  // Export or import through a folder the user chooses; ends the process once a folder was chosen
  // (0 when everything succeeded, else 1), unless the folder is refused.
  void RunAccessCommand(bool import);

  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[kMainButtonCount];
  CStatic m_pane;
  HICON m_hIcon;

  DECLARE_MESSAGE_MAP()
};

// What a user is told of a database file that does not open or read: its path, and that it is
// damaged or not one of the program's.
std::string UnreadableDatabaseText(const std::string& path);

// Makes the plan's daily database the open one; false, with one box on `wnd`, when it does not
// open: a file that is there is named as damaged, a missing one that cannot be made is said so.
[[nodiscard]] bool OpenDailyDatabaseOf(CWnd& wnd, WORD programId);

// A database the start cannot open or read, said with its path (caption "Error!"), and with the
// engine's `reason` when it refused the file for its journal; then the process ends with exit
// code 1. Going on would take the file for empty: a first start's editors would offer to begin
// again over it.
[[noreturn]] void EndOnUnreadableDatabase(const std::string& path, const std::string& reason = {});
