// The purge after a HotSync on a database on the expansion card, where deleted records stay as
// deletion markers until the purge removes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/NoxCatalog.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxInsert.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "platform/palm/Vfs.h"
#include "tests/engine/NoxSchemaTestFixture.h"
#include "tests/engine/storage/NoxTestHandle.h"
#include "tests/support/ScopedPrefix.h"

namespace {

class NoxCardPurgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order is needed: the card is mounted, then the environment sets up its folders there,
    // and only then can a database of the card kind be created and opened.
    ASSERT_NE(palm::vfs::MountCard("Ann"), 0);
    ASSERT_EQ(env_.CreateCardFolders(), 1);
    tv::test::BindNoxHandle(&db_, &env_, "FoodDB", NOX_KIND_CARD, true);
    ASSERT_EQ(NoxCreateDatabase(&db_, nullptr), NOX_OK) << db_.errorText;
    ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK) << db_.errorText;
  }
  void TearDown() override {
    // Closes while the card is still mounted, as the database lives on it.
    EXPECT_EQ(NoxCloseDatabase(&db_), NOX_OK);
    palm::vfs::UnmountAll();
  }
  void Create(const char* name) {
    tv::test::DescPtr desc = tv::test::MakeDesc(name, {{"ID", NOX_UINT16, 0, 1}});
    ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << db_.errorText;
  }
  void Insert(const char* table, std::uint16_t id) {
    NOX_FLDVALUE value{};
    value.value.type = NOX_UINT16;
    value.value.v.u16 = id;
    ASSERT_EQ(NoxInsert(&db_, table, &value, 1), NOX_OK) << db_.errorText;
  }
  // Attribute words of every record the storage holds, markers included.
  std::vector<std::uint16_t> Attributes() {
    CZpoContext* zpo = env_.GetContext();
    std::uint16_t count = 0;
    EXPECT_EQ(zpo->zpoGetRecordCount(db_.openDatabase, &count), ZPO_ERR_NONE);
    std::vector<std::uint16_t> attrs;
    // Record numbers can have gaps, so the walk goes by number and skips those that give an error
    // until it has found as many records as the count promises. The upper bound ends it if they
    // never turn up.
    for (std::uint32_t r = 1; attrs.size() < count && r <= 0x4000; ++r) {
      std::uint16_t attr = 0;
      if (zpo->zpoGetRecordAttr(db_.openDatabase, static_cast<std::uint16_t>(r), &attr) == ZPO_ERR_NONE) {
        attrs.push_back(attr);
      }
    }
    return attrs;
  }

  // The environment is declared after the prefix and the clock, so it is destroyed before them.
  tv::test::ScopedPrefix prefix_;
  tv::test::ScopedClock clock_{2026, 12, 14, 9, 30, 15};
  CNoxEnvironment env_{"Trimvantage", tv::test::kCreator, true};
  NOX_DB db_{};
};

TEST_F(NoxCardPurgeTest, NoMarkerOrChangeMarkSurvivesThePurge) {
  Create("Food");
  Create("Drink");
  for (std::uint16_t id = 1; id <= 3; ++id) Insert("Food", id);
  Insert("Drink", 1);
  NOX_TBLDESC* loaded = nullptr;
  ASSERT_EQ(NoxLoadTableDesc(&db_, "Food", &loaded), NOX_OK);
  tv::test::DescPtr food(loaded);
  std::vector<NOX_RCDENTRY> list;
  ASSERT_EQ(NoxReadRcdEntries(&db_, food->IndexRowID(), 3, &list), ZPO_ERR_NONE);
  // Takes one of Food's three rows away, which leaves the two records counted after the purge.
  ASSERT_EQ(NoxRemoveTableRows(&db_, food.get(), {list[0].rowID}, nullptr, nullptr), NOX_OK);
  ASSERT_EQ(NoxDropTable(&db_, "Drink"), NOX_OK);
  const std::vector<std::uint16_t> before = Attributes();
  // Without a marker present beforehand, the checks after the purge would prove nothing.
  ASSERT_GT(std::count_if(before.begin(), before.end(), [](std::uint16_t a) { return a & ZPO_ATTR_DELETED; }), 0)
      << "the drop leaves markers on the card";

  ASSERT_EQ(NoxHotSyncClearRec(&db_, false), NOX_OK) << db_.errorText;
  // Record 1, Food's descriptor, list, log and two records.
  EXPECT_EQ(Attributes(), std::vector<std::uint16_t>(6, 0));
  ASSERT_EQ(NoxCloseDatabase(&db_), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK);
  // Checked again after closing and reopening, so the cleared attributes must have reached the
  // card and not just the open database.
  EXPECT_EQ(Attributes(), std::vector<std::uint16_t>(6, 0));
  std::vector<std::string> names;
  ASSERT_EQ(NoxListTables(&db_, &names), NOX_OK);
  EXPECT_EQ(names, std::vector<std::string>{"Food"});
  std::uint16_t entries = 0;
  ASSERT_EQ(NoxGetTableDetailNums(&db_, &entries), NOX_OK);
  // The catalog agrees with the records: Drink's entry went too, and Food's is the only one left.
  EXPECT_EQ(entries, 1);
}

}  // namespace
