// The daily database: creation with its three tables and keys, reopening, the next free row id,
// meal type names, the three row readers, and the summary record's journal buffer.
#include "desktop/data/DailyDB.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/desktop/data/DataManagerTestFixture.h"

namespace {

// Each test starts with a newly made daily database, already open, and works on it through the
// engine or through daily_.
class DailyDBTest : public tv::test::DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    ASSERT_EQ(Open("DailyDB7.wde"), NOX_OK) << errorText_;
  }
  // Opening and creating are the same call. The code is returned unchecked so that a test can also
  // expect a refusal, with its sentence in errorText_.
  NOX_ERR Open(const std::string& name) {
    return daily_.OpenDatabase(kDataCreator, WinPath(name).c_str(), kDataType, &environment_, errorText_);
  }
  CNoxDatabase& db() { return daily_.Database; }
  // Program 7 and meal type 1 are fixed, and the table's key is program, date, meal type and name.
  // Two rows of the same name therefore need different dates; the ID is not part of the key.
  void InsertDiet(DWORD id, const char* name = "APPLE", DWORD date = 20260105) {
    ASSERT_TRUE(datalayer::FormatStatement(
        "INSERT INTO DailyDiet VALUES(7, %u, 1, '%s', 2, 3, 1.50, 4, 95.25, 0.31, 0.05, 0.47, 25.13, 4.40, 18.91, 0.00, "
        "1.80, %u)",
        static_cast<unsigned>(date), name, static_cast<unsigned>(id)));
    // FormatStatement leaves its text in the shared StatementBuffer, so it must have succeeded
    // before this runs; otherwise the buffer would not hold this row's statement.
    Exec(db(), StatementBuffer);
  }

  CDailyDB daily_;
};

TEST_F(DailyDBTest, MissingFileIsCreatedWithThreeKeyedTablesAndFoundAgain) {
  EXPECT_TRUE(Exists("DailyDB7.wde"));
  ExpectSizes(db(), {0x4000, 0x4000, 160});
  // Each entry gives the table's name, its columns in order and its key columns. The INSERT
  // statements in these tests name no columns, so they depend on this order.
  ExpectTables(
      db(),
      {{"DailyDiet",
        "DietProgramID,DietDate,DietMealType,DietFoodName,DietFoodGroupID,DietFoodSubGroupID,DietQuantity,Units,"
        "DietCalories,DietFat,DietSaturatedFat,DietProtein,DietCarbohydrates,DietFiber,DietSugar,DietCholesterol,"
        "DietSodium,ID",
        "DietProgramID,DietDate,DietMealType,DietFoodName"},
       {"DailyExer",
        "ExerProgramID,ExerExerciseName,ExerDate,ExerExerciseGroupID,ExerExerciseSubGroupID,ExerTimeSpent,"
        "ExerCaloriesBurnt,ID",
        "ExerProgramID,ExerExerciseName,ExerDate"},
       {"DailySummary",
        "SumyProgramID,SumyDate,SumyActivityLevel,SumyCurrentWeight,SumyCalories,SumyBMR,SumyCaloriesBurnt,"
        "SumyCalorieBalance,SumyFoodBudget,SumyWaterIntake,SumyBloodPressureHigh,SumyBloodPressureLow,SumyBMWaist,"
        "SumyBMWrist,SumyBMHip,SumyBMForearm,SumyBodyFatPercentage,SumyDailyJournal",
        "SumyProgramID,SumyDate"}});

  // The row is a marker: a file made anew on the second open would have the same three tables but
  // no row.
  InsertDiet(1);
  daily_.CloseDatabase();
  EXPECT_FALSE(db().IsOpen());
  ASSERT_EQ(Open("DailyDB7.wde"), NOX_OK) << errorText_;
  CNoxRecordset rs(db());
  ASSERT_EQ(rs.Open("DailyDiet"), NOX_OK);
  EXPECT_EQ(rs.GetRecordCount(), 1) << "opened, not made again";
  EXPECT_EQ(Tables(db()).size(), 3u);
  // Here the database is reopened while it is still open, and it must be open afterwards.
  EXPECT_EQ(daily_.ReopenDatabase(), NOX_OK);
  EXPECT_TRUE(db().IsOpen());
}

