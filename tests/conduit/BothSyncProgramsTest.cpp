// One installation synced by both host programs with the built libraries, each run a process of
// its own as a user starts it: two handhelds (HotSync users Ann and Bob) and a device against one
// desktop. A change made on any side reaches every other side within one run of each program,
// whatever order they run in, and neither handheld's sync erases the other's changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/sync/DatabasePair.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "platform/palm/PdbFile.h"
#include "platform/palm/SyncMgr.h"
#include "platform/win/SyncRunLock.h"
#include "platform/win/WinFile.h"
#include "tests/conduit/InstallFolder.h"
#include "tests/support/ChildProgram.h"

#if defined(TV_HOTSYNC_HOST) && defined(TV_CONDUIT_LIBRARY) && defined(TV_ACTIVESYNC_HOST) && \
    defined(TV_SYNCPROVIDER_LIBRARY)

namespace tv::test {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kCreator = palm::FourCc("V318");
constexpr char kDeviceFolder[] = "device/Program Files/Zentrivex/Trimvantage";

class BothSyncProgramsTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Staging());
    for (const char* catalog : {"FoodDB.wde", "ExerDB.wde"})
      fs::copy_file(std::string(TV_CATALOG_DIR) + "/" + catalog, Staging() + "/" + catalog);
    MakeUserDatabase();
    for (const auto& file : fs::directory_iterator(Staging())) fs::copy_file(file.path(), machine_.File(file.path().filename().string()));

    for (const char* user : {"Ann", "Bob"}) {
      ASSERT_EQ(HotSyncHost({"--add-user", user}).exitCode, 0);
      fs::create_directories(palm::sync::RamFolder(user));
      for (const char* base : {"FoodDB", "ExerDB", "UserDB"}) {
        Tool(TV_PDBTOOL_PATH, {"create", "--name", base, Staging() + "/" + base + ".wde", Handheld(user, base)});
      }
    }
    ASSERT_EQ(HotSyncHost({"--register", TV_CONDUIT_LIBRARY, "--creator", "V318"}).exitCode, 0);
    fs::copy_file(TV_SYNCPROVIDER_LIBRARY, machine_.File("TrimvantageSync.so"));
    ASSERT_EQ(ActiveSyncHost({"--install-activesync"}).exitCode, 0);
    ASSERT_EQ(ActiveSyncHost({"--register", std::string(kInstallFolder) + "\\TrimvantageSync.so"}).exitCode, 0);
    fs::create_directories(machine_.prefix().file(kDeviceFolder));

    HotSync("Ann");
    HotSync("Bob");
    DeviceSync();
    ExpectGroup2Everywhere(Group2(Desktop()));
  }

  // A user with one plan, as the desktop program makes it.
  void MakeUserDatabase() {
    CDataManager data("C:\\staging");
    ASSERT_EQ(data.OpenDatabases(), NOX_OK) << data.ErrorText;
    UserProfileRec user{};
    std::snprintf(user.UserName, sizeof user.UserName, "ANN");
    ASSERT_TRUE(data.UserDatabase.InsertUserProfile(&user)) << data.ErrorText;
  }

  std::string Staging() const { return machine_.prefix().file("drive_c/staging"); }
  std::string Desktop(const std::string& base = "FoodDB") const { return machine_.File(base + ".wde"); }
  std::string Device(const std::string& base = "FoodDB") const {
    return machine_.prefix().file(std::string(kDeviceFolder) + "/" + base + ".wde");
  }
  static std::string Handheld(const std::string& user, const std::string& base) {
    return palm::sync::RamFolder(user) + "/" + palm::sync::DatabaseFileName(base);
  }

  std::vector<std::pair<std::string, std::string>> Environment() const {
    std::vector<std::pair<std::string, std::string>> set = {
        {"TRIMVANTAGE_PREFIX", machine_.prefix().path()}, {"QT_QPA_PLATFORM", "offscreen"}, tv::test::kNoReadingPauses};
    if (!now_.empty()) {
      set.emplace_back("TRIMVANTAGE_NOW", now_);
      set.emplace_back("TZ", "UTC");
    }
    return set;
  }
  ProgramRun HotSyncHost(const std::vector<std::string>& args) const {
    return RunProgram(TV_HOTSYNC_HOST, args, Environment(), machine_.prefix().path());
  }
  ProgramRun ActiveSyncHost(const std::vector<std::string>& args) const {
    return RunProgram(TV_ACTIVESYNC_HOST, args, Environment(), machine_.prefix().path());
  }
  void Tool(const char* program, const std::vector<std::string>& args, const std::string& input = "") const {
    std::vector<std::pair<std::string, std::string>> set = Environment();
    std::string command = program;
    for (const std::string& arg : args) command += " '" + arg + "'";
    if (!input.empty()) command = "printf '%s\\n' \"" + input + "\" | " + command;
    const ProgramRun run = RunProgram("/bin/sh", {"-c", command}, set, machine_.prefix().path());
    ASSERT_EQ(run.exitCode, 0) << command << "\n" << run.out << run.err;
  }

  void HotSync(const std::string& user) {
    const ProgramRun run = HotSyncHost({"--user", user, "--sync", "synchronize"});
    EXPECT_EQ(run.exitCode, 0) << user << "\n" << run.out << run.err;
  }
  // A device sync whose host ends at `call nth` ("WriteFile", "CeWriteFile"), as one killed
  // there; false when the run ended before it reached that step.
  bool CutDeviceSync(const std::string& call, unsigned nth) {
    std::vector<std::pair<std::string, std::string>> set = Environment();
    set.emplace_back("TRIMVANTAGE_END_AT", call + " " + std::to_string(nth));
    const ProgramRun cut = RunProgram(TV_ACTIVESYNC_HOST, {"--sync"}, set, machine_.prefix().path());
    if (cut.exitCode == palm::sync::kEndedByFault) return true;
    EXPECT_EQ(cut.exitCode, 0) << cut.out << cut.err;
    return false;
  }
  void DeviceSync() {
    const ProgramRun run = ActiveSyncHost({"--sync"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  }

  // Food group 2's name as each program would change it.
  void EditDesktop(const std::string& name) { Tool(TV_NOXSQL_PATH, {Desktop()}, Update(name)); }
  void EditDevice(const std::string& name) { Tool(TV_NOXSQL_PATH, {Device()}, Update(name)); }
  void EditHandheld(const std::string& user, const std::string& name) { HandheldStatement(user, Update(name)); }
  // One statement on a handheld's database, as the handheld application would run it.
  void HandheldStatement(const std::string& user, const std::string& statement, const std::string& base = "FoodDB") {
    const std::string file = machine_.prefix().file("edit.hh");
    Tool(TV_PDBTOOL_PATH, {"export", Handheld(user, base), file});
    Tool(TV_NOXSQL_PATH, {"--handheld", file}, statement);
    Tool(TV_PDBTOOL_PATH, {"import", file, Handheld(user, base)});
    fs::remove(file);
    fs::remove(file + ".pdbinfo");
  }
  // Statements on a database file as its program runs them: "insert ...", "update ..." or
  // ".delete TABLE | WHERE".
  static void Change(const std::string& file, const std::vector<std::string>& statements) {
    CNoxEnvironment environment("Trimvantage", kCreator, true);
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kCreator, file.c_str(), "DATA", &environment), NOX_OK);
    ASSERT_EQ(db.Open(), NOX_OK) << file << ": " << db.GetErrorText();
    CNoxTable table(db.GetHandle());
    for (const std::string& statement : statements) {
      NOX_ERR err = NOX_OK;
      if (statement.rfind(".delete ", 0) == 0) {
        const std::size_t bar = statement.find(" | ");
        err = table.DeleteWhere(statement.substr(8, bar - 8).c_str(), statement.substr(bar + 3).c_str());
      } else if (statement.rfind("insert", 0) == 0) {
        err = table.ExecuteInsert(statement.c_str());
      } else {
        err = table.ExecuteUpdate(statement.c_str());
      }
      ASSERT_EQ(err, NOX_OK) << statement << ": " << db.GetErrorText();
    }
  }
  static std::string AddFood(const std::string& name) {
    return "insert into Food values (1, 104, '" + name + "', 1.5, 100, 80, 5, 1, 6, 0.5, 0, 0.2, 180, 70)";
  }
  static std::string Update(const std::string& name) {
    return "update FoodGroup set FoodGroupName = '" + name + "' where FoodGroupID = 2";
  }

  // Opens a database file of the test (records in handheld byte order when asked); false when it
  // does not open.
  static bool OpenFile(CNoxDatabase& db, CNoxEnvironment& environment, const std::string& file, bool handheldOrder) {
    EXPECT_EQ(db.SetParams(kCreator, file.c_str(), "DATA", &environment), NOX_OK);
    db.SetByteOrder(handheldOrder ? 1 : 0);
    return db.Open() == NOX_OK;
  }
  static std::string Group2(const std::string& file, bool handheldOrder = false) {
    CNoxEnvironment environment("Trimvantage", kCreator, true);
    CNoxDatabase db;
    if (!OpenFile(db, environment, file, handheldOrder)) return "<" + file + " does not open>";
    CNoxRecordset rs(db);
    if (rs.Open("FoodGroup", "FoodGroupID = 2") != NOX_OK || rs.GetRecordCount() != 1) return "<no group 2>";
    const char* text = rs.GetTextByName("FoodGroupName");
    return text ? text : "<null>";
  }
  // The names of the foods of subgroup 104 that the test added (ending in " OWN"), in key order.
  static std::vector<std::string> OwnFoods(const std::string& file, bool handheldOrder = false) {
    CNoxEnvironment environment("Trimvantage", kCreator, true);
    CNoxDatabase db;
    if (!OpenFile(db, environment, file, handheldOrder)) return {"<" + file + " does not open>"};
    CNoxRecordset rs(db);
    if (rs.Open("Food", "FoodSubGroupID = 104") != NOX_OK) return {"<no foods>"};
    std::vector<std::string> names;
    for (std::uint16_t i = 0; i < rs.GetRecordCount(); ++i) {
      if (i > 0 && rs.Move(1) != NOX_OK) return {"<unreadable>"};
      const char* text = rs.GetTextByName("FoodName");
      const std::string name = text ? text : "<null>";
      if (name.ends_with(" OWN")) names.push_back(name);
    }
    return names;
  }
  // What `read` answers of a handheld's database, exported for it to an engine file.
  template <typename Read>
  auto FromHandheld(const std::string& user, Read read, const std::string& base = "FoodDB") const {
    const std::string file = machine_.prefix().file("look.hh");
    Tool(TV_PDBTOOL_PATH, {"export", Handheld(user, base), file});
    auto answer = read(file);
    fs::remove(file);
    fs::remove(file + ".pdbinfo");
    return answer;
  }
  std::vector<std::string> HandheldOwnFoods(const std::string& user) const {
    return FromHandheld(user, [](const std::string& file) { return OwnFoods(file, true); });
  }
  // Tables with the columns a test reads of them.
  using Columns = std::vector<std::pair<const char*, std::vector<const char*>>>;
  static inline const Columns kFoodColumns = {{"FoodGroup", {"FoodGroupID", "FoodGroupName"}},
                                              {"Food", {"FoodGroupID", "FoodSubGroupID", "FoodName", "Calories"}}};
  static inline const Columns kExerciseColumns = {{"ExerciseGroup", {"ExerciseGroupID", "ExerciseGroupName"}},
                                                  {"Exercise", {"ExerciseGroupID", "ExerciseSubGroupID", "ExerciseName"}}};
  // The rows of these tables of a database file, one line a row ("table|value|..."), sorted.
  static std::vector<std::string> TableRows(const std::string& file, const Columns& tables, bool handheldOrder = false) {
    CNoxEnvironment environment("Trimvantage", kCreator, true);
    CNoxDatabase db;
    if (!OpenFile(db, environment, file, handheldOrder)) return {"<" + file + " does not open>"};
    std::vector<std::string> rows;
    for (const auto& [table, columns] : tables) {
      CNoxRecordset rs(db);
      if (rs.Open(table) != NOX_OK) return {std::string("<no table ") + table + ">"};
      for (std::uint16_t i = 0; i < rs.GetRecordCount(); ++i) {
        if (i > 0 && rs.Move(1) != NOX_OK) return {"<unreadable>"};
        std::string row = table;
        for (const char* column : columns) {
          const char* text = rs.GetTextByName(column);
          row += std::string("|") + (text ? text : "<null>");
        }
        rows.push_back(row);
      }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // The desktop's, the device's and the handheld's database `base` hold the same rows of these
  // tables, and these among them (and not `gone`).
  void ExpectEverywhere(const std::string& base, const Columns& tables, const std::vector<std::string>& held,
                        const std::vector<std::string>& gone, const std::string& user = "Ann") const {
    const std::vector<std::string> desktop = TableRows(Desktop(base), tables);
    EXPECT_EQ(TableRows(Device(base), tables), desktop) << "device";
    EXPECT_EQ(FromHandheld(user, [&](const std::string& file) { return TableRows(file, tables, true); }, base), desktop)
        << user << "'s handheld";
    for (const std::string& row : held) {
      EXPECT_NE(std::find(desktop.begin(), desktop.end(), row), desktop.end()) << row << " is not held";
    }
    for (const std::string& row : gone) {
      EXPECT_EQ(std::find(desktop.begin(), desktop.end(), row), desktop.end()) << row << " is still held";
    }
  }
  // The row TableRows gives of a food that AddFood added.
  static std::string OwnFoodRow(const std::string& name) { return "Food|1|104|" + name + "|80.0000"; }
  static std::string GroupRow(int id, const std::string& name) { return "FoodGroup|" + std::to_string(id) + "|" + name; }

  std::string HandheldGroup2(const std::string& user) const {
    return FromHandheld(user, [](const std::string& file) { return Group2(file, true); });
  }
  void ExpectGroup2Everywhere(const std::string& name, bool bob = true) const {
    EXPECT_EQ(Group2(Desktop()), name) << "desktop";
    EXPECT_EQ(Group2(Device()), name) << "device";
    EXPECT_EQ(HandheldGroup2("Ann"), name) << "Ann's handheld";
    if (bob) {
      EXPECT_EQ(HandheldGroup2("Bob"), name) << "Bob's handheld";
    }
  }

  InstallFolder machine_;
  // The clock of the programs the test starts ("YYYY-MM-DD HH:MM:SS", UTC); the system's when empty.
  std::string now_;
};

TEST_F(BothSyncProgramsTest, TwoHandheldsSyncAgainstOneDesktopWithoutErasingEachOther) {
  EditHandheld("Ann", "ANN EDIT");
  HotSync("Bob");
  HotSync("Ann");
  EXPECT_EQ(Group2(Desktop()), "ANN EDIT");
  EXPECT_EQ(HandheldGroup2("Ann"), "ANN EDIT");
  HotSync("Bob");
  EXPECT_EQ(HandheldGroup2("Bob"), "ANN EDIT");
  // Each handheld's last-synced state is its own.
  for (const char* user : {"Ann", "Bob"}) {
    EXPECT_TRUE(fs::exists(machine_.prefix().file(std::string("palm/") + user + "/FoodDB.pde"))) << user;
  }

  const ProgramRun stranger = HotSyncHost({"--user", "Carol"});
  EXPECT_NE(stranger.exitCode, 0);
  EXPECT_NE(stranger.err.find("Carol is not a HotSync user"), std::string::npos) << stranger.err;
  EXPECT_FALSE(fs::exists(palm::sync::RamFolder("Carol")));
}

TEST_F(BothSyncProgramsTest, TwoHandheldsSyncedWithinOneSecondKeepEachOthersNewRows) {
  // Every run of this test reads one clock: the two handhelds' syncs share their second, as
  // they may on a fast machine or after the clock was set back.
  now_ = "2031-06-01 12:00:00";
  HandheldStatement("Ann", AddFood("ANN OWN"));
  HandheldStatement("Bob", AddFood("BOB OWN"));
  Tool(TV_NOXSQL_PATH, {Desktop()}, AddFood("DESK OWN"));
  HotSync("Ann");
  HotSync("Bob");
  HotSync("Ann");
  const std::vector<std::string> all = {"ANN OWN", "BOB OWN", "DESK OWN"};
  EXPECT_EQ(OwnFoods(Desktop()), all);
  EXPECT_EQ(HandheldOwnFoods("Ann"), all);
  EXPECT_EQ(HandheldOwnFoods("Bob"), all);
}

TEST_F(BothSyncProgramsTest, AClockOutsideTheStampsRangeIsRefusedAndOneAtItsTopKeepsNoChangeFromTheOtherHandheld) {
  EditHandheld("Ann", "BEFORE 1970");
  for (const char* outside : {"1969-12-31 23:59:59", "2106-02-07 06:28:16"}) {
    now_ = outside;
    const ProgramRun refused = HotSyncHost({"--user", "Ann"});
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("The computer's clock says " + std::string(outside) +
                               " UTC, outside the times a synchronization can record"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(Group2(Desktop()), "BEFORE 1970");
  }

  // Both handhelds synced with the clock at the top of the range, then with the clock put right:
  // each handheld's change still reaches the other.
  now_ = "2106-02-07 06:28:15";
  HotSync("Ann");
  HotSync("Bob");
  EXPECT_EQ(HandheldGroup2("Bob"), "BEFORE 1970");
  now_.clear();
  for (const char* from : {"Ann", "Bob", "Ann"}) {
    const std::string to = std::string(from) == "Ann" ? "Bob" : "Ann";
    const std::string name = std::string("FROM ") + from;
    EditHandheld(from, name);
    HotSync(from);
    HotSync(to);
    EXPECT_EQ(HandheldGroup2(to), name);
  }
}

// A handheld older than its user's last HotSync (a backup put back) gets the desktop's copy in
// place of what changed on it, and the run says so; a user removed takes its last-synced state
// along, so that a handheld synced later under that name keeps what was changed on it.
TEST_F(BothSyncProgramsTest, AHandheldUnderARemovedUsersNameKeepsItsChangesAndAnOlderCopySaysItLosesThem) {
  const auto olderHandheld = [&] {
    fs::remove(Handheld("Ann", "FoodDB"));
    Tool(TV_PDBTOOL_PATH, {"create", "--name", "FoodDB", Staging() + "/FoodDB.wde", Handheld("Ann", "FoodDB")});
    HandheldStatement("Ann", AddFood("OLD OWN"));
  };
  olderHandheld();
  const ProgramRun older = HotSyncHost({"--user", "Ann"});
  EXPECT_EQ(older.exitCode, 0) << older.out << older.err;
  const std::string said = "The handheld database 'FoodDB' is older than its copy from this handheld's last HotSync";
  EXPECT_NE(older.err.find(said), std::string::npos) << older.err;
  std::ifstream log(machine_.File("ConduitErrors.Log"));
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(log), {}).find(said), std::string::npos);
  EXPECT_TRUE(OwnFoods(Desktop()).empty());

  const ProgramRun removed = HotSyncHost({"--remove-user", "Ann"});
  ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(machine_.prefix().file("palm/Ann")));
  EXPECT_TRUE(fs::exists(machine_.prefix().file("palm/Bob/FoodDB.pde")));
  ASSERT_EQ(HotSyncHost({"--add-user", "Ann"}).exitCode, 0);
  olderHandheld();
  HotSync("Ann");
  EXPECT_EQ(OwnFoods(Desktop()), std::vector<std::string>{"OLD OWN"});
  EXPECT_EQ(HandheldOwnFoods("Ann"), std::vector<std::string>{"OLD OWN"});
  HotSync("Bob");
  EXPECT_EQ(HandheldOwnFoods("Bob"), std::vector<std::string>{"OLD OWN"});
}

