// Every kind of statement stopped at each of its writes on a desktop file, in either byte order
// (see NoxStatementCrash.h).
#include "tests/engine/NoxStatementCrash.h"

namespace tv::test {
namespace {

class NoxStatementCrashTest : public StatementCrashFixture {};

TEST_P(NoxStatementCrashTest, WhereverItStopsTheNextOpenFindsTheDatabaseAsBefore) { StopAtEveryWrite(); }

TEST_P(NoxStatementCrashTest, FailedAtAnyWriteItIsUndoneAndTheOpenDatabaseTakesTheNextStatement) { FailAtEveryWrite(); }

INSTANTIATE_TEST_SUITE_P(EveryStatement, NoxStatementCrashTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Range<std::size_t>(0, Statements().size())),
                         StatementCrashName);

}  // namespace
}  // namespace tv::test
