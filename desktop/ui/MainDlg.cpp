/*
 * Starts the main window and then swaps one page at a time inside it. The set-up runs in a fixed
 * order: shared dates, buttons, page rectangle, current user and plan, that plan's daily database,
 * first page; each step reads what the ones before it left in theDataManager or the shared state.
 * A database that cannot be read on the way ends the process instead of passing for an empty one.
 * After that, buttons and menu commands lead to the same handlers, and the page handlers go
 * through ShowPage, which gives up when the open page refuses to close.
 */
#include "desktop/ui/MainDlg.h"

#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/ProgramState.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/Pages.h"
#include "desktop/ui/PlanEdit.h"
#include "desktop/ui/PrintWindow.h"
#include "desktop/ui/SetPrinter.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/Tools.h"
#include "desktop/ui/UserEdit.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/Resource.h"
#include "platform/mfc/WinApp.h"
#include "platform/win/WinMessageBox.h"

namespace {

// A COLORREF holds blue, green and red from its high byte to its low one, so the two colours
// differ in red alone: F4 at rest, FC under the mouse.
constexpr COLORREF kButtonBkColor = 0xF8F8F4;
constexpr COLORREF kButtonHoverBkColor = 0xF8F8FC;
constexpr BYTE kButtonIconSize = 32;
constexpr UINT kUserEditorTemplate = IDD_USER_EDIT;
constexpr UINT kPlanEditorTemplate = IDD_PLAN_EDIT;

struct MainButton {
  int id;
  UINT tooltip;
  UINT icon;
};
// In the order of the button members.
constexpr MainButton kMainButtons[kMainButtonCount] = {
    {IDC_BTN_DAILY_TRACKING, 40222, 238},    {IDC_BTN_USERS_AND_PLANS, 40223, 240},
    {IDC_BTN_FOOD_DATABASE, 40224, 141},     {IDC_BTN_MEALS, 40225, 239},
    {IDC_BTN_DIET_SCHEDULE, 40226, 142},     {IDC_BTN_EXERCISE_DATABASE, 40227, 166},
    {IDC_BTN_EXERCISE_SETS, 40228, 143},     {IDC_BTN_EXERCISE_SCHEDULE, 40229, 241},
    {IDC_BTN_CHARTS, 40230, 242},            {IDC_BTN_HELP, 40432, 267},
};

constexpr char kPrintDocumentName[] = "Trimvantage Window";

constexpr UINT kSetupBox = MB_OK | MB_ICONEXCLAMATION;
constexpr char kErrorCaption[] = "Error!";
constexpr UINT kStrNoDailyDatabase = 40121;

// The first record `read` gives for `id` (0: of the whole table), when it gives one.
template <typename Record>
bool FirstRecord(bool (*read)(WORD, std::vector<Record>&), WORD id, Record& record) {
  // A failed read and an empty result give the same answer, false, and `record` is then left as it
  // was; callers that need a blank record reset it themselves.
  std::vector<Record> rows;
  if (!read(id, rows) || rows.empty()) return false;
  record = rows.front();
  return true;
}

// The number of rows of a whole table; an id of 0 becomes the first row's id. A failed read ends
// the program: it is no empty table.
template <typename Record>
int CountRowsTakingFirst(bool (*read)(WORD, std::vector<Record>&), WORD Record::*idField, DWORD& id) {
  // An id that is not 0 is kept even when no row carries it. With rows 3 and 5, an id of 0 becomes
  // 3 while 9 stays 9, and the count is 2 both times; SetUpUserAndPlan deals with the 9 when its
  // lookup finds nothing.
  std::vector<Record> rows;
  if (!read(0, rows)) EndOnUnreadableDatabase(DatabaseFilePath(theDataManager.DataFolder, kUserDatabaseName));
  if (id == 0 && !rows.empty()) id = rows.front().*idField;
  return static_cast<int>(rows.size());
}

}  // namespace

std::string UnreadableDatabaseText(const std::string& path) {
  return "The database file \"" + path + "\" cannot be read: it is damaged or is not a Trimvantage database.";
}