// A HotSync whose host ends at the nth use of a Sync Manager call, or at its nth write to the
// desktop's files, as when it is killed there.
struct CutAt {
  const char* call;
  unsigned nth;
  // The HotSync: this handheld's own run wrote the desktop last, so the desktop's databases and
  // their mirrors carry one stamp and the cut run pairs their rows by place. Otherwise another
  // program's sync wrote it last, and the run pairs them by key.
  bool byPlace = false;
};
void PrintTo(const CutAt& cut, std::ostream* out) {
  *out << cut.call << " " << cut.nth << (cut.byPlace ? " by place" : "");
}
std::string CutName(const testing::TestParamInfo<CutAt>& info) {
  return std::string(info.param.call) + std::to_string(info.param.nth) + (info.param.byPlace ? "ByPlace" : "");
}

class CutHotSyncTest : public BothSyncProgramsTest, public testing::WithParamInterface<CutAt> {};

TEST_P(CutHotSyncTest, TheNextHotSyncLosesNothingAndDoublesNothing) {
  if (GetParam().byPlace) HotSync("Ann");
  HandheldStatement("Ann", AddFood("ANN OWN"));
  Tool(TV_NOXSQL_PATH, {Desktop()}, AddFood("DESK OWN"));
  Change(Desktop(), {".delete Food | FoodName = 'WHOLE MILK'"});
  // What every side holds once synced: the desktop's rows and the handheld's new food.
  std::vector<std::string> expected = TableRows(Desktop(), kFoodColumns);
  expected.push_back(OwnFoodRow("ANN OWN"));
  std::sort(expected.begin(), expected.end());
  std::vector<std::pair<std::string, std::string>> set = Environment();
  set.emplace_back("TRIMVANTAGE_END_AT", std::string(GetParam().call) + " " + std::to_string(GetParam().nth));
  const ProgramRun cut = RunProgram(TV_HOTSYNC_HOST, {"--user", "Ann"}, set, machine_.prefix().path());
  ASSERT_EQ(cut.exitCode, palm::sync::kEndedByFault) << "the run did not reach that call\n" << cut.out << cut.err;
  // The desktop edits the handheld's new food when the cut run brought it in: the handheld's mark
  // on it is old, and the desktop's edit the newest change of that row.
  const std::vector<std::string> broughtIn = OwnFoods(Desktop());
  if (std::find(broughtIn.begin(), broughtIn.end(), "ANN OWN") != broughtIn.end()) {
    Change(Desktop(), {"update Food set Calories = 999 where FoodName = 'ANN OWN'"});
    std::replace(expected.begin(), expected.end(), OwnFoodRow("ANN OWN"), std::string("Food|1|104|ANN OWN|999.0000"));
    std::sort(expected.begin(), expected.end());
  }

  HotSync("Ann");
  const std::vector<std::string> both = {"ANN OWN", "DESK OWN"};
  EXPECT_EQ(OwnFoods(Desktop()), both);
  EXPECT_EQ(HandheldOwnFoods("Ann"), both);
  HotSync("Bob");
  EXPECT_EQ(HandheldOwnFoods("Bob"), both);
  // The food the desktop deleted stays deleted, and it alone.
  EXPECT_EQ(TableRows(Desktop(), kFoodColumns), expected);
  for (const char* user : {"Ann", "Bob"}) {
    EXPECT_EQ(FromHandheld(user, [](const std::string& file) { return TableRows(file, kFoodColumns, true); }), expected)
        << user;
  }
}

