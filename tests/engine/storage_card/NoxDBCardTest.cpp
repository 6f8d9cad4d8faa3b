// Engine databases on the handheld's expansion card: kept in the application folder with ".dat"
// added, in handheld byte order, through the conduit's build of the storage layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxValue.h"
#include "platform/palm/Vfs.h"
#include "tests/engine/storage/NoxTestHandle.h"
#include "tests/support/ScopedPrefix.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using tv::test::kCreator;
using tv::test::ReadFileBytes;

// Holds one engine database bound to the card. db_ is bound to env_ and is declared after it, so
// it is destroyed first.
class NoxDBCardTest : public ::testing::Test {
 protected:
  // The order matters: CreateCardFolders answers 0 while no card is mounted, and the database file
  // needs the application folder.
  void SetUp() override {
    ASSERT_NE(palm::vfs::MountCard("Ann"), 0);
    ASSERT_EQ(env_.CreateCardFolders(), 1);
    tv::test::BindNoxHandle(&db_, &env_, "FoodDB", NOX_KIND_CARD, true);
  }
  void TearDown() override {
    // A test may end with the database closed or dropped, and then there is nothing to close. An
    // open one has to be closed while its card is still mounted.
    if (db_.openDatabase) {
      EXPECT_EQ(NoxCloseDatabase(&db_), NOX_OK);
    }
    palm::vfs::UnmountAll();
  }
  std::string CardFile() const { return palm::vfs::CardFolder("Ann") + "/PALM/Programs/Trimvantage/FoodDB.dat"; }
  CZpoContext* zpo() { return env_.GetContext(); }

  tv::test::ScopedPrefix prefix_;
  tv::test::ScopedClock clock_{2026, 12, 14, 9, 30, 15};
  CNoxEnvironment env_{"Trimvantage", kCreator, true};
  NOX_DB db_{};
};

TEST_F(NoxDBCardTest, DatabaseLivesInTheApplicationFolder) {
  ASSERT_EQ(NoxCreateDatabase(&db_, nullptr), NOX_OK) << db_.errorText;
  const Bytes file = ReadFileBytes(CardFile());
  ASSERT_EQ(file.size(), 164006u);
  // The offset kept in the container is little-endian, while the record it leads to is big-endian.
  // The record opens with a two-byte word, and the positions below count from behind it, hence the
  // 2 in each.
  const std::uint8_t* record = &file[base::bytes::GetU32LE(&file[32])];
  EXPECT_EQ(base::bytes::GetU16BE(record), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 2 + 4), "FoodDB");
  EXPECT_EQ(base::bytes::GetU16BE(record + 2 + 80), 98);
  // The stamp comes from clock_, whose 9:30:15 is written 93015 here.
  EXPECT_EQ(base::bytes::GetU32BE(record + 2 + 82), DateTimeToStamp(20261214, 93015));

  ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK) << db_.errorText;
  ASSERT_EQ(NoxCloseDatabase(&db_), NOX_OK);
  EXPECT_EQ(ReadFileBytes(CardFile()), file);

  // The conduit brings a card database to the desktop record by record.
  const std::string desktop = prefix_.file("drive_c/FoodDB.pde");
  ASSERT_EQ(NoxCopyDatabaseFile(&db_, kCreator, desktop.c_str(), NOX_KIND_DESKTOP, 0, nullptr), NOX_OK);
  EXPECT_EQ(ReadFileBytes(desktop), file);

  ASSERT_EQ(NoxDropDatabase(&db_), NOX_OK);
  EXPECT_TRUE(ReadFileBytes(CardFile()).empty());
  EXPECT_EQ(NoxUseDatabase(&db_, false), NOX_ERR_OPEN_DB);
}

TEST_F(NoxDBCardTest, DroppedChunksStayAsDeletionMarkers) {
  ASSERT_EQ(NoxCreateDatabase(&db_, nullptr), NOX_OK) << db_.errorText;
  ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK);
  std::uint16_t owner = 0;
  ASSERT_EQ(zpo()->zpoNewRecord(db_.openDatabase, &owner, 2 + NOX_BLOBDESC::kSize, 1), ZPO_ERR_NONE);
  // The descriptor names its owner by what NoxAddRowID leaves in rowID, so the row has to be added
  // first.
  std::uint16_t rowID = owner;
  ASSERT_EQ(NoxAddRowID(&db_, &rowID), NOX_OK);
  NOX_BLOBDESC desc;
  desc.setU16(NOX_BLOBDESC::kOwnerRowID, rowID);

  Bytes value(130000);
  // The pattern does not line up with the length kept below: 61440 = 242 * 253 + 214, so byte
  // 61440 is 214 and not 0, and bytes of a later chunk would not pass for the first.
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<std::uint8_t>(i % 253);
  // 130000 bytes take three chunks, and the 61440 kept by the resize fit in the first, so the
  // other two are dropped whole.
  ASSERT_EQ(NoxWriteBlob(&db_, &desc, value.data(), 0, 130000), NOX_OK);
  ASSERT_EQ(NoxResizeBlob(&db_, &desc, 61440), NOX_OK);
  Bytes back(61440);
  ASSERT_EQ(NoxReadBlob(&db_, &desc, back.data(), 0, 61440), NOX_OK);
  EXPECT_EQ(back, Bytes(value.begin(), value.begin() + 61440));
  // Records 4 and 5 held the second and third chunks.
  for (std::uint16_t record : {4, 5}) {
    std::uint16_t attr = 0;
    ASSERT_EQ(zpo()->zpoGetRecordAttr(db_.openDatabase, record, &attr), ZPO_ERR_NONE) << record;
    EXPECT_TRUE(attr & ZPO_ATTR_DELETED) << record;
  }
}

}  // namespace