bool OpenDailyDatabaseOf(CWnd& wnd, WORD programId) {
  const std::string name = DailyDatabaseName(programId);
  if (theDataManager.ChangeDailyDatabase(name.c_str())) return true;
  // The file is looked for after the open has failed, so the test decides the wording of the box
  // and not the answer, which is false either way.
  const std::string path = DatabaseFilePath(theDataManager.DataFolder, name);
  if (FileExists(path)) {
    ShowErrorText(wnd, (UnreadableDatabaseText(path) + " Put back a copy of the file from a backup.").c_str());
  } else {
    ShowErrorString(wnd, kStrNoDailyDatabase);
  }
  return false;
}

void EndOnUnreadableDatabase(const std::string& path, const std::string& reason) {
  const std::string text =
      reason.empty() ? UnreadableDatabaseText(path) +
                           " Trimvantage ends here, so that nothing is written over it. Put back a copy of the file "
                           "from a backup, then start Trimvantage again."
                     : "The database file \"" + path + "\" is not opened: " + reason +
                           ". Trimvantage ends here, so that nothing is written over it. Put back a copy of the file "
                           "from a backup, or remove the journal to use the file as it is, then start Trimvantage "
                           "again.";
  // The box has no owner, so it can be shown before the main window is visible. It blocks until it
  // is answered; ExitProcess then ends the process without unwinding the stack, so no destructor
  // of a caller's local objects runs.
  MessageBoxA(nullptr, text.c_str(), kErrorCaption, kSetupBox);
  ExitProcess(1);
}

// Where a page has both a button and a menu command, both are bound to one handler, so a change to
// the handler reaches the two ways in.
BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_BTN_DAILY_TRACKING, &CMainDlg::OnDailyTracking)
  ON_BN_CLICKED(IDC_BTN_USERS_AND_PLANS, &CMainDlg::OnUsersAndPlans)
  ON_BN_CLICKED(IDC_BTN_FOOD_DATABASE, &CMainDlg::OnFoodDatabase)
  ON_BN_CLICKED(IDC_BTN_MEALS, &CMainDlg::OnMeals)
  ON_BN_CLICKED(IDC_BTN_DIET_SCHEDULE, &CMainDlg::OnDietSchedule)
  ON_BN_CLICKED(IDC_BTN_EXERCISE_DATABASE, &CMainDlg::OnExerciseDatabase)
  ON_BN_CLICKED(IDC_BTN_EXERCISE_SETS, &CMainDlg::OnExerciseSets)
  ON_BN_CLICKED(IDC_BTN_EXERCISE_SCHEDULE, &CMainDlg::OnExerciseSchedule)
  ON_BN_CLICKED(IDC_BTN_CHARTS, &CMainDlg::OnCharts)
  ON_BN_CLICKED(IDC_BTN_HELP, &CMainDlg::OnBnClickedHelp)
  ON_COMMAND(ID_OPERATION_DAILY_TRACKING, &CMainDlg::OnDailyTracking)
  ON_COMMAND(ID_OPERATION_USERS_AND_PLANS, &CMainDlg::OnUsersAndPlans)
  ON_COMMAND(ID_OPERATION_FOOD_DATABASE, &CMainDlg::OnFoodDatabase)
  ON_COMMAND(ID_OPERATION_EXERCISE_DATABASE, &CMainDlg::OnExerciseDatabase)
  ON_COMMAND(ID_OPERATION_DIET_SCHEDULE, &CMainDlg::OnDietSchedule)
  ON_COMMAND(ID_OPERATION_MEALS, &CMainDlg::OnMeals)
  ON_COMMAND(ID_OPERATION_EXERCISE_SCHEDULE, &CMainDlg::OnExerciseSchedule)
  ON_COMMAND(ID_OPERATION_EXERCISE_SETS, &CMainDlg::OnExerciseSets)
  ON_COMMAND(ID_OPERATION_CHART, &CMainDlg::OnCharts)
  ON_COMMAND(ID_OPERATION_TOOLS, &CMainDlg::OnOperationTools)
  ON_COMMAND(ID_OPERATION_ABOUT, &CMainDlg::OnOperationAbout)
  ON_COMMAND(ID_FILE_PRINT, &CMainDlg::OnFilePrint)
  ON_COMMAND(ID_FILE_EXPORT, &CMainDlg::OnFileExport)
  ON_COMMAND(ID_FILE_IMPORT, &CMainDlg::OnFileImport)
  ON_COMMAND(ID_FILE_QUIT, &CMainDlg::OnFileQuit)