TEST_F(BothSyncProgramsTest, AHandheldDatabaseEmptiedByACutHotSyncOverwritesNothingOnTheDesktop) {
  Tool(TV_NOXSQL_PATH, {Desktop()}, AddFood("DESK OWN"));
  std::vector<std::pair<std::string, std::string>> set = Environment();
  set.emplace_back("TRIMVANTAGE_END_AT", "SyncWriteRec 1");
  const ProgramRun cut = RunProgram(TV_HOTSYNC_HOST, {"--user", "Ann"}, set, machine_.prefix().path());
  ASSERT_EQ(cut.exitCode, palm::sync::kEndedByFault) << cut.out << cut.err;
  palm::PdbDatabase emptied;
  std::string error;
  ASSERT_TRUE(palm::LoadPdbFile(Handheld("Ann", "FoodDB"), &emptied, &error)) << error;
  ASSERT_TRUE(emptied.records.empty()) << "the cut left the handheld's food database without its records";

  // The handheld's copy replaces the desktop's: it has none to give for the food database.
  const ProgramRun overwrite = HotSyncHost({"--user", "Ann", "--sync", "handheld-overwrites-desktop"});
  EXPECT_EQ(overwrite.exitCode, 0) << overwrite.out << overwrite.err;
  EXPECT_EQ(OwnFoods(Desktop()), std::vector<std::string>{"DESK OWN"});
  EXPECT_NE(Group2(Desktop()), "<" + Desktop() + " does not open>");
  HotSync("Ann");
  EXPECT_EQ(HandheldOwnFoods("Ann"), std::vector<std::string>{"DESK OWN"});
  EXPECT_EQ(HandheldGroup2("Ann"), Group2(Desktop()));
}