// A file that opens but whose table list, a table's description or a row cannot be read is refused
// at its open, closed, and left byte for byte: taken for open, every read of a day failed on its
// own, with a box naming no file. The damage is found by the names it lies beside.
TEST_F(DailyDBTest, FileWithATableOrRowThatCannotBeReadIsRefusedAtOpenAndLeftAsItIs) {
  // The odd names occur nowhere else in the tests' data, so searching the file's bytes for them
  // leads to the row.
  InsertDiet(42, "QQFOODNAME");
  Exec(db(), "INSERT INTO DailyExer VALUES(7, 'QQEXERNAME', 20260105, 5, 6, 45.00, 310.50, 77)");
  Exec(db(), "INSERT INTO DailySummary VALUES(7, 20260105, 1, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'NOTE')");
  // The database is closed before its bytes are taken, so that the copy is of a finished file and
  // the file can be overwritten.
  daily_.CloseDatabase();
  const std::string good = Bytes("DailyDB7.wde");
  struct Damage {
    const char* what;
    const char* near;  // the first place of these bytes
    // The zeros start this many bytes before the place found. For the food row, 16 before and 16
    // zeros end right at the name; for the exercise row, 8 before and 4 zeros leave the last four
    // bytes before the name alone.
    std::size_t before;
    std::size_t zeros;
  };
  const Damage damages[] = {{"the table list's entry", "DailySummary", 0, 16},
                            {"a table's description", "DailyExer", 0, 64},
                            {"a food row", "QQFOODNAME", 16, 16},
                            {"an exercise row", "QQEXERNAME", 8, 4}};
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    const std::size_t at = good.find(d.near);
    ASSERT_NE(at, std::string::npos);
    // Each case starts from the good bytes, so damages do not add up, and as many bytes are
    // replaced as taken out, so the file keeps its length.
    std::string bad = good;
    bad.replace(at - d.before, d.zeros, std::string(d.zeros, '\0'));
    { std::ofstream(DataFile("DailyDB7.wde"), std::ios::binary | std::ios::trunc) << bad; }
    EXPECT_EQ(Open("DailyDB7.wde"), NOX_ERR_STORAGE);
    EXPECT_FALSE(db().IsOpen());
    EXPECT_EQ(daily_.OpenPath(), "");
    EXPECT_EQ(std::string(errorText_), "The daily database is damaged: put back a copy of it from a backup.");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files' bytes on a failure.
    EXPECT_TRUE(Bytes("DailyDB7.wde") == bad) << "nothing written";
  }
  { std::ofstream(DataFile("DailyDB7.wde"), std::ios::binary | std::ios::trunc) << good; }
  // The good bytes open again, so it was the damage that caused the refusals, and a refused open
  // does not stand in the way of a later one.
  ASSERT_EQ(Open("DailyDB7.wde"), NOX_OK) << errorText_;
}

TEST_F(DailyDBTest, CreateTableOnClosedDatabaseAnswersNotOpen) {
  daily_.CloseDatabase();
  EXPECT_EQ(daily_.CreateDailyDietTable(), NOX_ERR_NOT_OPEN);
  EXPECT_EQ(daily_.CreateDailyExerTable(), NOX_ERR_NOT_OPEN);
  EXPECT_EQ(daily_.CreateDailySummaryTable(), NOX_ERR_NOT_OPEN);
  // An id of 0 means failure; a valid id starts at 1.
  EXPECT_EQ(daily_.GetNextID(CDailyDB::kDietTable), 0u) << "a failed select gives no id";
}

TEST_F(DailyDBTest, NextIdIsTheLargestBelow8000PlusOne) {
  EXPECT_EQ(daily_.GetNextID(CDailyDB::kDietTable), 1u);
  EXPECT_EQ(daily_.GetNextID(CDailyDB::kExerTable), 1u);
  // Numbers that stand for no table give 0 as well, like a failed select.
  EXPECT_EQ(daily_.GetNextID(0), 0u);
  EXPECT_EQ(daily_.GetNextID(3), 0u);

  DWORD date = 20260101;
  // The ids are out of order and include one above the limit, so 13 can come only from the largest
  // below 8000, not from the last row written or the row count. The date moves on with each row to
  // keep the keys different.
  for (DWORD id : {12u, 3u, 9u, 8005u}) InsertDiet(id, "APPLE", date++);
  EXPECT_EQ(daily_.GetNextID(CDailyDB::kDietTable), 13u) << "ids from 8000 on belong to nobody here";
  EXPECT_EQ(daily_.GetNextID(CDailyDB::kExerTable), 1u);
  // 7999 is the last id given out. Once it is taken the next would be 8000, so the answer turns to
  // 0.
  InsertDiet(7998, "APPLE", date++);
  EXPECT_EQ(daily_.GetNextID(CDailyDB::kDietTable), 7999u);
  InsertDiet(7999, "APPLE", date++);
  EXPECT_EQ(daily_.GetNextID(CDailyDB::kDietTable), 0u) << "used up";
}

