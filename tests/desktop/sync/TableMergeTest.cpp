// The merge of one table of a handheld copy (handheld byte order) or a device copy and a desktop
// database, on the shipped food catalogue just after a sync (both change logs listing every row with flags 0),
// edited on either side through the engine as the two programs do.
#include "desktop/sync/TableMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/data/UserDB.h"
#include "engine/NoxClasses.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"
#include "tests/desktop/data/CatalogTestFixture.h"

namespace tv::test {
namespace {

class TableMergeTest : public CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    Fresh();
  }
  void TearDown() override {
    mirror_.Close();
    desktop_.Close();
    CatalogTest::TearDown();
  }

  // The shipped food catalogue with the meal tables the program adds, as the desktop database,
  // and its copy in handheld byte order as the mirror, both as a sync leaves them.
  void Fresh() {
    mirror_.Close();
    desktop_.Close();
    std::filesystem::remove(DataFile("FoodDB.pde"));
    std::filesystem::copy_file(std::string(TV_CATALOG_DIR) + "/FoodDB.wde", DataFile("FoodDB.wde"),
                               std::filesystem::copy_options::overwrite_existing);
    {
      CFoodDB food;
      char error[kErrorTextSize] = {};
      ASSERT_EQ(food.OpenDatabase(kDataCreator, WinPath("FoodDB.wde").c_str(), "DATA", &environment_, error), NOX_OK)
          << error;
    }
    ASSERT_EQ(desktop_.SetParams(kDataCreator, WinPath("FoodDB.wde").c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(desktop_.Open(), NOX_OK);
    mirror_.SetByteOrder(1);
    ASSERT_EQ(mirror_.SetParams(kDataCreator, WinPath("FoodDB.pde").c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(desktop_.CopyTo(&mirror_, true), NOX_OK) << mirror_.GetErrorText();
    ASSERT_EQ(mirror_.Open(), NOX_OK);
    EndSync();
  }
  // What the run does after a merge: both logs list every row again, with flags 0.
  void EndSync() {
    ASSERT_EQ(NoxHotSyncClearRec(desktop_.GetHandle(), false), NOX_OK);
    ASSERT_EQ(NoxHotSyncClearRec(mirror_.GetHandle(), false), NOX_OK);
  }

  // Deletes the rows of `table` that `where` picks.
  static void Delete(CNoxDatabase& db, const char* table, const char* where) {
    ASSERT_EQ(CNoxTable(db.GetHandle()).DeleteWhere(table, where), NOX_OK) << db.GetErrorText();
  }

  TableMergeResult Merge(const char* table, MergeCascade cascade = MergeCascade::kFood,
                         int rule = kConflictDesktopWins, MergePeer peer = MergePeer::kHandheld) {
    TableMergeResult result;
    std::string error;
    EXPECT_EQ(MergeTable(mirror_, desktop_, table, cascade, true, rule, &result, &error, peer), NOX_OK) << error;
    return result;
  }

  // Changes the change-log entries of `table` in `db` that `pick` selects, as a handheld
  // program writing its own flags would.
  template <typename Change>
  static void EditLog(CNoxDatabase& db, const char* table, Change change) {
    NOX_TBLDESC* desc = nullptr;
    ASSERT_EQ(NoxLoadTableDesc(db.GetHandle(), table, &desc), NOX_OK);
    std::vector<NOX_RCDENTRY> log;
    ASSERT_EQ(NoxReadRcdEntries(db.GetHandle(), desc->LogRowID(), desc->LogCount(), &log), NOX_RCDERR_NONE);
    for (NOX_RCDENTRY& entry : log) change(entry);
    ASSERT_EQ(NoxWriteRcdEntries(db.GetHandle(), desc->LogRowID(), log), NOX_RCDERR_NONE);
    NoxFreeTableDesc(desc);
  }

  CNoxDatabase mirror_;
  CNoxDatabase desktop_;
};

const std::vector<const char*> kGroupColumns = {"FoodGroupID", "FoodGroupName"};

TEST_F(TableMergeTest, AGroupDeletedOnOneSideAndEditedOnTheOtherGoesWithItsChildren) {
  Delete(mirror_, "FoodGroup", "FoodGroupID = 1");
  Exec(desktop_, "update FoodGroup set FoodGroupName = 'MILK' where FoodGroupID = 1");
  Exec(desktop_, "update FoodGroup set FoodGroupName = 'FRUIT' where FoodGroupID = 2");

  const TableMergeResult groups = Merge("FoodGroup");
  EXPECT_TRUE(groups.desktopChanged);
  EXPECT_TRUE(groups.handheldChanged);
  EXPECT_TRUE(Rows(desktop_, "FoodGroup", kGroupColumns, "FoodGroupID = 1").empty());
  EXPECT_EQ(Rows(mirror_, "FoodGroup", kGroupColumns, "FoodGroupID = 2"), std::vector<std::string>{"2|FRUIT"});
  EXPECT_TRUE(Rows(desktop_, "FoodSubGroup", {"FoodSubGroupID"}, "FoodGroupID = 1").empty());
  EXPECT_TRUE(Rows(desktop_, "Food", {"FoodName"}, "FoodGroupID = 1").empty());
  EXPECT_FALSE(Rows(desktop_, "Food", {"FoodName"}, "FoodGroupID = 2").empty());

  // The children the cascade took go on the handheld side when their tables are merged.
  Merge("FoodSubGroup");
  Merge("Food");
  EXPECT_TRUE(Rows(mirror_, "FoodSubGroup", {"FoodSubGroupID"}, "FoodGroupID = 1").empty());
  EXPECT_TRUE(Rows(mirror_, "Food", {"FoodName"}, "FoodGroupID = 1").empty());
  EXPECT_EQ(Rows(mirror_, "Food", {"FoodName"}), Rows(desktop_, "Food", {"FoodName"}));
}

// The desktop's change marks after a merge name only what the desktop itself changed and still
// holds, whichever the peer (a run cut before the peer gets its files back must not take the
// peer's next edit of a row for one made on both sides, nor for an older one than the desktop's):
// a row the peer added or changed comes in unmarked, and a row changed on both sides that takes the
// peer's values loses its mark.
TEST_F(TableMergeTest, RowsAPeerGivesTheDesktopComeInUnmarked) {
  const auto markedGroups = [&] {
    NOX_TBLDESC* desc = nullptr;
    EXPECT_EQ(NoxLoadTableDesc(desktop_.GetHandle(), "FoodGroup", &desc), NOX_OK);
    std::vector<NOX_RCDENTRY> log;
    EXPECT_EQ(NoxReadRcdEntries(desktop_.GetHandle(), desc->LogRowID(), desc->LogCount(), &log), NOX_RCDERR_NONE);
    NoxFreeTableDesc(desc);
    return std::count_if(log.begin(), log.end(), [](const NOX_RCDENTRY& entry) {
      return !(entry.flags & kLogDeleted) && (entry.flags & kLogModified);
    });
  };
  for (const MergePeer peer : {MergePeer::kDevice, MergePeer::kHandheld}) {
    Fresh();
    Exec(mirror_, "update FoodGroup set FoodGroupName = 'PEER EDIT' where FoodGroupID = 1");
    Exec(mirror_, "insert into FoodGroup values(900,'PEER NEW')");
    Exec(desktop_, "update FoodGroup set FoodGroupName = 'DESK EDIT' where FoodGroupID = 2");
    Exec(desktop_, "update FoodGroup set FoodGroupName = 'DESK BOTH' where FoodGroupID = 3");
    Exec(mirror_, "update FoodGroup set FoodGroupName = 'PEER BOTH' where FoodGroupID = 3");
    Merge("FoodGroup", MergeCascade::kFood, kConflictHandheldWins, peer);
    EXPECT_EQ(Rows(desktop_, "FoodGroup", kGroupColumns, "FoodGroupID <= 3 or FoodGroupID = 900"),
              (std::vector<std::string>{"1|PEER EDIT", "2|DESK EDIT", "3|PEER BOTH", "900|PEER NEW"}));
    EXPECT_EQ(markedGroups(), 1) << (peer == MergePeer::kDevice ? "device" : "handheld");
  }
}

// By key with the peer's merged copy (what a cut run's merge left of the peer's file): a change of
// the peer that the copy holds as it is, or a deletion of a row it no longer holds, was brought in
// already, and the desktop's row stands; every other change of the peer comes in.
TEST_F(TableMergeTest, ByKeyTheChangesAMergedCopyHoldsArePassedOver) {
  Exec(mirror_, "update FoodGroup set FoodGroupName = 'BROUGHT IN' where FoodGroupID = 1");
  Delete(mirror_, "FoodGroup", "FoodGroupID = 3");
  CNoxDatabase merged;
  merged.SetByteOrder(1);
  ASSERT_EQ(merged.SetParams(kDataCreator, WinPath("FoodDB.pde.merged").c_str(), "DATA", &environment_), NOX_OK);
  ASSERT_EQ(mirror_.CopyTo(&merged, true), NOX_OK) << mirror_.GetErrorText();
  ASSERT_EQ(merged.Open(), NOX_OK);
  Exec(desktop_, "update FoodGroup set FoodGroupName = 'DESK LATER' where FoodGroupID = 1");
  Exec(mirror_, "update FoodGroup set FoodGroupName = 'PEER LATER' where FoodGroupID = 2");
  Delete(mirror_, "FoodGroup", "FoodGroupID = 4");
  Exec(mirror_, "insert into FoodGroup values(900,'PEER NEW')");

  TableMergeResult result;
  std::string error;
  ASSERT_EQ(MergeTable(mirror_, desktop_, "FoodGroup", MergeCascade::kFood, true, kConflictNeither, &result, &error,
                       MergePeer::kHandheld, MergePairing::kPeerChangesByKey, &merged),
            NOX_OK)
      << error;
  EXPECT_EQ(Rows(desktop_, "FoodGroup", kGroupColumns, "FoodGroupID <= 4 or FoodGroupID = 900"),
            (std::vector<std::string>{"1|DESK LATER", "2|PEER LATER", "3|VEGETABLES", "900|PEER NEW"}));
  merged.Close();
}

// A change of a number too small for the where clause's tolerance is a change all the same: it
// crosses either way, by place, and by key past a merged copy that holds the peer's value before it.
TEST_F(TableMergeTest, ASmallChangeOfANumberCrossesEitherWay) {
  enum class Edit { kDesktop, kPeer, kPeerAfterACutRun };
  const struct {
    const char* what;
    const char* column;
    double before;
    double after;
    Edit edit;
  } cases[] = {
      {"double on the desktop", "Kg", 80.123456, 80.123457, Edit::kDesktop},
      {"double on the peer", "Kg", 80.123456, 80.123457, Edit::kPeer},
      {"double on the peer after a cut run", "Kg", 80.123456, 80.123457, Edit::kPeerAfterACutRun},
      {"float on the desktop", "Kcal", 12345.678, 12345.679, Edit::kDesktop},
      {"float on the peer", "Kcal", 12345.678, 12345.679, Edit::kPeer},
      {"float on the peer after a cut run", "Kcal", 12345.678, 12345.679, Edit::kPeerAfterACutRun},
  };
  const auto set = [](CNoxDatabase& db, const char* column, double value) {
    char statement[96];
    std::snprintf(statement, sizeof statement, "update W set %s = %.9f where ID = 1", column, value);
    Exec(db, statement);
  };
  const auto held = [](CNoxDatabase& db, const char* column) {
    CNoxRecordset rs(db);
    EXPECT_EQ(rs.Open("W", "ID = 1"), NOX_OK) << db.GetErrorText();
    int error = 0;
    const double value = rs.GetDoubleByName(column, &error);
    EXPECT_EQ(error, 0) << column;
    return value;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    for (CNoxDatabase* db : {&desktop_, &mirror_}) {
      Exec(*db, "CREATE TABLE W(ID uint16 not null,Kg double,Kcal float,primary key(ID))");
      Exec(*db, "INSERT INTO W VALUES(1,0,0)");
      set(*db, c.column, c.before);
    }
    EndSync();
    CNoxDatabase merged;
    MergePairing pairing = MergePairing::kByPlace;
    switch (c.edit) {
      case Edit::kDesktop: set(desktop_, c.column, c.after); break;
      case Edit::kPeer: set(mirror_, c.column, c.after); break;
      case Edit::kPeerAfterACutRun:
        // The peer's row as a cut run brought it in, marked on the peer still, and changed since.
        set(mirror_, c.column, c.before);
        std::filesystem::remove(DataFile("FoodDB.pde.merged"));
        merged.SetByteOrder(1);
        ASSERT_EQ(merged.SetParams(kDataCreator, WinPath("FoodDB.pde.merged").c_str(), "DATA", &environment_), NOX_OK);
        ASSERT_EQ(mirror_.CopyTo(&merged, true), NOX_OK) << mirror_.GetErrorText();
        ASSERT_EQ(merged.Open(), NOX_OK);
        set(mirror_, c.column, c.after);
        pairing = MergePairing::kPeerChangesByKey;
        break;
    }
    TableMergeResult result;
    std::string error;
    // The number as the editing side's statement stored it.
    const double after = held(c.edit == Edit::kDesktop ? desktop_ : mirror_, c.column);
    ASSERT_NE(after, held(c.edit == Edit::kDesktop ? mirror_ : desktop_, c.column));
    ASSERT_EQ(MergeTable(mirror_, desktop_, "W", MergeCascade::kNone, true, kConflictNeither, &result, &error,
                         MergePeer::kHandheld, pairing, merged.IsOpen() ? &merged : nullptr),
              NOX_OK)
        << error;
    EXPECT_EQ(held(desktop_, c.column), after);
    if (c.edit == Edit::kDesktop) {
      EXPECT_EQ(held(mirror_, c.column), after);
    }
    merged.Close();
  }
}

TEST_F(TableMergeTest, EveryCascadeTakesTheChildrenOfItsRowAndNoOthers) {
  {
    CUserDB user;
    ASSERT_EQ(user.OpenDatabase(kDataCreator, WinPath("UserDB.wde").c_str(), "DATA", &environment_, errorText_),
              NOX_OK);
    for (const char* row : {"UserProfile values(1,'ANN',0,170,30,1)", "UserProfile values(2,'BOB',1,180,40,1)",
                            "Program values(11,1,'A',80,70,20050101,20050201,0,1,2500)",
                            "Program values(12,1,'B',80,70,20050101,20050201,0,1,2500)",
                            "Program values(21,2,'C',80,70,20050101,20050201,0,1,2500)",
                            "DietSchedule values(5,'S',1,7)", "DietSchedule values(6,'T',1,7)",
                            "DietScheduleItem values(5,'APPLE',2,201,1,1,1,1,1,1,1,1,1,1,1,1,1,1)",
                            "DietScheduleItem values(6,'PEAR',2,201,1,1,1,1,1,1,1,1,1,1,1,1,1,2)",
                            "DietSchdRS values(11,5,20050101,20041231,0,1)", "DietSchdRS values(12,5,20050101,20041231,0,2)",
                            "DietSchdRS values(21,5,20050101,20041231,0,3)", "ExerSchdRS values(11,5,20050101,20041231,0,1)",
                            "ExerSchdRS values(21,5,20050101,20041231,0,2)"}) {
      Exec(user.Database, std::string("insert into ") + row);
    }
  }
  CNoxDatabase user;
  ASSERT_EQ(user.SetParams(kDataCreator, WinPath("UserDB.wde").c_str(), "DATA", &environment_), NOX_OK);
  ASSERT_EQ(user.Open(), NOX_OK);
  Exec(desktop_, "insert into Meal values(1,'LUNCH')");
  Exec(desktop_, "insert into Meal values(2,'TEA')");
  Exec(desktop_, "insert into MealItem(MealID,FoodName,FoodGroupID,FoodSubGroupID,Units,ID) values(1,'A',1,101,1,1)");
  Exec(desktop_, "insert into MealItem(MealID,FoodName,FoodGroupID,FoodSubGroupID,Units,ID) values(2,'B',1,101,1,2)");

  struct Case {
    CNoxDatabase* db;
    MergeCascade cascade;
    const char* table;
    const char* row;  // picks the deleted row
    const char* children;
    const char* childWhere;
    std::vector<const char*> columns;
    std::vector<std::string> left;  // the child table's rows afterwards
  };
  const Case cases[] = {
      {&desktop_, MergeCascade::kFood, "FoodSubGroup", "FoodGroupID = 1 and FoodSubGroupID = 102", "Food",
       "FoodGroupID = 1", {"FoodSubGroupID"}, {"101", "103", "104"}},
      {&desktop_, MergeCascade::kFood, "Meal", "MealID = 1", "MealItem", nullptr, {"MealID"}, {"2"}},
      {&user, MergeCascade::kUser, "DietSchedule", "ScheduleID = 5", "DietScheduleItem", nullptr, {"ScheduleID"}, {"6"}},
      {&user, MergeCascade::kUser, "Program", "ProgramID = 12", "DietSchdRS", nullptr, {"ProgramID"}, {"11", "21"}},
      {&user, MergeCascade::kUser, "UserProfile", "UserID = 1", "Program", nullptr, {"ProgramID"}, {"21"}},
      {&user, MergeCascade::kUser, "UserProfile", "UserID = 1", "ExerSchdRS", nullptr, {"ProgramID"}, {"21"}},
      {&user, MergeCascade::kUser, "UserProfile", "UserID = 1", "DietSchdRS", nullptr, {"ProgramID"}, {"21"}},
      // The daily databases' rows have no cascade.
      {&user, MergeCascade::kNone, "UserProfile", "UserID = 2", "Program", nullptr, {"ProgramID"}, {"21"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.table << " " << c.row << " -> " << c.children);
    CNoxRecordset rs(*c.db);
    ASSERT_EQ(rs.Open(c.table, c.row), NOX_OK);
    ASSERT_GT(rs.GetRecordCount(), 0);
    std::uint16_t rowId = 0;
    ASSERT_EQ(rs.GetCurrRcdID(&rowId), NOX_OK);
    EXPECT_EQ(CascadeDelete(*c.db, c.cascade, c.table, rowId), NOX_OK) << c.db->GetErrorText();
    std::vector<std::string> left = Rows(*c.db, c.children, c.columns, c.childWhere);
    left.erase(std::unique(left.begin(), left.end()), left.end());
    EXPECT_EQ(left, c.left);
  }
}

TEST_F(TableMergeTest, ARowEditedOnBothSidesGoesByTheRuleForADeviceCopyAndForAHandheldOnlyWhenBothCarryItsFlag) {
  struct Case {
    MergePeer peer;
    bool handheldFlag;
    int rule;
    const char* peerAfter;
    const char* desktopAfter;
  };
  const Case cases[] = {
      {MergePeer::kHandheld, false, kConflictDesktopWins, "2|HH", "2|HH"},  // the handheld wins whatever the rule
      {MergePeer::kHandheld, true, kConflictHandheldWins, "2|HH", "2|HH"},
      {MergePeer::kHandheld, true, kConflictDesktopWins, "2|DT", "2|DT"},
      {MergePeer::kHandheld, true, kConflictNeither, "2|HH", "2|DT"},
      // A device copy never carries the handheld's flag: the rule decides alone.
      {MergePeer::kDevice, false, kConflictHandheldWins, "2|HH", "2|HH"},
      {MergePeer::kDevice, false, kConflictDesktopWins, "2|DT", "2|DT"},
      {MergePeer::kDevice, false, kConflictNeither, "2|HH", "2|DT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << (c.peer == MergePeer::kDevice) << ", flag " << c.handheldFlag
                                    << ", rule " << c.rule);
    Fresh();
    Exec(mirror_, "update FoodGroup set FoodGroupName = 'HH' where FoodGroupID = 2");
    Exec(desktop_, "update FoodGroup set FoodGroupName = 'DT' where FoodGroupID = 2");
    if (c.handheldFlag) {
      for (CNoxDatabase* db : {&mirror_, &desktop_}) {
        EditLog(*db, "FoodGroup", [](NOX_RCDENTRY& e) {
          if (e.flags & kLogModified) e.flags |= kLogHandheldFlag;
        });
      }
    }
    const TableMergeResult result = Merge("FoodGroup", MergeCascade::kFood, c.rule, c.peer);
    EXPECT_EQ(Rows(mirror_, "FoodGroup", kGroupColumns, "FoodGroupID = 2"), std::vector<std::string>{c.peerAfter});
    EXPECT_EQ(Rows(desktop_, "FoodGroup", kGroupColumns, "FoodGroupID = 2"),
              std::vector<std::string>{c.desktopAfter});
    EXPECT_TRUE(result.desktopChanged);
    EXPECT_EQ(result.handheldChanged, c.handheldFlag || c.peer == MergePeer::kDevice);
  }
}

TEST_F(TableMergeTest, RowsAddedOnEitherOrBothSidesAreAllKeptOnBoth) {
  struct Case {
    std::vector<std::string> handheld;
    std::vector<std::string> desktop;
    std::vector<std::string> after;  // groups from 50 on, on both sides
  };
  const Case cases[] = {
      {{"50,'NEW HH'"}, {}, {"50|NEW HH"}},
      {{}, {"60,'NEW DT'"}, {"60|NEW DT"}},
      {{"50,'NEW HH'"}, {"60,'NEW DT'"}, {"50|NEW HH", "60|NEW DT"}},
      // The same group added on both sides at different places is one group, the handheld's.
      {{"70,'SEVENTY'", "80,'EIGHTY HH'"}, {"80,'EIGHTY DT'"}, {"70|SEVENTY", "80|EIGHTY HH"}},
      {{"80,'EIGHTY HH'"}, {"70,'SEVENTY'", "80,'EIGHTY DT'"}, {"70|SEVENTY", "80|EIGHTY HH"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.handheld.size() << " on the handheld, " << c.desktop.size());
    Fresh();
    for (const std::string& values : c.handheld) Exec(mirror_, "insert into FoodGroup values(" + values + ")");
    for (const std::string& values : c.desktop) Exec(desktop_, "insert into FoodGroup values(" + values + ")");
    Merge("FoodGroup");
    EXPECT_EQ(Rows(mirror_, "FoodGroup", kGroupColumns, "FoodGroupID >= 50"), c.after);
    EXPECT_EQ(Rows(desktop_, "FoodGroup", kGroupColumns, "FoodGroupID >= 50"), c.after);
    EXPECT_EQ(Rows(mirror_, "FoodGroup", kGroupColumns), Rows(desktop_, "FoodGroup", kGroupColumns));
  }
}

TEST_F(TableMergeTest, ANullTheWinningSideSetReachesTheOtherSide) {
  const char* where = "FoodName = 'WHOLE MILK'";
  Exec(mirror_, "update Food set Fat = NULL where FoodName = 'WHOLE MILK'");
  Merge("Food");
  EXPECT_EQ(Rows(desktop_, "Food", {"Fat", "Calories"}, where), std::vector<std::string>{"NULL|149.00"});
  EndSync();
  Exec(desktop_, "update Food set Fat = 7.5, Sugar = NULL where FoodName = 'WHOLE MILK'");
  Merge("Food");
  EXPECT_EQ(Rows(mirror_, "Food", {"Fat", "Sugar"}, where), std::vector<std::string>{"7.50|NULL"});
}

TEST_F(TableMergeTest, FieldsArePairedByNameAndExtraFieldsAreLeftAlone) {
  // An older handheld program's table: the same fields in another order and one less.
  Exec(mirror_, "create table Probe(Name char(30),ID uint16 not null,primary key(ID))");
  Exec(desktop_, "create table Probe(ID uint16 not null,Name char(30),Extra float,primary key(ID))");
  Exec(mirror_, "insert into Probe values('ONE',1)");
  Exec(desktop_, "insert into Probe values(1,'ONE',9.5)");
  Exec(mirror_, "insert into Probe values('TWO',2)");
  Exec(desktop_, "insert into Probe values(2,'TWO',8.5)");
  EndSync();

  Exec(mirror_, "update Probe set Name = 'UNO' where ID = 1");
  Exec(desktop_, "update Probe set Name = 'DOS', Extra = 7 where ID = 2");
  Exec(mirror_, "insert into Probe values('THREE',3)");
  Merge("Probe", MergeCascade::kNone);
  EXPECT_EQ(Rows(desktop_, "Probe", {"ID", "Name", "Extra"}),
            (std::vector<std::string>{"1|UNO|9.50", "2|DOS|7.00", "3|THREE|NULL"}));
  EXPECT_EQ(Rows(mirror_, "Probe", {"ID", "Name"}), (std::vector<std::string>{"1|UNO", "2|DOS", "3|THREE"}));
}

TEST_F(TableMergeTest, ATableOnOneSideOnlyIsCreatedOnTheOtherWithItsRows) {
  Exec(desktop_, "create table Extra(ID uint16 not null,Name char(30),primary key(ID))");
  Exec(desktop_, "insert into Extra values(1,'A')");
  Exec(desktop_, "insert into Extra values(2,'B')");
  const TableMergeResult result = Merge("Extra", MergeCascade::kNone);
  EXPECT_TRUE(result.handheldChanged);
  EXPECT_FALSE(result.desktopChanged);
  EXPECT_EQ(Rows(mirror_, "Extra", {"ID", "Name"}), (std::vector<std::string>{"1|A", "2|B"}));

  // No table on either side, and no change on either: nothing to do.
  const TableMergeResult none = Merge("Nowhere", MergeCascade::kNone);
  EXPECT_FALSE(none.handheldChanged || none.desktopChanged);
  const TableMergeResult quiet = Merge("FoodGroup");
  EXPECT_FALSE(quiet.handheldChanged || quiet.desktopChanged);
}

TEST_F(TableMergeTest, ARowThatCannotBeReadStopsTheTableWithItsReason) {
  // The first handheld entry names a row that is not there; a later edit must not be applied.
  EditLog(mirror_, "FoodGroup", [first = true](NOX_RCDENTRY& e) mutable {
    if (first) e = {60000, kLogModified};
    first = false;
  });
  Exec(mirror_, "update FoodGroup set FoodGroupName = 'LATER' where FoodGroupID = 2");
  TableMergeResult result;
  std::string error;
  EXPECT_NE(MergeTable(mirror_, desktop_, "FoodGroup", MergeCascade::kFood, true, kConflictDesktopWins, &result,
                       &error),
            NOX_OK);
  EXPECT_NE(error.find("FoodGroup"), std::string::npos) << error;
  EXPECT_NE(error.find("60000"), std::string::npos) << error;
  EXPECT_NE(Rows(desktop_, "FoodGroup", kGroupColumns, "FoodGroupID = 2"), std::vector<std::string>{"2|LATER"});
}

}  // namespace
}  // namespace tv::test
