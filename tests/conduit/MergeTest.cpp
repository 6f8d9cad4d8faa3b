// The merge of every database pair of a run over the desktop files and mirrors of a run folder,
// the daily walk over both lists, and the removal of the daily databases of plans that are gone.
#include "conduit/Merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "desktop/data/DailyDB.h"
#include "desktop/data/UserDB.h"
#include "desktop/sync/TableMerge.h"
#include "engine/NoxClasses.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"
#include "platform/palm/ConduitApi.h"
#include "tests/desktop/data/CatalogTestFixture.h"

namespace tv::test {
namespace {

class TestReport : public RunReport {
 public:
  std::vector<std::pair<std::string, int>> shown;

 protected:
  void Show(const std::string& status, int position) override { shown.emplace_back(status, position); }
};

class MergeTest : public CatalogTest {
 protected:
  static SyncDbEntry Entry(const std::string& name, NOX_KIND kind) {
    SyncDbEntry entry;
    entry.kind = kind;
    entry.name = name;
    return entry;
  }
  // A handheld entry stands for a mirror the download kept as the last ended run left it.
  static void Put(SyncDbList& list, int slot, const std::string& name, NOX_KIND kind) {
    list.entries[slot] = Entry(name, kind);
    list.entries[slot].mirrorKept = kind == NOX_KIND_HANDHELD;
    list.count = std::max(list.count, slot + 1);
  }
  // "name:changed" of every used entry from `first` on.
  static std::vector<std::string> Names(const SyncDbList& list, int first = kSyncFirstDailySlot) {
    std::vector<std::string> names;
    for (int i = first; i < kSyncDbSlots; ++i) {
      const SyncDbEntry& e = list.entries[i];
      if (e.Used()) names.push_back(e.name + (e.changed ? "*" : ""));
    }
    return names;
  }