// A number outside the list, such as 9, is named Snack like 4 and does not fail; only a null
// buffer does.
TEST(DailyDBMealTypes, NamesOfMealTypes) {
  const std::pair<WORD, const char*> cases[] = {{0, "All"},   {1, "Breakfast"}, {2, "Lunch"},
                                                {3, "Dinner"}, {4, "Snack"},     {9, "Snack"}};
  for (const auto& [type, name] : cases) {
    // The buffer starts with a text that is no meal name, so a call that wrote nothing would be
    // noticed.
    char text[16] = "x";
    EXPECT_TRUE(CDailyDB::GetMealTypeName(type, text));
    EXPECT_STREQ(text, name);
  }
  EXPECT_FALSE(CDailyDB::GetMealTypeName(1, nullptr));
}

TEST_F(DailyDBTest, DietAndExerciseRowsReadBackWhole) {
  InsertDiet(42, "BANANA, RAW");
  CNoxRecordset diet(db());
  ASSERT_EQ(diet.Open("DailyDiet"), NOX_OK);
  DailyDietRec d{};
  // RsToVar reads the row the set stands on, which is the first one right after Open, and picks
  // the reader by the type of the record.
  ASSERT_TRUE(daily_.RsToVar(diet, d));
  EXPECT_EQ(d.DietProgramID, 7);
  EXPECT_EQ(d.DietDate, 20260105u);
  EXPECT_EQ(d.DietMealType, 1);
  EXPECT_STREQ(d.DietFoodName, "BANANA, RAW");
  EXPECT_EQ(d.DietFoodGroupID, 2);
  EXPECT_EQ(d.DietFoodSubGroupID, 3);
  EXPECT_FLOAT_EQ(d.DietQuantity, 1.5f);
  EXPECT_EQ(d.Units, 4);
  const float nutrients[] = {d.DietCalories, d.DietFat,   d.DietSaturatedFat, d.DietProtein, d.DietCarbohydrates,
                             d.DietFiber,    d.DietSugar, d.DietCholesterol,  d.DietSodium};
  // The figures InsertDiet writes, in column order. No two are the same, so a reader that mixed up
  // two columns would fail.
  const float expected[] = {95.25f, 0.31f, 0.05f, 0.47f, 25.13f, 4.40f, 18.91f, 0.0f, 1.80f};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(nutrients[i], expected[i]) << i;
  EXPECT_EQ(d.ID, 42u);

  // The longest name the column holds.
  const std::string longest(29, 'W');
  Exec(db(), "INSERT INTO DailyExer VALUES(7, '" + longest + "', 20260105, 5, 6, 45.00, 310.50, 77)");
  CNoxRecordset exer(db());
  ASSERT_EQ(exer.Open("DailyExer"), NOX_OK);
  DailyExerRec e{};
  ASSERT_TRUE(daily_.RsToVar(exer, e));
  EXPECT_EQ(e.ExerProgramID, 7);
  EXPECT_EQ(std::string(e.ExerExerciseName), longest);
  EXPECT_EQ(e.ExerDate, 20260105u);
  EXPECT_EQ(e.ExerExerciseGroupID, 5);
  EXPECT_EQ(e.ExerExerciseSubGroupID, 6);
  EXPECT_FLOAT_EQ(e.ExerTimeSpent, 45.0f);
  EXPECT_FLOAT_EQ(e.ExerCaloriesBurnt, 310.5f);
  EXPECT_EQ(e.ID, 77u);
}