// A HotSync cut between deleting the handheld's database and creating it again, and a later run
// cut between its merge and its write-back (which leaves the desktop's edit in the mirror, marked
// to go to the handheld): the mirror holds nothing the desktop lacks. An edit of the same row
// that another handheld brings in later is what every side ends with.
TEST_F(BothSyncProgramsTest, AMirrorWhoseHandheldDatabaseACutRunDeletedUndoesNoLaterEdit) {
  std::vector<std::pair<std::string, std::string>> set = Environment();
  set.emplace_back("TRIMVANTAGE_END_AT", "SyncCreateDB 1");
  const ProgramRun cut = RunProgram(TV_HOTSYNC_HOST, {"--user", "Ann"}, set, machine_.prefix().path());
  ASSERT_EQ(cut.exitCode, palm::sync::kEndedByFault) << cut.out << cut.err;
  ASSERT_FALSE(fs::exists(Handheld("Ann", "FoodDB"))) << "the cut left the handheld without its food database";
  EditDesktop("DESK EDIT");
  Tool(TV_NOXSQL_PATH, {"--handheld", machine_.prefix().file("palm/Ann/FoodDB.pde")}, Update("DESK EDIT"));

  HotSync("Bob");
  EditHandheld("Bob", "BOB EDIT");
  HotSync("Bob");
  HotSync("Ann");
  DeviceSync();
  ExpectGroup2Everywhere("BOB EDIT");
}

