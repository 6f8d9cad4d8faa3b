// Every kind of statement stopped at each of its writes on a desktop file, in either byte order
// (see NoxStatementCrash.h).
#include "tests/engine/NoxStatementCrash.h"

namespace tv::test {
namespace {

class NoxStatementCrashTest : public StatementCrashFixture {};

TEST_P(NoxStatementCrashTest, WhereverItStopsTheNextOpenFindsTheDatabaseAsBefore) { StopAtEveryWrite(); }

TEST_P(NoxStatementCrashTest, FailedAtAnyWriteItIsUndoneAndTheOpenDatabaseTakesTheNextStatement) { FailAtEveryWrite(); }

// A statement stopped after its journal was written leaves the journal beside the name; the file
// is then replaced whole, by the engine's calls (a sync's replacement, an import's move with the
// live file set aside) or behind the engine's back (another program renames a file over it, or
// copies one over it in place). The next open finds the new file's bytes untouched and no
// journal; a file set aside takes its journal along and is undone when it opens.
TEST_P(NoxStatementCrashTest, AJournalLeftBesideTheNameNeverTouchesAFileThatReplacedItsOwn) {
  // Another database of the same kind, laid out for other capacities.
  FileBytes other;
  {
    const std::string path = dir_.file("Another.wde");
    NOX_DB db{};
    BindNoxHandle(&db, &env_, path, kind_, handheld_);
    const ZPO_DBSIZES sizes{200, 600, 64};
    ASSERT_EQ(NoxCreateDatabase(&db, &sizes), NOX_OK) << db.errorText;
    ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK) << db.errorText;
    ASSERT_EQ(Exec(&db, "create table Food (ID uint16 not null, Name char(20), primary key(ID))"), NOX_OK);
    ASSERT_EQ(Exec(&db, "insert into Food values (1, 'another')"), NOX_OK) << db.errorText;
    ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK) << db.errorText;
    other = ReadFileBytes(path);
  }
  unsigned writes = 0;
  const std::string journal = ZpoJournal::PathOf(path_.c_str());
  const std::string aside = path_ + ".before";
  const std::string incoming = dir_.file("Incoming.wde");
  const struct {
    const char* route;
    std::function<bool()> replace;
  } routes[] = {
      {"sync replacement",
       [&] {
         WriteFileBytes(incoming, other);
         return NoxReplaceDatabaseFile(incoming.c_str(), path_.c_str());
       }},
      {"import move",
       [&] {
         WriteFileBytes(incoming, other);
         return NoxReplaceDatabaseFile(path_.c_str(), aside.c_str()) &&
                NoxReplaceDatabaseFile(incoming.c_str(), path_.c_str());
       }},
      {"another program renames over",
       [&] {
         WriteFileBytes(incoming, other);
         return MoveFileExA(incoming.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
       }},
      {"another program copies over in place",
       [&] {
         WriteFileBytes(path_, other);
         return true;
       }},
  };
  for (const auto& r : routes) {
    SCOPED_TRACE(r.route);
    // Stopped at its second write, the statement has written its journal and nothing else.
    EXPECT_NE(RunStopped(2, &writes), NOX_OK);
    ASSERT_TRUE(FileExists(journal));
    ASSERT_TRUE(r.replace());
    Reopen("after the replacement");
    EXPECT_EQ(ReadFileBytes(path_) == other, true) << "the new file was changed";
    EXPECT_FALSE(FileExists(journal));
    if (FileExists(aside)) {
      EXPECT_TRUE(FileExists(ZpoJournal::PathOf(aside.c_str())));
      NOX_DB db{};
      BindNoxHandle(&db, &env_, aside, kind_, handheld_);
      ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK) << db.errorText;
      ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK) << db.errorText;
      EXPECT_EQ(ReadFileBytes(aside) == before_, true) << "the file set aside was not undone";
      EXPECT_TRUE(NoxDeleteDatabaseFile(aside.c_str()));
      EXPECT_FALSE(FileExists(ZpoJournal::PathOf(aside.c_str())));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStatement, NoxStatementCrashTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Range<std::size_t>(0, Statements().size())),
                         StatementCrashName);

}  // namespace
}  // namespace tv::test