TEST_F(DailyDBTest, ReadersOfEmptySetsFailWithTheirTexts) {
  struct Case {
    const char* table;
    const char* logged;
    const char* sentence;
  };
  const Case cases[] = {
      {"DailyDiet", "DailyDB RsToVar Error: No Daily Diet Item Found", "No daily diet item found!"},
      {"DailyExer", "DailyDB RsToVar Error: No daily Exer Item Found", "No daily exercise item found!"},
      {"DailySummary", "DailyDB RsToVar Error: No DailySummary Item Found", "No daily summary item found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    CNoxRecordset rs(db());
    ASSERT_EQ(rs.Open(c.table), NOX_OK);
    DailyDietRec diet{};
    DailyExerRec exer{};
    DailySummaryRec summary;
    const std::string table = c.table;
    // The record's type selects the reader, so each table must be paired with its own record. The
    // summary reader takes one more argument, which tells it whether to skip the journal.
    const bool read = table == "DailyDiet"   ? daily_.RsToVar(rs, diet)
                      : table == "DailyExer" ? daily_.RsToVar(rs, exer)
                                             : daily_.RsToVar(rs, summary, false);
    EXPECT_FALSE(read);
    EXPECT_STREQ(errorText_, c.sentence);
    // A failed read leaves two texts: a sentence for the user in errorText_ and a technical one in
    // the log.
    EXPECT_TRUE(Logged(c.logged));
  }
  // A result set that was never opened has no rows either.
  CNoxRecordset none(db());
  DailyDietRec diet{};
  EXPECT_FALSE(daily_.RsToVar(none, diet));
}

class DailySummaryTest : public DailyDBTest {
 protected:
  // Suits short journals only, since the whole statement has to fit the statement buffer. The
  // journal is escaped first because it stands between single quotes in the statement.
  void InsertSummary(DWORD date, const std::string& journal) {
    std::vector<char> escaped;
    ASSERT_TRUE(datalayer::PrepareJournal(journal.c_str(), &escaped));
    ASSERT_TRUE(datalayer::FormatStatement(
        "INSERT INTO DailySummary VALUES(7, %u, 2, 80.50, 1850.00, 2100.25, 300.00, -50.75, 250.00, 2.00, 120.00, "
        "80.00, 90.00, 17.00, 100.00, 27.00, 22.50, '%s')",
        static_cast<unsigned>(date), escaped.data()));
    Exec(db(), StatementBuffer);
  }
  // The summary of `date`, read into `rec`.
  bool Read(DWORD date, DailySummaryRec& rec, bool skipJournal) {
    // The date alone picks the row, which is enough as all summaries here belong to program 7. A
    // failed select and a date without a row both give false.
    CNoxRecordset rs(db());
    if (rs.Open("DailySummary", ("WHERE SumyDate = " + std::to_string(date)).c_str()) != NOX_OK) return false;
    return daily_.RsToVar(rs, rec, skipJournal);
  }
};

TEST_F(DailySummaryTest, SummaryReadsEveryColumnAndTheJournalAsTyped) {
  // The journal holds the characters that could upset a quoted text or a format string: single and
  // double quotes, backslashes, a backslash right before a quote, a semicolon and a percent sign.
  const std::string journal = "Ran 5km; felt \"great\" - it's C:\\TEMP\\ now \\' and 100%";
  InsertSummary(20260105, journal);
  DailySummaryRec rec;
  ASSERT_TRUE(Read(20260105, rec, false));
  EXPECT_EQ(rec.SumyProgramID, 7);
  EXPECT_EQ(rec.SumyDate, 20260105u);
  EXPECT_EQ(rec.SumyActivityLevel, 2);
  const float numbers[] = {rec.SumyCurrentWeight,     rec.SumyCalories,         rec.SumyBMR,
                           rec.SumyCaloriesBurnt,     rec.SumyCalorieBalance,   rec.SumyFoodBudget,
                           rec.SumyWaterIntake,       rec.SumyBloodPressureHigh, rec.SumyBloodPressureLow,
                           rec.SumyBMWaist,           rec.SumyBMWrist,          rec.SumyBMHip,
                           rec.SumyBMForearm,         rec.SumyBodyFatPercentage};
  const float expected[] = {80.5f, 1850.0f, 2100.25f, 300.0f, -50.75f, 250.0f, 2.0f,
                            120.0f, 80.0f, 90.0f, 17.0f, 100.0f, 27.0f, 22.5f};
  for (int i = 0; i < 14; ++i) EXPECT_FLOAT_EQ(numbers[i], expected[i]) << i;
  EXPECT_EQ(std::string(rec.SumyDailyJournal), journal);

  DailySummaryRec skipped;
  // The older text shows that skipping the journal empties the buffer instead of leaving it as it
  // was, while the other columns are still read.
  std::strcpy(skipped.SumyDailyJournal, "old text");
  ASSERT_TRUE(Read(20260105, skipped, true));
  EXPECT_STREQ(skipped.SumyDailyJournal, "");
  EXPECT_FLOAT_EQ(skipped.SumyFoodBudget, 250.0f);
}

TEST_F(DailySummaryTest, MissingJournalReadsAsEmptyText) {
  Exec(db(), "INSERT INTO DailySummary VALUES(7, 20260107, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL)");
  // Here the word stands in quotes, so it is a text of four letters, unlike the bare NULL of the
  // row before.
  InsertSummary(20260108, "NULL");
  DailySummaryRec rec;
  std::strcpy(rec.SumyDailyJournal, "old text");
  ASSERT_TRUE(Read(20260107, rec, false));
  EXPECT_STREQ(rec.SumyDailyJournal, "");
  ASSERT_TRUE(Read(20260108, rec, false));
  EXPECT_STREQ(rec.SumyDailyJournal, "NULL") << "a journal may say NULL";
}

TEST_F(DailySummaryTest, JournalLongerThanTheBufferIsReadWhole) {
  const std::string journal300(300, 'j');
  std::string journal5000;
  for (int i = 0; i < 1000; ++i) journal5000 += "a'b\\c";  // 5000 characters, 2000 escapes
  InsertSummary(20260105, journal300);

  // Room for 11 characters is too little for 300, so the read replaces the buffer. It grows to
  // 4096, not just to the 301 bytes needed.
  DailySummaryRec small(11);
  ASSERT_TRUE(Read(20260105, small, false));
  EXPECT_EQ(std::string(small.SumyDailyJournal), journal300);
  EXPECT_EQ(small.JournalCapacity, 4096u);

  // Longer than the default buffer: the buffer grows to hold it. The statement that writes it
  // is longer than the statement buffer, so it goes to the engine directly here.
  std::vector<char> escaped;
  ASSERT_TRUE(datalayer::PrepareJournal(journal5000.c_str(), &escaped));
  // A statement that does not fit is refused with false, so the caller knows not to run it.
  EXPECT_FALSE(datalayer::FormatStatement("INSERT INTO DailySummary VALUES(7, 20260106, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                                          "0, 0, 0, 0, 0, '%s')",
                                          escaped.data()));
  Exec(db(), "INSERT INTO DailySummary VALUES(7, 20260106, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '" +
                 std::string(escaped.data()) + "')");
  DailySummaryRec rec;
  ASSERT_TRUE(Read(20260106, rec, false));
  EXPECT_EQ(std::string(rec.SumyDailyJournal), journal5000);
  // Strictly greater, because the closing zero needs a byte too: 5000 characters take at least
  // 5001.
  EXPECT_GT(rec.JournalCapacity, journal5000.size());

  // A copy holds the whole journal in a buffer of its own.
  rec.SumyFoodBudget = 123.5f;
  DailySummaryRec copy(rec);
  // The addresses must differ: with a shared buffer, a change to one record's journal would show
  // in the other.
  EXPECT_NE(copy.SumyDailyJournal, rec.SumyDailyJournal);
  EXPECT_EQ(std::string(copy.SumyDailyJournal), journal5000);
  EXPECT_FLOAT_EQ(copy.SumyFoodBudget, 123.5f);
  // A target of 16 bytes makes the assignment find room for 5000 characters, not just copy into
  // what is there.
  DailySummaryRec assigned(16);
  assigned = copy;
  EXPECT_NE(assigned.SumyDailyJournal, copy.SumyDailyJournal);
  EXPECT_EQ(std::string(assigned.SumyDailyJournal), journal5000);
  EXPECT_EQ(assigned.SumyDate, 20260106u);
  // Assigning a record to itself must keep the journal; an assignment that gave up its old buffer
  // before copying would lose it.
  assigned = assigned;
  EXPECT_EQ(std::string(assigned.SumyDailyJournal), journal5000);
}

