/*
 * Gives each desktop test a private data folder and short ways to seed it, run dialogs and read
 * what they show. The constructor copies two catalogue databases into the prefix and points the
 * shared theDataManager at them; the seeding methods then store one user with one plan, and
 * choosing them reads those rows back, so seeding comes first. Dialog scripts run through driver_,
 * whose message box log grows until one of the Boxes calls empties it. The destructor resets the
 * global objects for the next test. The functions at the end read controls through a robot.
 */
#include "tests/desktop/ui/ShellFixture.h"

#include <QThreadPool>
#include <cstring>
#include <filesystem>
#include <vector>

#include "desktop/ui/PageFrame.h"
#include "desktop/data/ProductKey.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/TrackerApp.h"
#include "platform/mfc/Controls.h"

namespace tv::test {

ShellTest::ShellTest() {
  std::filesystem::create_directories(prefix_.file("drive_c/Program Files/Trimvantage"));
  // The tests write to copies, so the built catalogues stay as they are. copy_file makes no
  // directories and throws when the target exists, hence the folder first and a fresh prefix for
  // each test.
  for (const char* name : {"FoodDB.wde", "ExerDB.wde"}) {
    std::filesystem::copy_file(std::string(TV_CATALOG_DIR) + "/" + name, DataFile(name));
  }
  // kDataFolder is the drive-letter spelling of the directory made above. gtest's ASSERT macros
  // return from the function and do not compile in a constructor, so a failure here is recorded
  // and the test still runs.
  EXPECT_TRUE(theDataManager.SetDataFolder(kDataFolder));
}

// A test may have closed one of these itself, as the user editor's tests do with UserDatabase, and
// the destructor closes it again.
void ShellTest::CloseDatabases() {
  theDataManager.FoodDatabase.CloseDatabase();
  theDataManager.ExerciseDatabase.CloseDatabase();
  theDataManager.UserDatabase.CloseDatabase();
  theDataManager.DailyDatabase.CloseDatabase();
}

ShellTest::~ShellTest() {
  CloseCurrentPage(1);
  CloseDatabases();
  // theDataManager outlives the fixture; without this the next test would start with this one's
  // user and plan.
  theDataManager.CurrentUser = UserProfileRec{};
  theDataManager.CurrentPlan = ProgramRec{};
  // Qt converts and scales large images (pictures, the screen, printed pages) on its global
  // thread pool. Its threads are ended here: a later death test forks, and the child's
  // QApplication would wait forever at its end for pool threads the fork did not copy.
  QThreadPool::globalInstance()->waitForDone();
}

// RegCreateKeyEx also succeeds on a key that exists. The handle is closed at once because only the
// key's presence matters here.
void ShellTest::CreateProductKey() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kProductRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            static_cast<LONG>(ERROR_SUCCESS));
  RegCloseKey(key);
}

void ShellTest::SetDword(const char* name, DWORD value) {
  HKEY key = OpenProductKey();
  ASSERT_NE(key, nullptr);
  SetDwordValue(key, name, value);
  RegCloseKey(key);
}

// `missing` comes back both without the key and as the query's default, so pass a value the
// program would not store.
DWORD ShellTest::GetDword(const char* name, DWORD missing) {
  HKEY key = OpenProductKey();
  if (!key) return missing;
  const DWORD value = QueryDwordValue(key, name, missing);
  RegCloseKey(key);
  return value;
}

std::string ShellTest::GetText(const char* name) {
  HKEY key = OpenProductKey();
  if (!key) return {};
  std::string value;
  EXPECT_TRUE(QueryTextChecked(key, name, &value)) << name;
  RegCloseKey(key);
  return value;
}

// The plan is filled after the user's insert because it needs the key then found in user.UserID.
// Units 1 is metric, so 170 is in centimetres. The dates are year, month and day as one number: 1
// May to 1 August 2026, around the fixture clock's 14 May.
void ShellTest::SeedUserAndPlan() {
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  UserProfileRec user{};
  std::strcpy(user.UserName, "Ann");
  user.Height = 170;
  user.Age = 40;
  user.Units = 1;
  ASSERT_TRUE(theDataManager.UserDatabase.InsertUserProfile(&user)) << theDataManager.ErrorText;
  ProgramRec plan{};
  plan.UserID = user.UserID;
  std::strcpy(plan.ProgramName, "Spring");
  plan.CurrentWeight = 80;
  plan.TargetWeight = 70;
  plan.StartDate = 20260501;
  plan.EndDate = 20260801;
  ASSERT_TRUE(theDataManager.UserDatabase.InsertProgram(&plan)) << theDataManager.ErrorText;
}

// An id of 0 does not narrow the select, so this reads the first row; call it while the seeded
// user and plan are the only ones.
void ShellTest::ChooseSeededUser(bool plan) {
  CNoxRecordset users;
  EXPECT_TRUE(theDataManager.UserDatabase.SelectUserProfile(users, 0));
  EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(users, &theDataManager.CurrentUser));
  if (!plan) return;
  CNoxRecordset plans;
  EXPECT_TRUE(theDataManager.UserDatabase.SelectProgram(plans, 0));
  EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(plans, &theDataManager.CurrentPlan));
}

void ShellTest::StartWithSeededUser(bool plan) {
  RegisterShellTemplates();
  CreateProductKey();
  SeedUserAndPlan();
  ChooseSeededUser(plan);
  PageRect = CRect(0, 0, 714, 470);
  ResetSharedState();
}