END_MESSAGE_MAP()

CMainDlg::CMainDlg(CWnd* parent) : CDialog(IDD_MAIN, parent) {
  m_hIcon = LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDI_APPLICATION_ICON));
}

CMainDlg::~CMainDlg() {
  // A window still open is destroyed while this class's members exist, so that OnDestroy can still
  // close the page; in the base destructor it would be too late for that.
  if (m_hWnd) DestroyWindow();
  if (m_hIcon) DestroyIcon(m_hIcon);
}

void CMainDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // CDialog::OnInitDialog runs this exchange, so m_pane has a window from then on; ComputePageRect
  // depends on it.
  DDX_Control(dx, IDC_PAGE_PANE, m_pane);
}

BOOL CMainDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The shared dates and state are set before an editor or a page can open further down, as those
  // may read them.
  TodayDate = LocalDateNumber();
  TrackingDay = TodayDate;
  TrackingDayWeight = 0;
  ResetSharedState();

  EnableToolTips(TRUE);
  m_toolTip.Create(this);
  m_toolTip.Activate(TRUE);
  for (const MainButton& button : kMainButtons) m_toolTip.AddTool(GetDlgItem(button.id), button.tooltip);
  // One index serves the table and the members, so moving a table row moves the icon and the
  // command to another Button(index). The colours are set without a repaint because the dialog is
  // not on screen yet.
  for (int i = 0; i < kMainButtonCount; ++i) {
    m_buttons[i].SubclassDlgItem(kMainButtons[i].id, this);
    m_buttons[i].SetIcons(kMainButtons[i].icon, 0, kButtonIconSize, kButtonIconSize);
    m_buttons[i].SetIconAlign(1);
    m_buttons[i].SetNormalBkColor(kButtonBkColor, FALSE);
    m_buttons[i].SetHoverBkColor(kButtonHoverBkColor, FALSE);
  }
  // This has to come before SetUpUserAndPlan, which can already open editors: dialogs place
  // themselves by PageRect.
  ComputePageRect();

  // Ids that cannot be read are taken as none recorded, as missing ones are: the first user and
  // plan are chosen.
  RecordedIds recorded;
  if (ReadCurrentUserAndPlan(&recorded) == KeyResult::kNoKey) {
    MessageBox(mfc::LoadResourceString(40000).c_str(), kErrorCaption, kSetupBox);
    ExitProcess(1);
  }
  // This call fills CurrentUser and CurrentPlan, which the daily database's name and the recording
  // at the end are taken from.
  const bool showUsersPage = SetUpUserAndPlan(recorded.userId, recorded.programId);

  // The plan's days would show as none, and a day shown could be written again over its row.
  const std::string daily = DailyDatabaseName(theDataManager.CurrentPlan.ProgramID);
  if (!theDataManager.ChangeDailyDatabase(daily.c_str())) {
    EndOnUnreadableDatabase(DatabaseFilePath(theDataManager.DataFolder, daily));
  }

  if (showUsersPage) {
    OnUsersAndPlans();
  } else {
    ShowWelcomePage();
  }

  // The ids in use are recorded, not the ones read above: they differ when a recorded user or plan
  // was missing and another was taken. A failure here is shown, and the start goes on.
  if (RecordCurrentUserAndPlan(theDataManager.CurrentUser.UserID, theDataManager.CurrentPlan.ProgramID,
                               IdRecording::kAsTheyAre) != KeyResult::kDone) {
    ShowDataLayerSentence(*this);
  }
  return TRUE;
}

void CMainDlg::ComputePageRect() {
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  CRect window;
  GetWindowRect(&window);
  CRect pane;
  m_pane.GetWindowRect(&pane);
  // Left, right and bottom are plain screen coordinates of the pane. The top is moved up by the
  // height of the frame, caption and menu above the client area, then down by 2: with the window
  // at 100, its client area at 150 and the pane at 200, the top is 200 - 50 + 2 = 152.
  PageRect.left = pane.left;
  PageRect.top = pane.top - (client.top - window.top) + 2;
  PageRect.right = pane.right;
  PageRect.bottom = pane.bottom;
}