TEST_F(DailySummaryTest, RecordWithoutJournalBufferFailsTheRead) {
  InsertSummary(20260105, "text");
  DailySummaryRec rec;
  // The buffer comes from new[], hence delete[]. The pointer is cleared and the capacity set to 0
  // so that the record does not claim a buffer it no longer has.
  delete[] rec.SumyDailyJournal;
  rec.SumyDailyJournal = nullptr;
  rec.JournalCapacity = 0;
  // A missing buffer makes the read fail, whereas one that is merely too small is replaced by a
  // larger one.
  EXPECT_FALSE(Read(20260105, rec, false));
  EXPECT_STREQ(errorText_, "Read Daily Journal error, please try again!");
  EXPECT_TRUE(Logged("Current pDailyJournal is NULL point!"));
}

TEST(DailySummaryRecord, NewRecordIsZeroWithAnEmptyJournal) {
  DailySummaryRec rec;
  EXPECT_EQ(rec.JournalCapacity, 4096u);
  ASSERT_NE(rec.SumyDailyJournal, nullptr);
  EXPECT_STREQ(rec.SumyDailyJournal, "");
  EXPECT_EQ(rec.SumyDate, 0u);
  EXPECT_EQ(rec.SumyBodyFatPercentage, 0.0f);
  // A size asked for is taken as it is, even below the default of 4096; it grows only when a read
  // needs more.
  EXPECT_EQ(DailySummaryRec(100).JournalCapacity, 100u);
}

}  // namespace