// After the handheld's food database reached its mirror; after the merge, as the write-back
// begins; between deleting the handheld's database and creating it again; in the middle of
// writing it back; and at writes to the desktop's files spread over the run (a HotSync of these
// databases writes some 6,000 times), in the middle of a mirror's or a desktop database's change.
// By place, a cut between deleting the handheld's database and creating it again leaves a merged
// and cleared mirror, of the desktop's stamp, beside a desktop that kept its change flags.
INSTANTIATE_TEST_SUITE_P(AtEachStep, CutHotSyncTest,
                         testing::Values(CutAt{"SyncOpenDB", 2}, CutAt{"SyncDeleteDB", 1}, CutAt{"SyncCreateDB", 1},
                                         CutAt{"SyncWriteRec", 3},
                                         CutAt{"WriteFile", 100}, CutAt{"WriteFile", 1500}, CutAt{"WriteFile", 4000},
                                         CutAt{"SyncDeleteDB", 1, true}, CutAt{"SyncCreateDB", 1, true},
                                         CutAt{"SyncWriteRec", 3, true}),
                         CutName);

// A device sync whose host ends at its nth write to the desktop's files or to the device's.
class CutDeviceSyncTest : public BothSyncProgramsTest, public testing::WithParamInterface<CutAt> {};