bool CMainDlg::SetUpUserAndPlan(DWORD userId, DWORD planId) {
  // Both ids are this method's own copies; a 0 is replaced here by the first row's id, so the
  // lookups below work with a real id whenever the table has rows.
  const int userCount = CountRowsTakingFirst(datalayer::ReadUsers, &UserProfileRec::UserID, userId);
  const int planCount = CountRowsTakingFirst(datalayer::ReadPlans, &ProgramRec::ProgramID, planId);

  bool showUsersPage = false;
  // With no user there is nothing a plan could belong to, so the plan editor follows only when the
  // user editor ended with OK. The users page is asked for whichever way the editors end.
  if (userCount == 0) {
    MessageBox(mfc::LoadResourceString(40002).c_str(), kErrorCaption, kSetupBox);
    showUsersPage = true;
    if (RunEditor(kUserEditorTemplate) == IDOK) {
      MessageBox(mfc::LoadResourceString(40003).c_str(), kErrorCaption, kSetupBox);
      RunEditor(kPlanEditorTemplate);
    }
    return showUsersPage;
  }
  // There are users but no plan: CurrentUser is set before the plan editor runs, to a zeroed
  // record if the user cannot be found.
  if (planCount == 0) {
    showUsersPage = true;
    MessageBox(mfc::LoadResourceString(40004).c_str(), kErrorCaption, kSetupBox);
    UserProfileRec user{};
    if (!FirstRecord(datalayer::ReadUsers, static_cast<WORD>(userId), user)) user = UserProfileRec{};
    theDataManager.CurrentUser = user;
    RunEditor(kPlanEditorTemplate);
    return showUsersPage;
  }

  // A recorded id without a row is reported, then the first user of the table is taken. With users
  // 3 and 5 and a recorded 9, the box appears and the first row read becomes current; if that read
  // fails too, the user is a zeroed record.
  UserProfileRec user{};
  if (!FirstRecord(datalayer::ReadUsers, static_cast<WORD>(userId), user)) {
    MessageBox(mfc::LoadResourceString(40005).c_str(), kErrorCaption, kSetupBox);
    user = UserProfileRec{};
    if (!FirstRecord(datalayer::ReadUsers, 0, user)) user = UserProfileRec{};
  }
  theDataManager.CurrentUser = user;
  // The plan falls back without a box: first the recorded one, then the first plan of the chosen
  // user. If that user has none, CurrentPlan keeps its value, and the users page opens so that one
  // can be chosen.
  ProgramRec plan{};
  if (FirstRecord(datalayer::ReadPlans, static_cast<WORD>(planId), plan)) {
    theDataManager.CurrentPlan = plan;
  } else {
    showUsersPage = true;
    if (FirstRecord(datalayer::ReadPlansOfUser, user.UserID, plan)) theDataManager.CurrentPlan = plan;
  }
  return showUsersPage;
}

INT_PTR CMainDlg::RunEditor(UINT templateId) {
  // Any id other than the user editor's runs the plan editor. The answer is the editor's own
  // DoModal result, which SetUpUserAndPlan compares with IDOK.
  if (templateId == kUserEditorTemplate) {
    HUSEREDIT editor(1);
    return editor.DoModal();
  }
  HUSEREDITPORGRAM editor(1);
  return editor.DoModal();
}

int CMainDlg::ShowWelcomePage() {
  // ShowPage returns nothing, so the close is tried here first; that is how the caller learns, by
  // a 0, that the open page refused.
  if (CloseCurrentPage(0) == 0) return 0;
  ShowPage(PageKind::kWelcome);
  return 1;
}

void CMainDlg::ShowPage(PageKind kind) {
  // The old page has to go before the new one is made. A refusal leaves it in place and the
  // command has no effect.
  if (CloseCurrentPage(0) == 0) return;
  const PageEntry& entry = PageOf(kind);
  CDialog* page = entry.make();
  // The slot takes the pointer before the window is created; it is what CloseCurrentPage has to
  // find the page by once this method returns.
  PageSlot(kind) = page;
  page->Create(entry.templateId, kind == PageKind::kExerciseSchedule ? nullptr : this);
  page->ShowWindow(SW_SHOW);
}