  // A plan's daily database made by the data layer, holding one summary row of the plan.
  void MakeDaily(WORD plan) {
    const std::string name = "DailyDB" + std::to_string(plan) + ".wde";
    CDailyDB daily;
    ASSERT_EQ(daily.OpenDatabase(kDataCreator, WinPath(name).c_str(), "DATA", &environment_, errorText_), NOX_OK);
    Exec(daily.Database, "insert into DailySummary(SumyProgramID,SumyDate,SumyActivityLevel) values(" +
                             std::to_string(plan) + ",20050101,1)");
  }
  void MakeUser(const std::vector<WORD>& plans) {
    CUserDB user;
    ASSERT_EQ(user.OpenDatabase(kDataCreator, WinPath("UserDB.wde").c_str(), "DATA", &environment_, errorText_),
              NOX_OK);
    for (const WORD plan : plans) {
      Exec(user.Database, "insert into Program values(" + std::to_string(plan) +
                              ",1,'PLAN',80,70,20050101,20050201,0,1,2500)");
    }
  }
  // The handheld copy of the desktop database `name` (its mirror), as a sync leaves them both.
  void MakeMirror(const std::string& name, const std::string& mirrorName) {
    CNoxDatabase desktop;
    CNoxDatabase mirror;
    ASSERT_EQ(desktop.SetParams(kDataCreator, WinPath(name).c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(desktop.Open(), NOX_OK);
    mirror.SetByteOrder(1);
    ASSERT_EQ(mirror.SetParams(kDataCreator, WinPath(mirrorName).c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(desktop.CopyTo(&mirror, true), NOX_OK);
    ASSERT_EQ(desktop.HotSyncClearRec(false), NOX_OK);
    ASSERT_EQ(mirror.HotSyncClearRec(false), NOX_OK);
  }
  std::vector<std::string> Summaries(const std::string& name, bool handheldOrder) {
    CNoxDatabase db;
    db.SetByteOrder(handheldOrder ? 1 : 0);
    EXPECT_EQ(db.SetParams(kDataCreator, WinPath(name).c_str(), "DATA", &environment_), NOX_OK);
    EXPECT_EQ(db.Open(), NOX_OK) << name;
    return Rows(db, "DailySummary", {"SumyProgramID", "SumyDate"});
  }

  void Merge() { MergeDatabases({}, kFolder, kFolder, desktop_, handheld_, &environment_, kConflictDesktopWins, report_); }

  SyncDbList desktop_;
  SyncDbList handheld_;
  TestReport report_;
};

TEST_F(MergeTest, AMissingSideIsCopiedWholeAndTheDailyWalkMakesEachMissingPlanOnce) {
  // Food on the desktop only, exercise on the handheld only, the user database on both; plans 9
  // and 10 on the desktop, only 10 on the handheld.
  std::filesystem::copy_file(std::string(TV_CATALOG_DIR) + "/FoodDB.wde", DataFile("FoodDB.wde"));
  std::filesystem::copy_file(std::string(TV_CATALOG_DIR) + "/ExerDB.wde", DataFile("Shipped.wde"));
  MakeMirror("Shipped.wde", "ExerDB.pde");
  std::filesystem::remove(DataFile("Shipped.wde"));
  MakeUser({9, 10});
  MakeMirror("UserDB.wde", "UserDB.pde");
  MakeDaily(9);
  MakeDaily(10);
  MakeMirror("DailyDB10.wde", "DailyDB10.pde");
  Put(desktop_, kSyncFoodSlot, "FoodDB.wde", NOX_KIND_DESKTOP);
  Put(desktop_, kSyncUserSlot, "UserDB.wde", NOX_KIND_DESKTOP);
  Put(desktop_, 3, "DailyDB9.wde", NOX_KIND_DESKTOP);
  Put(desktop_, 4, "DailyDB10.wde", NOX_KIND_DESKTOP);
  Put(handheld_, kSyncExerciseSlot, "ExerDB", NOX_KIND_HANDHELD);
  Put(handheld_, kSyncUserSlot, "UserDB", NOX_KIND_HANDHELD);
  Put(handheld_, 3, "DailyDB10", NOX_KIND_HANDHELD);

  Merge();
  EXPECT_FALSE(report_.Failed()) << report_.Failures().front();
  EXPECT_EQ(report_.shown, (std::vector<std::pair<std::string, int>>{{"Merging the Food Database...", 40},
                                                                      {"Merging the Exercise Database...", 55},
                                                                      {"Merging the User Database...", 60},
                                                                      {"Merging the Daily Databases...", 68}}));
  EXPECT_EQ(Names(handheld_, 0), (std::vector<std::string>{"FoodDB*", "ExerDB", "UserDB", "DailyDB9*", "DailyDB10"}));
  EXPECT_EQ(Names(desktop_, 0),
            (std::vector<std::string>{"FoodDB.wde", "ExerDB.wde*", "UserDB.wde", "DailyDB9.wde", "DailyDB10.wde"}));
  EXPECT_EQ(handheld_.entries[3].kind, NOX_KIND_HANDHELD);
  EXPECT_EQ(desktop_.entries[kSyncExerciseSlot].kind, NOX_KIND_DESKTOP);
  EXPECT_EQ(handheld_.count, 5);
  EXPECT_TRUE(Exists("FoodDB.pde"));
  EXPECT_TRUE(Exists("ExerDB.wde"));
  EXPECT_EQ(Summaries("DailyDB9.pde", true), std::vector<std::string>{"9|20050101"});
  EXPECT_EQ(Summaries("DailyDB9.wde", false), std::vector<std::string>{"9|20050101"});
  EXPECT_EQ(Summaries("DailyDB10.wde", false), std::vector<std::string>{"10|20050101"});
}

TEST_F(MergeTest, AFullListDropsNoPlanAndNoCopyLandsOnAFileTheListDidNotName) {
  // Lists of 29 daily databases each, one plan apart: neither has room for the other's extra
  // plan, whose file is there to be copied. The 28 shared plans have no files: they fail to open
  // and are recorded too.
  MakeDaily(1);
  MakeDaily(30);
  MakeMirror("DailyDB30.wde", "DailyDB30.pde");
  std::filesystem::remove(DataFile("DailyDB30.wde"));
  for (int i = 0; i < 29; ++i) {
    Put(desktop_, kSyncFirstDailySlot + i, "DailyDB" + std::to_string(i + 1) + ".wde", NOX_KIND_DESKTOP);
    Put(handheld_, kSyncFirstDailySlot + i, "DailyDB" + std::to_string(i + 2), NOX_KIND_HANDHELD);
  }
  const std::vector<std::string> desktopBefore = Names(desktop_);
  const std::vector<std::string> handheldBefore = Names(handheld_);
  Merge();
  EXPECT_EQ(Names(desktop_), desktopBefore);
  EXPECT_EQ(Names(handheld_), handheldBefore);
  EXPECT_TRUE(desktop_.entries[kSyncFirstDailySlot].mergeFailed);   // plan 1
  EXPECT_TRUE(handheld_.entries[kSyncDbSlots - 1].mergeFailed);     // plan 30
  EXPECT_FALSE(Exists("DailyDB30.wde"));
  EXPECT_FALSE(Exists("DailyDB1.pde"));
  EXPECT_EQ(report_.Failures().size(), 30u);

  // A plan on the handheld only whose desktop file exists unlisted is merged with that file, never
  // replaced by a copy.
  desktop_ = {};
  handheld_ = {};
  MakeDaily(5);
  MakeMirror("DailyDB5.wde", "DailyDB5.pde");
  const std::string before = Bytes("DailyDB5.wde");
  Put(handheld_, 3, "DailyDB5", NOX_KIND_HANDHELD);
  Merge();
  EXPECT_EQ(Bytes("DailyDB5.wde"), before);
  EXPECT_FALSE(handheld_.entries[3].mergeFailed);
  EXPECT_EQ(desktop_.entries[3].name, "DailyDB5.wde");
}

// A desktop database that is there but does not open is a failure of its pair, named, and stays
// as it is: it is never taken for a missing side and overwritten from the mirror.
TEST_F(MergeTest, ADesktopDatabaseThatDoesNotOpenIsLeftAsItIs) {
  std::filesystem::copy_file(std::string(TV_CATALOG_DIR) + "/FoodDB.wde", DataFile("FoodDB.wde"));
  MakeMirror("FoodDB.wde", "FoodDB.pde");
  std::ofstream(DataFile("FoodDB.wde"), std::ios::trunc) << "damaged";
  const std::string mirror = Bytes("FoodDB.pde");
  Put(desktop_, kSyncFoodSlot, "FoodDB.wde", NOX_KIND_DESKTOP);
  Put(handheld_, kSyncFoodSlot, "FoodDB", NOX_KIND_HANDHELD);
  Merge();
  ASSERT_EQ(report_.Failures().size(), 1u);
  EXPECT_NE(report_.Failures()[0].find("FoodDB.wde"), std::string::npos) << report_.Failures()[0];
  EXPECT_EQ(Bytes("FoodDB.wde"), "damaged");
  EXPECT_EQ(Bytes("FoodDB.pde"), mirror);
  EXPECT_TRUE(desktop_.entries[kSyncFoodSlot].mergeFailed);
  EXPECT_TRUE(handheld_.entries[kSyncFoodSlot].mergeFailed);
  EXPECT_FALSE(desktop_.entries[kSyncFoodSlot].changed);
}

// The HotSync Manager gives the user's folder of the mirrors as a native path; a message names a
// mirror there in the one Windows form of every other path, never half in each.
TEST_F(MergeTest, AMessageNamesAMirrorInTheUsersFolderInOneForm) {
  const std::string user = palm::UserConduitFolder("Ann");
  std::filesystem::create_directories(user);
  std::filesystem::copy_file(std::string(TV_CATALOG_DIR) + "/FoodDB.wde", DataFile("FoodDB.wde"));
  std::ofstream(user + "/FoodDB.pde") << "damaged";
  Put(desktop_, kSyncFoodSlot, "FoodDB.wde", NOX_KIND_DESKTOP);
  Put(handheld_, kSyncFoodSlot, "FoodDB", NOX_KIND_HANDHELD);
  MergeDatabases({}, kFolder, user, desktop_, handheld_, &environment_, kConflictDesktopWins, report_);
  ASSERT_EQ(report_.Failures().size(), 1u);
  const std::string& text = report_.Failures()[0];
  std::string mirror = user + "/FoodDB.pde";
  std::replace(mirror.begin(), mirror.end(), '/', '\\');
  EXPECT_NE(text.find(mirror), std::string::npos) << text;
  EXPECT_EQ(text.find('/'), std::string::npos) << text;
}

TEST_F(MergeTest, ATableThatFailsIsRecordedAndMarksThePairForTheRun) {
  std::filesystem::copy_file(std::string(TV_CATALOG_DIR) + "/FoodDB.wde", DataFile("FoodDB.wde"));
  MakeMirror("FoodDB.wde", "FoodDB.pde");
  {
    CNoxDatabase mirror;
    mirror.SetByteOrder(1);
    ASSERT_EQ(mirror.SetParams(kDataCreator, WinPath("FoodDB.pde").c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(mirror.Open(), NOX_OK);
    NOX_TBLDESC* desc = nullptr;
    ASSERT_EQ(NoxLoadTableDesc(mirror.GetHandle(), "Food", &desc), NOX_OK);
    std::vector<NOX_RCDENTRY> log;
    ASSERT_EQ(NoxReadRcdEntries(mirror.GetHandle(), desc->LogRowID(), desc->LogCount(), &log), NOX_RCDERR_NONE);
    log[0] = {60000, kLogModified};
    ASSERT_EQ(NoxWriteRcdEntries(mirror.GetHandle(), desc->LogRowID(), log), NOX_RCDERR_NONE);
    NoxFreeTableDesc(desc);
    Exec(mirror, "update FoodGroup set FoodGroupName = 'FRUIT' where FoodGroupID = 2");
  }
  Put(desktop_, kSyncFoodSlot, "FoodDB.wde", NOX_KIND_DESKTOP);
  Put(handheld_, kSyncFoodSlot, "FoodDB", NOX_KIND_HANDHELD);
  Merge();
  ASSERT_EQ(report_.Failures().size(), 1u);
  EXPECT_NE(report_.Failures()[0].find("[Food]"), std::string::npos) << report_.Failures()[0];
  EXPECT_TRUE(desktop_.entries[kSyncFoodSlot].mergeFailed);
  EXPECT_TRUE(handheld_.entries[kSyncFoodSlot].mergeFailed);
  // The other tables were merged all the same.
  EXPECT_TRUE(desktop_.entries[kSyncFoodSlot].changed);
}

TEST_F(MergeTest, OldDailyDatabasesGoWithTheirMapAndMirrorOnlyWhenThePlanListWasRead) {
  enum class UserFile { kPlans12, kNoPlans, kUnreadable, kNotListed, kMergeFailed };
  struct Case {
    UserFile user;
    std::vector<std::string> left;
    bool failure;
  };
  const std::vector<std::string> all = {"DailyDB0.wde", "DailyDB007.wde", "DailyDB12.dat", "DailyDB12.pde",
                                        "DailyDB12.wde", "DailyDB3.dat",   "DailyDB3.pde",  "DailyDB3.wde",
                                        "DailyDBx.wde"};
  const Case cases[] = {
      {UserFile::kPlans12, {"DailyDB0.wde", "DailyDB007.wde", "DailyDB12.dat", "DailyDB12.pde", "DailyDB12.wde",
                            "DailyDBx.wde"}, false},
      {UserFile::kNoPlans, {"DailyDB0.wde", "DailyDB007.wde", "DailyDBx.wde"}, false},
      {UserFile::kUnreadable, all, true},
      {UserFile::kNotListed, all, false},
      {UserFile::kMergeFailed, all, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.user));
    std::filesystem::remove_all(DataFile(""));
    std::filesystem::create_directories(DataFile(""));
    for (const std::string& name : all) std::ofstream(DataFile(name)) << "x";
    if (c.user == UserFile::kUnreadable) {
      std::ofstream(DataFile("UserDB.wde")) << "not a database";
    } else {
      MakeUser(c.user == UserFile::kPlans12 ? std::vector<WORD>{12} : std::vector<WORD>{});
    }
    SyncDbList desktop;
    if (c.user != UserFile::kNotListed) Put(desktop, kSyncUserSlot, "UserDB.wde", NOX_KIND_DESKTOP);
    desktop.entries[kSyncUserSlot].mergeFailed = c.user == UserFile::kMergeFailed;
    TestReport report;
    RemoveOldDailyDatabases(kFolder, kFolder, desktop, &environment_, report);
    std::vector<std::string> left;
    for (const auto& file : std::filesystem::directory_iterator(DataFile(""))) {
      const std::string name = file.path().filename().string();
      if (name.rfind("DailyDB", 0) == 0) left.push_back(name);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(report.Failed(), c.failure);
  }
}

}  // namespace
}  // namespace tv::test