std::vector<std::string> ShellTest::FoodsOf(DWORD date) {
  std::vector<std::string> names;
  CNoxRecordset rs;
  EXPECT_TRUE(
      theDataManager.DailyDatabase.SelectDailyDiet(rs, theDataManager.CurrentPlan.ProgramID, date, kMealAll, nullptr));
  // Each row is read into a blank record, so nothing carries over from the row before.
  datalayer::ForEachRow(rs, [&] {
    DailyDietRec row{};
    EXPECT_TRUE(theDataManager.DailyDatabase.RsToVar(rs, row));
    names.push_back(row.DietFoodName);
    return true;
  });
  return names;
}

std::optional<int> ShellTest::RunProgram(mfc::test::DialogScript script) {
  // Queued before the start, because the script acts on the main window from inside InitInstance.
  driver_.QueueDialog(std::move(script));
  return driver_.CatchExit([]() { theApp.InitInstance(); });
}

void ShellTest::OnPageOf(int button, PageKind kind, const std::function<void(mfc::test::DialogRobot& page)>& body) {
  CloseDatabases();
  // Becomes true only after `body` returned, so a script that never ran or found no page fails the
  // test.
  bool ran = false;
  RunProgram([&](mfc::test::DialogRobot& main) {
    main.Click(button);
    CDialog* page = PageSlot(kind);
    ASSERT_NE(page, nullptr);
    mfc::test::DialogRobot robot(*page);
    body(robot);
    ran = true;
    main.ChooseMenuItem(ID_FILE_QUIT);
  });
  EXPECT_TRUE(ran);
  // gtest evaluates the streamed part only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
}

std::vector<Box> ShellTest::CaptionedBoxes() {
  std::vector<Box> boxes;
  for (const auto& box : driver_.MessageBoxes()) boxes.push_back({box.caption, box.text});
  driver_.ClearMessageBoxes();
  return boxes;
}

// An empty log passes the caption check, so the caller must compare the returned texts to know
// that a box was shown.
std::vector<std::string> ShellTest::Boxes(const std::string& caption) {
  for (const auto& box : driver_.MessageBoxes()) EXPECT_EQ(box.caption, caption) << box.text;
  return Boxes();
}

INT_PTR ShellTest::RunKept(std::unique_ptr<CDialog> dialog, const mfc::test::DialogScript& script, int cancel) {
  const INT_PTR result = driver_.RunModal(*dialog, [&](mfc::test::DialogRobot& r) {
    script(r);
    // `cancel` must be a button that ends this dialog; some editors have their own instead of
    // IDCANCEL.
    if (!Ended(r)) r.Click(cancel);
  });
  EXPECT_NE(result, IDABORT);
  // This destroys the dialog kept before, and with it any reference taken earlier through Last.
  last_ = std::move(dialog);
  return result;
}

std::vector<std::string> ShellTest::Boxes() {
  std::vector<std::string> texts;
  for (const auto& box : driver_.MessageBoxes()) texts.push_back(box.text);
  driver_.ClearMessageBoxes();
  return texts;
}

void ShellTest::SavePicture(CWnd& window, const std::string& name) {
  // /proc/self/exe links to the running program, so the picture's place does not depend on the
  // working directory.
  const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
  EXPECT_TRUE(mfc::test::Driver::SaveWindowPng(window, png.string()));
  EXPECT_EQ(mfc::test::Driver::ClippedTexts(window), std::vector<std::string>{}) << name;
}

std::string Text(mfc::test::DialogRobot& r, int id) {
  std::string text;
  r.Dialog().GetDlgItemText(id, text);
  return text;
}

std::string Selected(mfc::test::DialogRobot& r, int id) {
  // The cast checks nothing: `id` must name a combo box. GetCurSel is negative while nothing is
  // chosen, and then no entry may be asked for.
  auto* box = static_cast<CComboBox*>(r.Item(id));
  std::string text;
  if (box->GetCurSel() >= 0) box->GetLBText(box->GetCurSel(), text);
  return text;
}

std::vector<std::string> Entries(mfc::test::DialogRobot& r, int id) {
  auto* box = static_cast<CComboBox*>(r.Item(id));
  std::vector<std::string> out(static_cast<std::size_t>(box->GetCount()));
  for (int i = 0; i < box->GetCount(); ++i) box->GetLBText(i, out[static_cast<std::size_t>(i)]);
  return out;
}

std::vector<std::string> Column(mfc::test::DialogRobot& r, int id, int column) {
  auto* list = static_cast<CListCtrl*>(r.Item(id));
  std::vector<std::string> out;
  for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, column));
  return out;
}

// A gap ends the row: cells a, b, empty, d give only a and b. Column keeps empty cells, so its
// size is the row count.
std::vector<std::string> Row(mfc::test::DialogRobot& r, int id, int row) {
  auto* list = static_cast<CListCtrl*>(r.Item(id));
  std::vector<std::string> out;
  for (int c = 0; !list->GetItemText(row, c).empty(); ++c) out.push_back(list->GetItemText(row, c));
  return out;
}

bool Enabled(mfc::test::DialogRobot& r, int id) { return r.Item(id)->IsWindowEnabled() != FALSE; }

bool Ended(mfc::test::DialogRobot& r) { return static_cast<CDialog&>(r.Dialog()).IsEnded(); }

// gtest prints a Box through this when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Box& box) { return os << box.caption << ": " << box.text; }

}  // namespace tv::test
