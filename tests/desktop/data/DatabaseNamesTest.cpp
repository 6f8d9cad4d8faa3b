// The rules by which the sync programs know a product database by its name, and the plan list
// read from a user database file that no data manager holds open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/data/ProgramFiles.h"
#include "desktop/data/UserDB.h"
#include "tests/desktop/data/DataManagerTestFixture.h"

namespace tv::test {
namespace {

TEST(DatabaseNamesTest, DailyAndProductNamesAreTheProgramsOwnAndNothingElse) {
  struct Case {
    const char* name;
    bool daily;
    WORD plan;
    bool product;
  };
  // The number must fit 16 bits and be written in one way only. 65535 is accepted; 65536 is
  // refused, not wrapped to 0, which would name another plan's file. "DailyDB09" is refused
  // because plan 9 is already "DailyDB9". Case counts, the one extension allowed is a single
  // ".wde", and a path separator anywhere refuses the name.
  const Case cases[] = {
      {"DailyDB0", true, 0, true},           {"DailyDB9", true, 9, true},
      {"DailyDB10.wde", true, 10, true},     {"DailyDB65535", true, 65535, true},
      {"DailyDB65536", false, 0, false},     {"DailyDB123456", false, 0, false},
      {"DailyDB", false, 0, false},          {"DailyDB.wde", false, 0, false},
      {"DailyDB09", false, 0, false},        {"DailyDB-1", false, 0, false},
      {"DailyDB+1", false, 0, false},        {"DailyDB 1", false, 0, false},
      {"DailyDB1.pde", false, 0, false},     {"DailyDB1.wde.wde", false, 0, false},
      {"dailydb1", false, 0, false},         {"DailyDB..", false, 0, false},
      {"DailyDB/../x", false, 0, false},     {"DailyDB1\\..\\x", false, 0, false},
      {"FoodDB", false, 0, true},            {"ExerDB.wde", false, 0, true},
      {"UserDB", false, 0, true},            {"UserDB.dat", false, 0, false},
      {"..\\FoodDB", false, 0, false},       {"FoodDB/", false, 0, false},
      {"", false, 0, false},                 {".wde", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value that no case expects, so the check below shows that a refused name leaves the output
    // untouched.
    WORD plan = 777;
    EXPECT_EQ(ParseDailyDatabaseName(c.name, &plan), c.daily);
    EXPECT_EQ(plan, c.daily ? c.plan : 777);
    EXPECT_EQ(IsProductDatabaseName(c.name), c.product);
  }
  // The name a plan's file is made under reads back as that plan.
  for (const WORD plan : {WORD{0}, WORD{7}, WORD{4711}, WORD{65535}}) {
    WORD read = 0;
    EXPECT_TRUE(ParseDailyDatabaseName(DailyDatabaseName(plan) + kDatabaseExtension, &read));
    EXPECT_EQ(read, plan);
  }
}

TEST(DatabaseNamesTest, OnlyTheDailyDatabaseOfAPlanThatIsGoneIsStale) {
  // Plans 3 and 12 still exist. "DailyDB1" is stale although 12 begins with 1, since whole numbers
  // are compared.
  const std::vector<WORD> plans{3, 12};
  struct Case {
    const char* name;
    bool stale;
  };
  const Case cases[] = {
      {"DailyDB3.wde", false}, {"DailyDB12", false},     {"DailyDB4.wde", true},        {"DailyDB1", true},
      {"DailyDB0.wde", false},  // the program's daily database while no plan is chosen
      {"DailyDB03.wde", false}, {"XDailyDB4.wde", false}, {"DailyDB4.wde.dev", false}, {"UserDB.wde", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsStaleDailyDatabaseName(c.name, plans), c.stale) << c.name;
  // With no plans left, the file of plan 3 is stale, but that of plan 0 is still kept.
  EXPECT_TRUE(IsStaleDailyDatabaseName("DailyDB3.wde", {}));
  EXPECT_FALSE(IsStaleDailyDatabaseName("DailyDB0.wde", {}));
}

class PlanIdsOfFileTest : public DataLayerTest {
 protected:
  // Uses the fixture's own environment, so the file is read without a data manager.
  NOX_ERR Read(const std::string& name, std::vector<WORD>* ids) {
    return ReadPlanIdsOfFile(WinPath(name).c_str(), "DATA", &environment_, ids);
  }
};

TEST_F(PlanIdsOfFileTest, ReadsEveryPlanAndTellsAnEmptyListFromAFailedRead) {
  {
    // Opening creates the file with its tables, and the end of the scope closes it before it is
    // read.
    CUserDB user;
    ASSERT_EQ(user.OpenDatabase(kDataCreator, WinPath("UserDB.wde").c_str(), kDataType, &environment_, errorText_),
              NOX_OK);
  }
  // Filled beforehand, so an empty result shows that the reader cleared the list.
  std::vector<WORD> ids{99};
  EXPECT_EQ(Read("UserDB.wde", &ids), NOX_OK);
  EXPECT_TRUE(ids.empty());

  {
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, WinPath("UserDB.wde").c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.Open(), NOX_OK);
    // Stored as 12, 3 and 0 but expected back as 3 and 12: the result is in ascending order and
    // leaves out plan 0.
    for (const char* id : {"12", "3", "0"}) {
      Exec(db, std::string("INSERT INTO Program VALUES(") + id + ",1,'P" + id + "',80,70,20050101,20050201,0,1,2500)");
    }
  }
  EXPECT_EQ(Read("UserDB.wde", &ids), NOX_OK);
  EXPECT_EQ(ids, (std::vector<WORD>{3, 12}));

  // A missing file is not made, and a database without the plan table is no user database.
  ids = {5};
  // A failed read empties the list as well, so a caller must go by the return code: an empty list
  // alone could also mean a database without plans.
  EXPECT_NE(Read("Missing.wde", &ids), NOX_OK);
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(Exists("Missing.wde"));
  MakeFoodDB();
  ids = {5};
  // This file exists and is a sound database, so the failure comes from the absent Program table
  // and not from the open.
  EXPECT_NE(Read("FoodDB.wde", &ids), NOX_OK);
  EXPECT_TRUE(ids.empty());
}

}  // namespace
}  // namespace tv::test
