// Every kind of statement stopped at each of its writes on a file on the expansion card, in the
// handheld's byte order (see NoxStatementCrash.h): the journal works through the card's file
// calls as it does through the desktop's.
#include "platform/palm/Vfs.h"
#include "tests/engine/NoxStatementCrash.h"

namespace tv::test {
namespace {

class NoxCardStatementCrashTest : public StatementCrashFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(palm::vfs::MountCard("Ann"), 0);
    ASSERT_EQ(env_.CreateCardFolders(), 1);
    kind_ = NOX_KIND_CARD;
    name_ = "Crash";
    path_ = palm::vfs::CardFolder("Ann") + env_.GetAppFolder() + "Crash.dat";
    // A copy under another name, as a file renamed with its journal is.
    copyName_ = "Copied";
    copyPath_ = palm::vfs::CardFolder("Ann") + env_.GetAppFolder() + "Copied.dat";
    StatementCrashFixture::SetUp();
  }
  void TearDown() override { palm::vfs::UnmountAll(); }
};

TEST_P(NoxCardStatementCrashTest, WhereverItStopsTheNextOpenFindsTheDatabaseAsBefore) { StopAtEveryWrite(); }

TEST_P(NoxCardStatementCrashTest, FailedAtAnyWriteItIsUndoneAndTheOpenDatabaseTakesTheNextStatement) { FailAtEveryWrite(); }

TEST_P(NoxCardStatementCrashTest, AFileBesideADamagedJournalIsNeverReadAsWhole) { DamagedJournalIsNeverReadAsWhole(); }

INSTANTIATE_TEST_SUITE_P(EveryStatement, NoxCardStatementCrashTest,
                         ::testing::Combine(::testing::Values(true), ::testing::Range<std::size_t>(0, Statements().size())),
                         StatementCrashName);

}  // namespace
}  // namespace tv::test