void CMainDlg::OnDailyTracking() { ShowPage(PageKind::kDailyTracking); }
void CMainDlg::OnUsersAndPlans() { ShowPage(PageKind::kUsersAndPlans); }
void CMainDlg::OnFoodDatabase() { ShowPage(PageKind::kFoodDatabase); }
void CMainDlg::OnMeals() { ShowPage(PageKind::kMeals); }
void CMainDlg::OnDietSchedule() { ShowPage(PageKind::kDietSchedule); }
void CMainDlg::OnExerciseDatabase() { ShowPage(PageKind::kExerciseDatabase); }
void CMainDlg::OnExerciseSets() { ShowPage(PageKind::kExerciseSets); }
void CMainDlg::OnExerciseSchedule() { ShowPage(PageKind::kExerciseSchedule); }
void CMainDlg::OnCharts() { ShowPage(PageKind::kChart); }

void CMainDlg::OnBnClickedHelp() {
  std::string path = theDataManager.DataFolder;
  path += "\\Trimvantage.chm";
  // A click is answered, even where no help file was installed.
  if (!FileExists(path)) {
    MessageBox(("There is no help file for this program (" + path + " does not exist).").c_str(), mfc::kAppTitle,
               MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The help window gets the desktop as its owner; owned by this dialog, it would stay in front of
  // it.
  HtmlHelp(GetDesktopWindow(), path.c_str(), HH_DISPLAY_TOPIC, 0);
}

void CMainDlg::OnOperationTools() {
  HTOOLS tools;
  tools.DoModal();
}

void CMainDlg::OnOperationAbout() {
  CDialog about(IDD_ABOUTBOX, nullptr);
  about.DoModal();
}

void CMainDlg::OnFilePrint() {
  // The window to print is noted before the options dialog opens, since that dialog becomes the
  // foreground window itself.
  HWND window = GetForegroundWindow();
  PrintOptions options;
  HSETPRINTER setPrinter(options);
  if (setPrinter.DoModal() != IDOK) return;
  // The capture reads the screen: the window and every control in it repaint the place the options
  // dialog covered first, so that the printout shows the window alone.
  if (CWnd* printed = CWnd::FromHandle(window)) {
    printed->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  // The custom factor goes to both axes, so the proportions are kept: a custom scale of 1.5 passes
  // 1.5 and 1.5, any other scaling passes 0 and 0.
  const double factor = options.scaling == kScaleCustom ? options.customScale : 0;
  // The command shows no result, whatever the printing answers.
  [[maybe_unused]] const int result =
      PrintCapturedWindow(window, options.what, options.scaling, factor, factor, kPrintDocumentName);
}

void CMainDlg::OnFileQuit() { OnCancel(); }

void CMainDlg::OnSysCommand(UINT id, LPARAM lParam) { CDialog::OnSysCommand(id, lParam); }

void CMainDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  // Minimised, the window paints its icon itself. The + 1 rounds an odd remainder up: for a 32
  // wide icon, a client width of 36 gives a left edge of 2, and 37 gives 3.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);
  dc.DrawIcon((client.Width() - iconWidth + 1) / 2, (client.Height() - iconHeight + 1) / 2, m_hIcon);
}

HCURSOR CMainDlg::OnQueryDragIcon() { return m_hIcon; }

void CMainDlg::OnDestroy() {
  CDialog::OnDestroy();
  // The close is asked for with 1, where ShowPage passes 0, and its answer is not looked at: the
  // window is already being destroyed, so a refusal could not keep it open.
  CloseCurrentPage(1);
}

BOOL CMainDlg::PreTranslateMessage(MSG* msg) {
  // Escape is swallowed here; the dialog's standard handling would turn it into Cancel and so
  // start the exit path from a stray key press.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  // The mouse messages go to the buttons, not to the tooltip control, so it has to be handed them
  // to know when to show or hide a tip.
  if (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP) {
    m_toolTip.RelayEvent(msg);
  }
  return CDialog::PreTranslateMessage(msg);
}
