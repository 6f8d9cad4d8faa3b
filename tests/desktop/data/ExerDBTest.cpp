// The exercise catalogue: new ids, names in capitals, calories kept to five decimals on insert
// and update, renames in place, cascaded deletes, and the texts of each failure.
#include "desktop/data/ExerDB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/desktop/data/CatalogTestFixture.h"

namespace {

// The tests change the catalogue through exer_, then read the stored rows back, either straight
// from the tables or through its own select calls. Failed calls are checked by two texts, the
// detailed error and the sentence kept for the user in errorText_. A select that matches nothing
// still succeeds; the failure comes when RsToVar reads the empty result. An id of 0 widens a
// select or delete to all groups or subgroups, but an insert refuses it as a parent.
constexpr char kDuplicate[] = "Duplicated or invalid name, please use another name!";
constexpr char kTooManyQuotes[] = "Name too long or too many quotes in name!";

class ExerDBTest : public tv::test::CatalogTest {
 protected:
  // The base class has to be set up before the catalogue can be opened on top of it.
  void SetUp() override {
    CatalogTest::SetUp();
    OpenExer();
  }
  CNoxDatabase& db() { return exer_.Database; }

  // Fields not given stay zero, and an overlong name is cut to the field's size. The defaults let
  // a test spell out only what it checks.
  static ExerciseRec Exercise(WORD group, WORD sub, const char* name, float calories = 0.0175f,
                              WORD timeUnit = 30) {
    ExerciseRec rec{};
    rec.ExerciseGroupID = group;
    rec.ExerciseSubGroupID = sub;
    std::snprintf(rec.ExerciseName, sizeof rec.ExerciseName, "%s", name);
    rec.TimeUnit = timeUnit;
    rec.Calories = calories;
    return rec;
  }
  // Name, minutes and calories of every exercise, the calories with five decimals.
  std::vector<std::string> Exercises() {
    std::vector<std::string> rows;
    CNoxRecordset rs;
    // Zero for both ids selects the exercises of every group; they come back in name order.
    EXPECT_TRUE(exer_.SelectExercise(rs, 0, 0));
    for (std::uint16_t i = 0; i < rs.GetRecordCount(); ++i) {
      // The select already stands on the first record, so moving before reading it would skip that
      // row.
      if (i > 0) {
        EXPECT_EQ(rs.Move(1), NOX_OK);
      }
      ExerciseRec rec{};
      EXPECT_TRUE(exer_.RsToVar(rs, rec));
      char calories[NOX_NUMBER_TEXT_SIZE];
      // A fixed width of five decimals, so 0.0175 reads "0.01750".
      NoxDoubleToStr(calories, rec.Calories, 5);
      rows.push_back(std::to_string(rec.ExerciseGroupID) + "|" + std::to_string(rec.ExerciseSubGroupID) + "|" +
                     rec.ExerciseName + "|" + std::to_string(rec.TimeUnit) + "|" + calories);
    }
    return rows;
  }
  // The row id of the exercise of that (escaped) name.
  std::uint16_t RowId(const std::string& name) {
    // Answers 0 when no row or more than one matches. The name goes into the filter as it is, so
    // the caller has to escape quotes and backslashes.
    CNoxRecordset rs(db());
    std::uint16_t row = 0;
    if (rs.Open("Exercise", ("ExerciseName = '" + name + "'").c_str()) != NOX_OK || rs.GetRecordCount() != 1) return 0;
    EXPECT_EQ(rs.GetCurrRcdID(&row), NOX_OK);
    return row;
  }
  // Plain SQL bypasses the catalogue's own numbering and capitals, so the ids and names are
  // exactly those written here. Each of the four subgroups gets one exercise.
  void Seed() {
    Exec(db(), "INSERT INTO ExerciseGroup VALUES(2,'RUNNING')");
    for (const char* row : {"1,11,'SLOW'", "1,12,'FAST'", "2,21,'TRACK'", "2,22,'TRAIL'"}) {
      Exec(db(), std::string("INSERT INTO ExerciseSubGroup VALUES(") + row + ")");
    }
    for (const char* row : {"1,11,'STROLL'", "1,12,'POWER WALK'", "2,21,'SPRINT'", "2,22,'HILLS'"}) {
      Exec(db(), std::string("INSERT INTO Exercise VALUES(") + row + ",30,0.05)");
    }
  }
};

TEST_F(ExerDBTest, GroupsAndSubgroupsTakeIdsFrom8001) {
  // An id above the range must not push the numbering up: the next group still gets 8001.
  Exec(db(), "INSERT INTO ExerciseGroup VALUES(16001,'ABOVE')");
  ExerciseGroupRec group{};
  // The apostrophe and the backslash both need escaping in SQL, and must read back as typed apart
  // from the capitals.
  std::strcpy(group.ExerciseGroupName, "Swimming's \\ best");
  ASSERT_TRUE(exer_.InsertExerciseGroup(group)) << errorText_;
  // The insert writes the new id back into the caller's record, and the subgroup below relies on
  // it.
  EXPECT_EQ(group.ExerciseGroupID, 8001);
  ExerciseSubGroupRec a{1, 0, "Laps"};
  ExerciseSubGroupRec b{group.ExerciseGroupID, 0, "Open water"};
  ASSERT_TRUE(exer_.InsertExerciseSubGroup(a)) << errorText_;
  ASSERT_TRUE(exer_.InsertExerciseSubGroup(b)) << errorText_;
  EXPECT_EQ(a.ExerciseSubGroupID, 8001);
  // Subgroup ids run on across groups, so the second is 8002 although it is the first in its own
  // group.
  EXPECT_EQ(b.ExerciseSubGroupID, 8002);
  EXPECT_EQ(Rows(db(), "ExerciseSubGroup", {"ExerciseGroupID", "ExerciseSubGroupID", "ExerciseSubGroupName"}),
            (std::vector<std::string>{"1|8001|LAPS", "8001|8002|OPEN WATER"}));

  CNoxRecordset rs;
  ASSERT_TRUE(exer_.SelectExerciseGroup(rs, 8001));
  ExerciseGroupRec read{};
  ASSERT_TRUE(exer_.RsToVar(rs, read));
  EXPECT_STREQ(read.ExerciseGroupName, "SWIMMING'S \\ BEST");
  ASSERT_TRUE(exer_.SelectExerciseSubGroup(rs, 8001, 8002));
  ExerciseSubGroupRec readSub{};
  ASSERT_TRUE(exer_.RsToVar(rs, readSub));
  EXPECT_STREQ(readSub.ExerciseSubGroupName, "OPEN WATER");

  // Only the new name is taken from the first record; its id of 0 is ignored, and the second
  // record says which row to rename.
  ExerciseGroupRec renamed{0, "Pool"};
  ASSERT_TRUE(exer_.UpdateExerciseGroupName(renamed, group)) << errorText_;
  ExerciseSubGroupRec renamedSub{0, 0, "Sea"};
  ASSERT_TRUE(exer_.UpdateExerciseSubGroupName(renamedSub, b)) << errorText_;
  EXPECT_EQ(Rows(db(), "ExerciseGroup", {"ExerciseGroupName"}, "ExerciseGroupID = 8001"),
            std::vector<std::string>{"POOL"});
  EXPECT_EQ(Rows(db(), "ExerciseSubGroup", {"ExerciseSubGroupName"}, "ExerciseSubGroupID = 8002"),
            std::vector<std::string>{"SEA"});

  // With 15999 taken the insert finds no id, although 8002 to 15998 are free: numbering goes on
  // from the highest id in the range and fills no gaps.
  Exec(db(), "INSERT INTO ExerciseGroup VALUES(15999,'LAST')");
  std::strcpy(errorText_, "earlier");
  ExerciseGroupRec full{0, "FULL"};
  EXPECT_FALSE(exer_.InsertExerciseGroup(full));
  // This failure leaves the user's text alone, so a caller can't rely on errorText_ being fresh.
  EXPECT_STREQ(errorText_, "earlier");
  // Each kind is numbered separately, so sets still start at 8001 while groups are full. Kind 7
  // gets 0, which is no usable id.
  EXPECT_EQ(exer_.GetNextID(ExerciseSuitKind), 8001);
  EXPECT_EQ(exer_.GetNextID(7), 0);
}

TEST_F(ExerDBTest, GroupAndSubgroupFailuresLeaveTheirTexts) {
  ExerciseGroupRec old{1, "WALKING"};
  ExerciseGroupRec quotes{0, ""};
  // A name that fails while being escaped, before any update is tried.
  std::strcpy(quotes.ExerciseGroupName, Quotes(21).c_str());
  EXPECT_FALSE(exer_.UpdateExerciseGroupName(quotes, old));
  ExpectReported(kQuoteFailureText, kTooManyQuotes, true);
  // A rename the engine refuses reads like a bad name, too.
  exer_.CloseDatabase();
  ExerciseGroupRec fine{0, "STROLLING"};
  EXPECT_FALSE(exer_.UpdateExerciseGroupName(fine, old));
  ExpectReported("Error:Update record in 'ExerciseGroup' failure! The details is: ", kTooManyQuotes);

  MarkLog();
  // Group id 0 means no parent group, so the subgroup is refused.
  ExerciseSubGroupRec orphan{0, 0, "NOWHERE"};
  EXPECT_FALSE(exer_.InsertExerciseSubGroup(orphan));
  ExpectQuiet("Error:No Exercise Group Item!");
}

TEST_F(ExerDBTest, CaloriesKeepFiveDecimalsOnInsertAndUpdate) {
  ASSERT_TRUE(exer_.InsertExercise(Exercise(1, 11, "Easy walk", 1.234567f))) << errorText_;
  // 1.234567 has a 7 in the sixth decimal, so the fifth rounds up from 6 to 7.
  EXPECT_EQ(Exercises(), std::vector<std::string>{"1|11|EASY WALK|30|1.23457"});
  // An edit that changes nothing keeps the value.
  ASSERT_TRUE(exer_.UpdateExercise(Exercise(1, 11, "EASY WALK", 0.0175f), Exercise(1, 11, "Easy Walk"))) << errorText_;
  // The old record's "Easy Walk" found the stored "EASY WALK", so the row to update is looked up
  // in any case.
  EXPECT_EQ(Exercises(), std::vector<std::string>{"1|11|EASY WALK|30|0.01750"});
}

TEST_F(ExerDBTest, UpdatesRenameInPlaceUnlessOnlyTheCaseDiffers) {
  ASSERT_TRUE(exer_.InsertExercise(Exercise(1, 11, "RUNNING"))) << errorText_;
  ASSERT_TRUE(exer_.InsertExercise(Exercise(1, 11, "CYCLING"))) << errorText_;
  // The row id tells an update in place from a delete and insert, which the listed fields alone
  // would not show.
  const std::uint16_t runningRow = RowId("RUNNING");
  ASSERT_NE(runningRow, 0);
  // The new record's group 5 and subgroup 55 are ignored; minutes and calories are stored even
  // though the name differs only in case.
  ASSERT_TRUE(exer_.UpdateExercise(Exercise(5, 55, "Running", 0.1f, 45), Exercise(1, 11, "RUNNING"))) << errorText_;
  EXPECT_EQ(Exercises(), (std::vector<std::string>{"1|11|CYCLING|30|0.01750", "1|11|RUNNING|45|0.10000"}))
      << "name, group and subgroup stay";
  ASSERT_EQ(RowId("RUNNING"), runningRow);
  ASSERT_TRUE(exer_.UpdateExercise(Exercise(1, 11, "Jo'gging \\", 0.2f, 60), Exercise(1, 11, "RUNNING")))
      << errorText_;
  EXPECT_EQ(Exercises(), (std::vector<std::string>{"1|11|CYCLING|30|0.01750", "1|11|JO'GGING \\|60|0.20000"}));
  // The filter needs the escaped form of the stored name JO'GGING \.
  EXPECT_EQ(RowId("JO\\'GGING \\\\"), runningRow) << "renamed in place";

  // In capitals the new name equals that of the other row, so the rename collides and must change
  // neither row.
  EXPECT_FALSE(exer_.UpdateExercise(Exercise(1, 11, "cycling"), Exercise(1, 11, "JO'GGING \\")));
  ExpectReported("Error:Update record in 'Exercise' failure! The details is: Function:", kDuplicate);
  EXPECT_FALSE(exer_.InsertExercise(Exercise(1, 11, "Cycling")));
  ExpectReported("Error:Insert record in 'Exercise' failure! The details is: Function:", kDuplicate);
  EXPECT_EQ(Exercises().size(), 2u);

  // A missing group or subgroup gives the user the same sentence as a duplicate; only the detailed
  // text tells them apart.
  EXPECT_FALSE(exer_.InsertExercise(Exercise(0, 11, "X")));
  ExpectReported("Error:No exercise group item error!", kDuplicate, true);
  EXPECT_FALSE(exer_.InsertExercise(Exercise(1, 0, "X")));
  ExpectReported("Error:No exercise subgroup item error!", kDuplicate, true);
}

TEST_F(ExerDBTest, SelectsAndDeletesPickByIdsAndName) {
  Seed();
  CNoxRecordset rs;
  // With subgroup 0 the name is ignored, so both exercises of group 2 come back, HILLS first.
  ASSERT_TRUE(exer_.SelectExercise(rs, 2, 0, "SPRINT"));
  ExerciseRec first{};
  ASSERT_TRUE(exer_.RsToVar(rs, first));
  EXPECT_STREQ(first.ExerciseName, "HILLS") << "the group's, by name";
  EXPECT_EQ(rs.GetRecordCount(), 2);
  ASSERT_TRUE(exer_.SelectExercise(rs, 2, 21, "sprint"));
  EXPECT_EQ(rs.GetRecordCount(), 1);
  // By name alone: any group and subgroup, in any case.
  ASSERT_TRUE(exer_.SelectExerciseByName(rs, "stroll"));
  ASSERT_EQ(rs.GetRecordCount(), 1);
  ExerciseRec stroll{};
  ASSERT_TRUE(exer_.RsToVar(rs, stroll));
  EXPECT_EQ(stroll.ExerciseGroupID, 1);
  // The whole name has to match: the longer "SPRINTS" doesn't find SPRINT, yet the select itself
  // succeeds.
  ASSERT_TRUE(exer_.SelectExerciseByName(rs, "SPRINTS"));
  EXPECT_EQ(rs.GetRecordCount(), 0);
  EXPECT_FALSE(exer_.SelectExerciseByName(rs, Quotes(21).c_str()));
  // The same bad name is handled in two ways: the select fails quietly, the delete also leaves a
  // sentence for the user.
  MarkLog();
  EXPECT_FALSE(exer_.SelectExercise(rs, 2, 21, Quotes(21).c_str()));
  ExpectQuiet(kQuoteFailureText);
  EXPECT_FALSE(exer_.DeleteExercise(2, 21, Quotes(21).c_str()));
  ExpectReported(kQuoteFailureText, kTooManyQuotes, true);

  ASSERT_TRUE(exer_.DeleteExercise(2, 21, "Sprint")) << errorText_;
  // Subgroup 0 makes the delete ignore the name as well, so POWER WALK goes along with STROLL and
  // only HILLS of group 2 is left.
  ASSERT_TRUE(exer_.DeleteExercise(1, 0, "STROLL")) << errorText_;
  EXPECT_EQ(Rows(db(), "Exercise", {"ExerciseName"}), std::vector<std::string>{"HILLS"});

  // HILLS belongs to subgroup 22 and goes with it, which empties the exercise table.
  ASSERT_TRUE(exer_.DeleteExerciseSubGroup(2, 22)) << errorText_;
  EXPECT_EQ(Rows(db(), "ExerciseSubGroup", {"ExerciseSubGroupName"}),
            (std::vector<std::string>{"SLOW", "FAST", "TRACK"}));
  EXPECT_TRUE(Rows(db(), "Exercise", {"ExerciseName"}).empty());
  // Takes the group's subgroups SLOW and FAST too, but leaves TRACK of group 2.
  ASSERT_TRUE(exer_.DeleteExerciseGroup(1)) << errorText_;
  EXPECT_EQ(Rows(db(), "ExerciseGroup", {"ExerciseGroupName"}), std::vector<std::string>{"RUNNING"});
  EXPECT_EQ(Rows(db(), "ExerciseSubGroup", {"ExerciseSubGroupName"}), std::vector<std::string>{"TRACK"});
  // Id 0 deletes every group together with every subgroup.
  ASSERT_TRUE(exer_.DeleteExerciseGroup(0)) << errorText_;
  EXPECT_TRUE(Rows(db(), "ExerciseGroup", {"ExerciseGroupName"}).empty());
  EXPECT_TRUE(Rows(db(), "ExerciseSubGroup", {"ExerciseSubGroupName"}).empty());

  // The select succeeds on the empty table, and the read after it reports that there is nothing.
  ASSERT_TRUE(exer_.SelectExerciseSubGroup(rs, 1, 0));
  ExerciseSubGroupRec none{};
  EXPECT_FALSE(exer_.RsToVar(rs, none));
  ExpectReported("Error:No Item!", "Did not find any exercise subgroup!", true);
}

TEST_F(ExerDBTest, OperationsOnAClosedCatalogueFailWithTheirSentences) {
  // Closing first makes the engine refuse each statement, so every call below fails in its own
  // database step with its own sentence.
  exer_.CloseDatabase();
  CNoxRecordset rs;
  EXPECT_FALSE(exer_.SelectExerciseGroup(rs, 0));
  ExpectReported("Error:Select record in 'ExerciseGroup' failure! The details is: ",
                 "Did not find selected exercise group!");
  EXPECT_FALSE(exer_.SelectExerciseSubGroup(rs, 0, 0));
  ExpectReported("Error:Select record in 'ExerciseSubGroup' failure! The details is: ",
                 "Did not find selected exercise subgroup!");
  EXPECT_FALSE(exer_.SelectExercise(rs, 0, 0));
  ExpectReported("Error:Select record in 'Exercise' failure! The details is: ", "Did not find selected exercise item!");
  EXPECT_FALSE(exer_.DeleteExerciseGroup(0));
  ExpectReported("Error:Delete record in 'ExerciseGroup' failure! The details is: ", "Delete exercise group failure!");
  EXPECT_FALSE(exer_.DeleteExerciseSubGroup(1, 0));
  ExpectReported("Error:Delete record in 'ExerciseSubGroup' failure! The details is: ",
                 "Delete exercise subgroup failure!");
  EXPECT_FALSE(exer_.DeleteExercise(1, 0));
  ExpectReported("Error:Delete record in 'Exercise' failure! The details is: ", "Delete exercise item failure!");
}

}  // namespace