TEST_P(CutDeviceSyncTest, TheNextDeviceSyncLosesNothingAndDoublesNothing) {
  Tool(TV_NOXSQL_PATH, {Device()}, AddFood("DEV OWN"));
  Tool(TV_NOXSQL_PATH, {Desktop()}, AddFood("DESK OWN"));
  std::vector<std::pair<std::string, std::string>> set = Environment();
  set.emplace_back("TRIMVANTAGE_END_AT", std::string(GetParam().call) + " " + std::to_string(GetParam().nth));
  const ProgramRun cut = RunProgram(TV_ACTIVESYNC_HOST, {"--sync"}, set, machine_.prefix().path());
  ASSERT_EQ(cut.exitCode, palm::sync::kEndedByFault) << "the run did not reach that write\n" << cut.out << cut.err;

  DeviceSync();
  const std::vector<std::string> both = {"DESK OWN", "DEV OWN"};
  EXPECT_EQ(OwnFoods(Desktop()), both);
  EXPECT_EQ(OwnFoods(Device()), both);
  HotSync("Ann");
  EXPECT_EQ(HandheldOwnFoods("Ann"), both);
  EXPECT_EQ(OwnFoods(Desktop()), both);
}

// While a device copy comes over, while the pairs merge (a device sync of these databases writes
// some 200 times to the desktop), and while the device's copy goes back (some 40 writes).
INSTANTIATE_TEST_SUITE_P(AtEachStep, CutDeviceSyncTest,
                         testing::Values(CutAt{"WriteFile", 20}, CutAt{"WriteFile", 150}, CutAt{"CeWriteFile", 30}),
                         CutName);

// A device sync cut after it replaced a device copy whole (a HotSync had written the desktop since
// the device's last sync), before the device got it: that copy is not the device's database, and
// the next run neither undoes what the desktop and a handheld changed since nor brings back a row
// the desktop deleted.
TEST_F(BothSyncProgramsTest, ACopyACutDeviceSyncReplacedWholeIsNotTakenForTheDevicesDatabase) {
  Change(Desktop("ExerDB"), {"insert into Exercise values (1, 101, 'GONE OWN', 30, 2.5)"});
  HotSync("Ann");
  DeviceSync();
  HotSync("Ann");
  // Cut while the food catalogue goes to the device: the exercise catalogue's copy, replaced
  // whole by then, waits for its stamp.
  ASSERT_TRUE(CutDeviceSync("CeWriteFile", 1));

  Change(Desktop("ExerDB"), {".delete Exercise | ExerciseName = 'GONE OWN'"});
  HandheldStatement("Ann", "update ExerciseGroup set ExerciseGroupName = 'ANN EDIT' where ExerciseGroupID = 1", "ExerDB");
  HotSync("Ann");
  DeviceSync();
  ExpectEverywhere("ExerDB", kExerciseColumns, {"ExerciseGroup|1|ANN EDIT"}, {"Exercise|1|101|GONE OWN"});
}

