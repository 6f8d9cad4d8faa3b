// A database moves off the handheld only once the conduit has learnt the expansion card's volume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/NoxEnvironment.h"
#include "platform/palm/Vfs.h"
#include "tests/engine/NoxClassesTestFixture.h"
#include "tests/support/ScopedPrefix.h"

namespace {

class NoxCardMoveTest : public tv::test::WrapperTest {
 protected:
  void TearDown() override {
    // The base class finishes with its database first, while the card is still mounted.
    WrapperTest::TearDown();
    palm::vfs::UnmountAll();
  }

  tv::test::ScopedPrefix prefix_;
};

TEST_P(NoxCardMoveTest, AMoveCarriesTheRowsOnceTheCardIsKnown) {
  Exec("create table T (ID uint16 not null, Name char(8), primary key(ID))");
  Exec("insert into T values (1, 'one')");
  const std::string movePath = prefix_.file("drive_c/Moved.wde");
  ASSERT_NE(palm::vfs::MountCard("Ann"), 0);
  EXPECT_EQ(database_->MoveDatabase(kCreator, movePath.c_str(), NOX_KIND_DESKTOP), NOX_ERR_NO_CARD)
      << "a card mounted but not yet asked for";

  // The only step between the refused move and the same move succeeding, so the mount alone is not
  // enough.
  ASSERT_EQ(env_.CreateCardFolders(), 1);
  ASSERT_EQ(database_->MoveDatabase(kCreator, movePath.c_str(), NOX_KIND_DESKTOP), NOX_OK) << error();
  EXPECT_TRUE(database_->IsOpen());
  // After the move, the open handle itself refers to the desktop file, so the rows read below come
  // from the new place.
  EXPECT_EQ(database_->GetHandle()->storageKind, NOX_KIND_DESKTOP);
  EXPECT_STREQ(database_->GetHandle()->path, movePath.c_str());
  EXPECT_EQ(Rows("T"), std::vector<std::string>{"1|one"});
}

// Runs the test twice, once for each value of the fixture's byte order parameter.
INSTANTIATE_TEST_SUITE_P(ByteOrders, NoxCardMoveTest, ::testing::Bool());

}  // namespace
