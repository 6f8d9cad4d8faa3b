// The conduit's build of the storage layer: container files on the handheld's expansion card,
// where every table entry is read and written in the file rather than held in memory.
#include <gtest/gtest.h>

#include <string>

#include "engine/storage/ZpoContext.h"
#include "platform/palm/Vfs.h"
#include "tests/engine/storage/ZpoTestFiles.h"
#include "tests/support/ScopedPrefix.h"

namespace {

using tv::test::ContainerImage;
using tv::test::ReadFileBytes;

const char* const kCardPath = "/Food.dat";

class ZpoCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ctx.zpoInitialize(), ZPO_ERR_NONE);
    volume = palm::vfs::MountCard("Ann");
    ASSERT_NE(volume, 0);
  }
  void TearDown() override { palm::vfs::UnmountAll(); }

  std::string CardFile() const { return palm::vfs::CardFolder("Ann") + kCardPath; }
  ZPO_DBREF OpenCard() {
    std::uint16_t count = 0;
    ZPO_DBREF ref = 0;
    EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_CARD, 0, 0, kCardPath, volume, &count, &ref), ZPO_ERR_NONE);
    return ref;
  }

  tv::test::ScopedPrefix prefix;
  CZpoContext ctx;
  std::uint16_t volume = 0;
};

// The same run on a card file and on a desktop file: each stays sound throughout, and both end
// with the same bytes, since only where the tables are kept differs.
TEST_F(ZpoCardTest, RandomRunOnTheCardMatchesTheDesktop) {
  const ZPO_DBSIZES sizes{40, 64, 16};
  ASSERT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_CARD, tv::test::kCreator, tv::test::kType, kCardPath, volume, &sizes),
            ZPO_ERR_NONE);
  ZPO_DBREF card = OpenCard();
  tv::test::RandomContainerRun(ctx, card, sizes, [&] { return ContainerImage(ReadFileBytes(CardFile())); },
                               [&] { return OpenCard(); });

  const char* desktopPath = "C:\\Food.wde";
  ASSERT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_DESKTOP, tv::test::kCreator, tv::test::kType, desktopPath, 0, &sizes), 0);
  auto openDesktop = [&] {
    std::uint16_t count = 0;
    ZPO_DBREF ref = 0;
    EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, desktopPath, 0, &count, &ref), ZPO_ERR_NONE);
    return ref;
  };
  const std::string desktopFile = prefix.file("drive_c/Food.wde");
  tv::test::RandomContainerRun(ctx, openDesktop(), sizes,
                               [&] { return ContainerImage(ReadFileBytes(desktopFile)); }, openDesktop);
  EXPECT_EQ(ReadFileBytes(CardFile()), ReadFileBytes(desktopFile));
}

TEST_F(ZpoCardTest, CardFilesAreHeldCreatedAndDeletedThroughTheCard) {
  ASSERT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_CARD, 0, 0, kCardPath, volume, nullptr), ZPO_ERR_NONE);
  EXPECT_EQ(ReadFileBytes(CardFile()).size(), 163878u);
  ZPO_DBREF ref = OpenCard();
  std::uint16_t record = 0;
  ASSERT_EQ(ctx.zpoNewRecord(ref, &record, 5, 1), ZPO_ERR_NONE);
  ASSERT_EQ(ctx.zpoWriteRecord(ref, record, "hello", 0, 5), ZPO_ERR_NONE);
  std::uint16_t count = 0;
  ZPO_DBREF second = 0;
  EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_CARD, 0, 0, kCardPath, volume, &count, &second), ZPO_ERR_FAILED);
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);

  ref = OpenCard();
  EXPECT_EQ(tv::test::ReadRecordBytes(ctx, ref, record), "hello");
  ZPO_DBSIZES sizes{};
  ASSERT_EQ(ctx.zpoGetDatabaseInfo(ref, &sizes), ZPO_ERR_NONE);
  EXPECT_EQ(sizes.blockSize, 128);
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);

  ASSERT_EQ(ctx.zpoDeleteDatabase(ZPO_KIND_CARD, 0, 0, kCardPath, volume), ZPO_ERR_NONE);
  EXPECT_EQ(ctx.zpoDeleteDatabase(ZPO_KIND_CARD, 0, 0, kCardPath, volume), ZPO_ERR_FAILED);  // the card says so
  EXPECT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_CARD, 0, 0, kCardPath, 0x7777, nullptr), ZPO_ERR_FAILED);  // no such card
}

}  // namespace