// With the clock behind the stamps, a device sync cut after it stamped its copy and a HotSync
// after it would give the desktop and the copy the same stamp without any run having ended with
// both: the pair is not taken for one synced together, and every change reaches every side.
TEST_F(BothSyncProgramsTest, StampsThatTwoCutRunsGaveAlikeDoNotPairTheFilesByPlace) {
  const std::time_t behind = std::time(nullptr) - 3 * 3600;
  std::tm utc{};
  gmtime_r(&behind, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  now_ = text;

  Change(Desktop(), {AddFood("DESK OWN")});
  ASSERT_TRUE(CutDeviceSync("CeWriteFile", 1));
  HandheldStatement("Ann", Update("ANN EDIT"));
  HandheldStatement("Ann", ".delete Food | FoodName = 'WHOLE MILK'");
  HotSync("Ann");
  DeviceSync();
  DeviceSync();
  ExpectEverywhere("FoodDB", kFoodColumns, {GroupRow(2, "ANN EDIT"), OwnFoodRow("DESK OWN"), "FoodGroup|3|VEGETABLES"},
                   {"Food|1|101|WHOLE MILK|149.0000"});
}

// A device sync cut after it brought a device edit into the desktop, before the device got its
// files back: the device's next edit of that row is the newest, and the next run keeps it.
TEST_F(BothSyncProgramsTest, ADeviceEditOfARowACutDeviceSyncBroughtInIsNotUndone) {
  EditDevice("DEV FIRST");
  ASSERT_TRUE(CutDeviceSync("CeWriteFile", 1));
  EditDevice("DEV SECOND");
  DeviceSync();
  HotSync("Ann");
  HotSync("Bob");
  ExpectGroup2Everywhere("DEV SECOND");
}

// A HotSync cut in its last writes to the desktop, where the write-back clears the last
// database's change flags and gives it the run's stamp, leaves the old stamp with the flags or the
// new stamp without them. Cut between the two, it left the other handheld's stamp over a change log
// that had lost the desktop's deleted entry: that handheld's next HotSync paired the rows by place
// one entry out, wrote its edit over another row and failed on a key clash.
TEST_F(BothSyncProgramsTest, AHotSyncCutInItsLastDesktopWritesLeavesTheOtherHandheldsRowsInPlace) {
  const std::string daily = Desktop("DailyDB0");
  ASSERT_TRUE(fs::exists(daily)) << "the last database the write-back reaches";
  std::vector<std::string> inserts;
  for (int i = 1; i <= 4; ++i) {
    inserts.push_back("insert into DailyDiet values (0, 20050301, 1, 'FOOD " + std::to_string(i) + "', 1, 101, " +
                      std::to_string(i) + ".5, 1, 100, 1, 1, 1, 1, 1, 1, 1, 1, " + std::to_string(i) + ")");
  }
  Change(daily, inserts);
  HotSync("Ann");
  HotSync("Bob");  // the desktop carries Bob's stamp
  Change(daily, {".delete DailyDiet | DietFoodName = 'FOOD 2'"});

  const fs::path prefix = machine_.prefix().path();
  const fs::path saved = prefix.string() + ".saved";
  fs::copy(prefix, saved, fs::copy_options::recursive);
  const auto restore = [&] {
    fs::remove_all(prefix);
    fs::copy(saved, prefix, fs::copy_options::recursive);
  };
  const auto cutAnn = [&](unsigned nth) {
    restore();
    std::vector<std::pair<std::string, std::string>> set = Environment();
    set.emplace_back("TRIMVANTAGE_END_AT", "WriteFile " + std::to_string(nth));
    return RunProgram(TV_HOTSYNC_HOST, {"--user", "Ann"}, set, prefix.string()).exitCode == palm::sync::kEndedByFault;
  };
  // Ann's run ends at each of its first `total` writes to the desktop.
  unsigned total = 1;
  unsigned beyond = 1u << 20;
  while (beyond - total > 1) {
    const unsigned middle = total + (beyond - total) / 2;
    (cutAnn(middle) ? total : beyond) = middle;
  }
  const Columns rows = {{"DailyDiet", {"DietFoodName", "DietQuantity"}}};
  for (unsigned nth = total > 12 ? total - 12 : 1; nth <= total; ++nth) {
    SCOPED_TRACE(testing::Message() << "Ann's HotSync cut at its desktop write " << nth << " of " << total);
    ASSERT_TRUE(cutAnn(nth));
    HandheldStatement("Bob", "update DailyDiet set DietQuantity = 99 where DietFoodName = 'FOOD 3'", "DailyDB0");
    HotSync("Bob");
    EXPECT_EQ(TableRows(daily, rows),
              (std::vector<std::string>{"DailyDiet|FOOD 1|1.5000", "DailyDiet|FOOD 3|99.0000", "DailyDiet|FOOD 4|4.5000"}));
    if (HasFailure()) break;
  }
  fs::remove_all(saved);
}

// A run cut after its merge brought a peer's edit into the desktop, before the peer got its
// database back: the peer still marks that edit. A later edit of the row on another side, or its
// deletion, is the newest, and the peer's next run (or the one after, when that one is cut again
// after its merge) does not take the old mark for a new edit.
struct LaterEdit {
  const char* name;
  bool byPlace;   // the cut HotSync pairs by place (its handheld was the desktop's last writer)
  bool deleted;   // the desktop deletes the row instead of editing it
  bool handheld;  // the later edit is Bob's (HotSync), not the desktop's
  bool cutAgain = false;  // the peer's next run is cut at the same place too, after the later edit
};
void PrintTo(const LaterEdit& edit, std::ostream* out) { *out << edit.name; }
class StaleMarkTest : public BothSyncProgramsTest, public testing::WithParamInterface<LaterEdit> {
 protected:
  static inline const char* const kMilk = "WHOLE MILK";
  static std::string MilkCalories(int calories) {
    return "update Food set Calories = " + std::to_string(calories) + " where FoodName = 'WHOLE MILK'";
  }
  // The later edit; the Food row every side must end with ("" when deleted).
  std::string EditLater() {
    if (GetParam().deleted) {
      Change(Desktop(), {".delete Food | FoodName = 'WHOLE MILK'"});
      return "";
    }
    if (GetParam().handheld) {
      HotSync("Bob");
      HandheldStatement("Bob", MilkCalories(333));
      HotSync("Bob");
    } else {
      Change(Desktop(), {MilkCalories(333)});
    }
    return "Food|1|101|WHOLE MILK|333.0000";
  }
  void ExpectMilkEverywhere(const std::string& row) {
    const Columns milk = {{"Food", {"FoodGroupID", "FoodSubGroupID", "FoodName", "Calories"}}};
    const auto only = [&](std::vector<std::string> rows) {
      std::erase_if(rows, [](const std::string& r) { return r.find(std::string("|") + kMilk + "|") == std::string::npos; });
      return rows;
    };
    const std::vector<std::string> expected = row.empty() ? std::vector<std::string>{} : std::vector<std::string>{row};
    EXPECT_EQ(only(TableRows(Desktop(), milk)), expected) << "desktop";
    EXPECT_EQ(only(TableRows(Device(), milk)), expected) << "device";
    for (const char* user : {"Ann", "Bob"}) {
      EXPECT_EQ(only(FromHandheld(user, [&](const std::string& file) { return TableRows(file, milk, true); })), expected)
          << user;
    }
  }
};

class HotSyncStaleMarkTest : public StaleMarkTest {};
class DeviceStaleMarkTest : public StaleMarkTest {};

TEST_P(HotSyncStaleMarkTest, AHandheldEditACutHotSyncBroughtInIsNotTakenForANewOne) {
  if (GetParam().byPlace) HotSync("Ann");
  HandheldStatement("Ann", MilkCalories(111));
  std::vector<std::pair<std::string, std::string>> set = Environment();
  set.emplace_back("TRIMVANTAGE_END_AT", "SyncDeleteDB 1");
  const ProgramRun cut = RunProgram(TV_HOTSYNC_HOST, {"--user", "Ann"}, set, machine_.prefix().path());
  ASSERT_EQ(cut.exitCode, palm::sync::kEndedByFault) << cut.out << cut.err;
  const std::string last = EditLater();
  if (GetParam().cutAgain) {
    const ProgramRun again = RunProgram(TV_HOTSYNC_HOST, {"--user", "Ann"}, set, machine_.prefix().path());
    ASSERT_EQ(again.exitCode, palm::sync::kEndedByFault) << again.out << again.err;
  }
  HotSync("Ann");
  DeviceSync();
  HotSync("Bob");
  HotSync("Ann");
  ExpectMilkEverywhere(last);
}

TEST_P(DeviceStaleMarkTest, ADeviceEditACutDeviceSyncBroughtInIsNotTakenForANewOne) {
  Change(Device(), {MilkCalories(111)});
  ASSERT_TRUE(CutDeviceSync("CeWriteFile", 1));
  const std::string last = EditLater();
  if (GetParam().cutAgain) {
    ASSERT_TRUE(CutDeviceSync("CeWriteFile", 1));
  }
  HotSync("Ann");  // which takes the desktop's marks
  DeviceSync();
  HotSync("Ann");
  HotSync("Bob");
  ExpectMilkEverywhere(last);
}

std::string LaterEditName(const testing::TestParamInfo<LaterEdit>& info) { return info.param.name; }
constexpr LaterEdit kDesktopEdit{"DesktopEdit", false, false, false};
constexpr LaterEdit kDesktopDelete{"DesktopDelete", false, true, false};
constexpr LaterEdit kOtherHandheldEdit{"OtherHandheldEdit", false, false, true};
constexpr LaterEdit kDesktopEditCutAgain{"DesktopEditCutAgain", false, false, false, true};
INSTANTIATE_TEST_SUITE_P(LaterEdits, HotSyncStaleMarkTest,
                         testing::Values(kDesktopEdit, kDesktopDelete, kOtherHandheldEdit, kDesktopEditCutAgain,
                                         LaterEdit{"DesktopEditByPlace", true, false, false},
                                         LaterEdit{"DesktopDeleteByPlace", true, true, false}),
                         LaterEditName);
// A device sync after a cut one always pairs by key.
INSTANTIATE_TEST_SUITE_P(LaterEdits, DeviceStaleMarkTest,
                         testing::Values(kDesktopEdit, kDesktopDelete, kOtherHandheldEdit, kDesktopEditCutAgain),
                         LaterEditName);

// Where a change is made, and which sync takes it first.
enum class Origin { kDesktop, kHandheld, kDevice };

class ChangeOrderTest : public BothSyncProgramsTest, public testing::WithParamInterface<Origin> {};

TEST_P(ChangeOrderTest, AChangeReachesTheOthersWhicheverSyncRunsFirst) {
  switch (GetParam()) {
    case Origin::kDesktop:  // before any sync: desktop -> device sync -> HotSync
      EditDesktop("FROM DESKTOP");
      DeviceSync();
      HotSync("Ann");
      ExpectGroup2Everywhere("FROM DESKTOP", false);
      break;
    case Origin::kHandheld:  // handheld -> HotSync -> device sync
      DeviceSync();
      HotSync("Ann");
      EditHandheld("Ann", "FROM HANDHELD");
      HotSync("Ann");
      DeviceSync();
      ExpectGroup2Everywhere("FROM HANDHELD", false);
      break;
    case Origin::kDevice:  // device -> device sync -> HotSync, and on to the other handheld
      DeviceSync();
      HotSync("Ann");
      EditDevice("FROM DEVICE");
      DeviceSync();
      HotSync("Ann");
      ExpectGroup2Everywhere("FROM DEVICE", false);
      HotSync("Bob");
      EXPECT_EQ(HandheldGroup2("Bob"), "FROM DEVICE");
      break;
  }
}

// A change of a number smaller than one part in 10^7 (a float's last digits) is a change: it
// reaches every side from wherever it was made.
TEST_P(ChangeOrderTest, ASmallChangeOfANumberReachesEverySide) {
  const auto milk = [](const char* calories) {
    return std::string("update Food set Calories = ") + calories + " where FoodName = 'WHOLE MILK'";
  };
  Change(Desktop(), {milk("12345.678")});
  DeviceSync();
  HotSync("Ann");
  HotSync("Bob");
  const Columns food = {{"Food", {"FoodName", "Calories"}}};
  const std::vector<std::string> before = {"Food|WHOLE MILK|12345.6777"};
  ExpectEverywhere("FoodDB", food, before, {}, "Bob");
  switch (GetParam()) {
    case Origin::kDesktop: Change(Desktop(), {milk("12345.679")}); break;
    case Origin::kHandheld: HandheldStatement("Ann", milk("12345.679")); break;
    case Origin::kDevice: Change(Device(), {milk("12345.679")}); break;
  }
  HotSync("Ann");
  DeviceSync();
  HotSync("Ann");
  HotSync("Bob");
  const std::vector<std::string> after = {"Food|WHOLE MILK|12345.6787"};
  ExpectEverywhere("FoodDB", food, after, before, "Ann");
  ExpectEverywhere("FoodDB", food, after, before, "Bob");
}

INSTANTIATE_TEST_SUITE_P(EachSide, ChangeOrderTest, testing::Values(Origin::kDesktop, Origin::kHandheld, Origin::kDevice),
                         [](const testing::TestParamInfo<Origin>& info) {
                           return std::string(info.param == Origin::kDesktop    ? "Desktop"
                                              : info.param == Origin::kHandheld ? "Handheld"
                                                                                : "Device");
                         });

TEST_F(BothSyncProgramsTest, AHotSyncStartedWhileTheDeviceSyncRunsIsRefused) {
  // The device sync's run, as it holds the installation.
  const SyncRunLock other(kInstallFolder);
  ASSERT_TRUE(other.Held());
  EditDesktop("WAITING");
  const ProgramRun hotSync = HotSyncHost({"--user", "Ann"});
  EXPECT_NE(hotSync.exitCode, 0);
  EXPECT_NE(hotSync.err.find("A device synchronization or an import of Trimvantage is running"), std::string::npos) << hotSync.err;
  EXPECT_NE(HandheldGroup2("Ann"), "WAITING");
}

}  // namespace
}  // namespace tv::test

#endif
