// The steps of a HotSync run that stand on their own: the lists of both sides (which names take
// part, in which slots, bounded), the plan order of the daily entries, the file-in-use test, the
// clean-up after another conduit version and of mirrors of another kind, the progress window, and
// the runs that end before any database is exchanged.
#include "conduit/HotSyncRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "conduit/ConduitSettings.h"
#include "conduit/ConduitTemplates.h"
#include "conduit/ProgressWindow.h"
#include "conduit/RecordMap.h"
#include "engine/NoxTypes.h"
#include "platform/mfc/AfxTypes.h"
#include "platform/mfc/DialogProc.h"
#include "platform/mfc/Wnd.h"
#include "platform/palm/PdbFile.h"
#include "platform/palm/SyncMgr.h"
#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "tests/conduit/InstallFolder.h"
#include "tests/conduit/MessageBoxLog.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// The install folder as the Windows-style calls take it; Folder() gives the same place as a native
// path, for std::filesystem checks and snapshots.
constexpr const char* kRunFolder = tv::test::kInstallFolder;
constexpr DWORD kCreator = palm::FourCc("V318");
constexpr DWORD kData = palm::FourCc("DATA");
constexpr char kUser[] = "Ann";

// A report that only keeps what it is told.
class QuietReport : public RunReport {
 protected:
  void Show(const std::string&, int) override {}
};

// Empty slots before the last used one stay in as "", so an index here is still a slot number:
// FoodDB.wde in slot 0 and UserDB.wde in slot 2 give {"FoodDB.wde", "", "UserDB.wde"}. The unused
// tail is cut, so expectations need not know how many slots a list has.
std::vector<std::string> Names(const SyncDbList& list) {
  std::vector<std::string> names;
  for (const SyncDbEntry& entry : list.entries) names.push_back(entry.name);
  while (!names.empty() && names.back().empty()) names.pop_back();
  return names;
}

// Each test gets its own machine with an install folder, a log of message boxes and, once
// MakeHandheld is called, an open session for one user. Tests that call the list functions
// directly register their own conduit; tests of RunHotSync leave that to the run.
class HotSyncRunTest : public testing::Test {
 protected:
  tv::test::ScopedEnv noPauses_{tv::test::kNoReadingPauses.first.c_str(), tv::test::kNoReadingPauses.second.c_str()};

  // Runs before the members are destroyed, so the session ends while the machine's folders still
  // exist. A fault left armed by a test that stopped at a failed ASSERT is cleared first, so it
  // cannot hit a later test.
  void TearDown() override {
    palm::sync::DisarmFaults();
    palm::sync::EndSession();
  }

  std::string Folder() const { return machine_.prefix().file("drive_c/Program Files/Trimvantage"); }
  // The folder in which the handheld's databases lie as files, for comparing them before and after
  // a run.
  std::string Ram() const { return machine_.prefix().file(std::string("handheld/") + kUser + "/ram"); }
  void Touch(const std::string& name) const { machine_.Write(name, "x"); }

  // Empty handheld databases of the given names (the session stays open for the test).
  void MakeHandheld(const std::vector<std::string>& names, DWORD creator = kCreator) {
    // Only the first call begins the session. A later call adds to the same handheld, which is how
    // one test gets databases of two creators. A failed ASSERT in here leaves this helper only;
    // the calling test goes on.
    if (!sessionOpen_) {
      ASSERT_TRUE(palm::sync::BeginSession(kUser));
      sessionOpen_ = true;
    }
    // This registration lasts just for the creation and is given back at the end, so the test or
    // RunHotSync can register afterwards.
    CONDHANDLE conduit = 0;
    ASSERT_EQ(SyncRegisterConduit(&conduit), SYNCERR_NONE);
    for (const std::string& name : names) {
      SyncCreateDbRecord record;
      record.creator = creator;
      record.type = kData;
      record.flags = SYNC_DB_BACKUP;
      // std::string::copy writes no terminating zero. The limit leaves the last byte of the field
      // alone, so the name is ended by what the new record already holds.
      name.copy(record.name, sizeof record.name - 1);
      ASSERT_EQ(SyncCreateDB(&record), SYNCERR_NONE) << name;
      ASSERT_EQ(SyncCloseDB(record.fileHandle), SYNCERR_NONE);
    }
    ASSERT_EQ(SyncUnRegisterConduit(conduit), SYNCERR_NONE);
  }

  // The creator and type match what MakeHandheld uses by default, so the databases it makes are
  // the ones a listing with these properties searches for; only the sync type differs between
  // tests.
  CSyncProperties Properties(DWORD syncType) const {
    CSyncProperties properties;
    properties.syncType = syncType;
    properties.creator = kCreator;
    properties.dbType = kData;
    std::snprintf(properties.userName, sizeof properties.userName, "%s", kUser);
    return properties;
  }

  // Does nothing; the runs need a progress function to be there, and passing nullptr instead is a
  // case of its own.
  static long Progress(const char*) { return 0; }

  tv::test::InstallFolder machine_;
  tv::test::MessageBoxLog log_;
  bool sessionOpen_ = false;
};

// --- The desktop list -----------------------------------------------------------------------------

TEST_F(HotSyncRunTest, DesktopListTakesTheProductFilesOnly) {
  // Four of these names are to be taken. The others each miss by one trait: text after the number,
  // leading zeros, lower case, no number, a further extension, the mirror's extension, a number as
  // large as 70000, an upper-case extension.
  for (const char* name : {"FoodDB.wde", "UserDB.wde", "DailyDB9.wde", "DailyDB10.wde", "DailyDB5 backup.wde",
                           "DailyDB007.wde", "dailydb3.wde", "DailyDBx.wde", "DailyDB4.wde.old", "DailyDB6.pde",
                           "DailyDB70000.wde", "DailyDB8.WDE"})
    Touch(name);
  // A folder whose name would fit a daily file must not be listed.
  fs::create_directories(Folder() + "/DailyDB2.wde");

  QuietReport report;
  SyncDbList desktop;
  ASSERT_TRUE(ListDesktopDatabases(kRunFolder, &desktop, report));
  EXPECT_FALSE(report.Failed());
  // In the folder search's (name) order first; the exercise catalogue is missing.
  EXPECT_EQ(Names(desktop), (std::vector<std::string>{"FoodDB.wde", "", "UserDB.wde", "DailyDB10.wde", "DailyDB9.wde"}));
  // The count reaches one past the last used slot, holes included: four files and the empty slot 1
  // give 5.
  EXPECT_EQ(desktop.count, 5);
  for (const SyncDbEntry& entry : desktop.entries) {
    // A slot without a name must have kind 0 too, so neither field alone suggests an entry.
    EXPECT_EQ(entry.kind, entry.Used() ? NOX_KIND_DESKTOP : 0) << entry.name;
    EXPECT_FALSE(entry.changed);
  }

  // By name "10" comes before "9"; the sort goes by the number, 9 before 10. The slots ahead of
  // the daily entries keep their places, the empty one included.
  SortDailyEntries(desktop);
  EXPECT_EQ(Names(desktop), (std::vector<std::string>{"FoodDB.wde", "", "UserDB.wde", "DailyDB9.wde", "DailyDB10.wde"}));
}

TEST_F(HotSyncRunTest, DesktopListIsBoundedAndSaysWhenFilesAreLeftOut) {
  // Thirty plans are more than the daily slots hold.
  for (int plan = 1; plan <= 30; ++plan) Touch("DailyDB" + std::to_string(plan) + ".wde");
  QuietReport report;
  SyncDbList desktop;
  EXPECT_FALSE(ListDesktopDatabases(kRunFolder, &desktop, report));
  EXPECT_TRUE(report.Failed());
  EXPECT_EQ(desktop.count, kSyncDbSlots);
  // The result is false, yet the list is filled to its last slot: the overflow is reported and
  // nothing is written past the end.
  for (int slot = kSyncFirstDailySlot; slot < kSyncDbSlots; ++slot) EXPECT_TRUE(desktop.entries[slot].Used());
}

TEST_F(HotSyncRunTest, DesktopListOfAFolderThatIsNotThereIsAFailure) {
  QuietReport report;
  SyncDbList desktop;
  // A missing folder must not pass for an empty one, which would look like a desktop without
  // databases.
  EXPECT_FALSE(ListDesktopDatabases("C:\\Nowhere", &desktop, report));
  EXPECT_TRUE(report.Failed());
}

// --- The handheld list ----------------------------------------------------------------------------

TEST_F(HotSyncRunTest, HandheldListTakesTheProductDatabasesOnly) {
  // Of these eleven names four are taken and seven skipped. "DailyDB/../x" and "DailyDB.." would
  // lead out of the folder if they were used as file names; "DailyDB03" would be a second spelling
  // of plan 3.
  MakeHandheld({"UserDB", "FoodDB", "DailyDB12", "DailyDB3", "DailyDB..", "DailyDB/../x", "foodDB", "DailyDB03",
                "DailyDB7.wde", "ExerDB.wde", "Other"});
  MakeHandheld({"ExerDB", "DailyDB4"}, palm::FourCc("Othr"));  // another program's

  CONDHANDLE conduit = 0;
  ASSERT_EQ(SyncRegisterConduit(&conduit), SYNCERR_NONE);
  QuietReport report;
  SyncDbList handheld;
  ASSERT_TRUE(ListHandheldDatabases(Properties(kSyncFast), nullptr, &handheld, report));
  EXPECT_FALSE(report.Failed());  // names of no product are skipped and named, not failures
  const std::string skipped = ::testing::PrintToString(report.SkippedItems());
  for (const char* name : {"'DailyDB..'", "'foodDB'", "'DailyDB03'", "'ExerDB.wde'", "'Other'"})
    EXPECT_NE(skipped.find(name), std::string::npos) << name << " in " << skipped;
  // Exactly the seven misfits from above. ExerDB and DailyDB4 of the other creator are neither
  // listed nor named as skipped, which is why slot 1 stays empty below.
  EXPECT_EQ(report.SkippedItems().size(), 7u) << skipped;
  EXPECT_EQ(Names(handheld), (std::vector<std::string>{"FoodDB", "", "UserDB", "DailyDB12", "DailyDB3"}));
  EXPECT_EQ(handheld.count, 5);
  for (const SyncDbEntry& entry : handheld.entries) EXPECT_EQ(entry.kind, entry.Used() ? NOX_KIND_HANDHELD : 0);

  SortDailyEntries(handheld);
  EXPECT_EQ(Names(handheld), (std::vector<std::string>{"FoodDB", "", "UserDB", "DailyDB3", "DailyDB12"}));
  EXPECT_EQ(SyncUnRegisterConduit(conduit), SYNCERR_NONE);
}

TEST_F(HotSyncRunTest, HandheldListThatCannotBeReadWholeIsAFailure) {
  std::vector<std::string> plans;
  for (int plan = 1; plan <= 30; ++plan) plans.push_back("DailyDB" + std::to_string(plan));
  MakeHandheld(plans);
  CONDHANDLE conduit = 0;
  ASSERT_EQ(SyncRegisterConduit(&conduit), SYNCERR_NONE);

  struct Case {
    const char* what;
    unsigned faultAt;  // 0: none
  };
  // Both cases must return false and report a failure, since a partial list would make existing
  // databases look absent. The second breaks the search at its fifth call, after some results have
  // already come in.
  for (const Case& c : {Case{"more plans than entries", 0}, Case{"a search that fails part way", 5}}) {
    SCOPED_TRACE(c.what);
    if (c.faultAt) palm::sync::ArmFault("SyncFindDbByTypeCreator", c.faultAt);
    QuietReport report;
    SyncDbList handheld;
    EXPECT_FALSE(ListHandheldDatabases(Properties(kSyncFast), nullptr, &handheld, report));
    EXPECT_TRUE(report.Failed());
    palm::sync::DisarmFaults();
  }
  EXPECT_EQ(SyncUnRegisterConduit(conduit), SYNCERR_NONE);
}

// A database that cannot be read stops nothing: another program's is skipped and named, one of
// the product's is a failure that sets its pair aside, and the rest are listed.
TEST_F(HotSyncRunTest, UnreadableHandheldDatabasesAreNamedAndTheOthersListed) {
  MakeHandheld({"UserDB", "DailyDB2", "DailyDB5"});
  // Writes straight into the RAM folder, past the Sync Manager, because SyncCreateDB would make a
  // readable database.
  const auto damage = [](const char* file) { std::ofstream(palm::sync::RamFolder(kUser) + "/" + file) << "not a database"; };
  for (const char* file : {"FoodDB.pdb", "DailyDB3.pdb", "Memo Pad.pdb"}) damage(file);
  CONDHANDLE conduit = 0;
  ASSERT_EQ(SyncRegisterConduit(&conduit), SYNCERR_NONE);

  QuietReport report;
  SyncDbList handheld;
  std::vector<std::string> unreadable;
  ASSERT_TRUE(ListHandheldDatabases(Properties(kSyncFast), nullptr, &handheld, report, &unreadable));
  // Only the product's names are handed back, without extension, as SetPairsAside takes them;
  // "Memo Pad" is found among the skipped items instead.
  EXPECT_EQ(unreadable, (std::vector<std::string>{"DailyDB3", "FoodDB"}));
  // The unreadable FoodDB leaves its fixed slot 0 empty, while the daily entries follow each other
  // with no gap for DailyDB3.
  EXPECT_EQ(Names(handheld), (std::vector<std::string>{"", "", "UserDB", "DailyDB2", "DailyDB5"}));
  ASSERT_EQ(report.Failures().size(), 2u);
  EXPECT_NE(report.Failures()[1].find("The handheld database 'FoodDB' cannot be read (Sync Manager error 0x400D)"),
            std::string::npos)
      << report.Failures()[1];
  ASSERT_EQ(report.SkippedItems().size(), 1u);
  EXPECT_NE(report.SkippedItems()[0].find("'Memo Pad' cannot be read"), std::string::npos) << report.SkippedItems()[0];

  // Without a place for them, unreadable product databases make the list incomplete; so does a
  // damaged file whose name stands for no database, which could be one of the product's.
  QuietReport strict;
  // The same handheld as before, but with no vector to receive the names the caller could not set
  // the pairs aside, so the result turns to false.
  EXPECT_FALSE(ListHandheldDatabases(Properties(kSyncFast), nullptr, &handheld, strict));
  EXPECT_TRUE(strict.Failed());
  damage("odd%zz.pdb");
  QuietReport unnamed;
  EXPECT_FALSE(ListHandheldDatabases(Properties(kSyncFast), nullptr, &handheld, unnamed, &unreadable));
  EXPECT_TRUE(unnamed.Failed());

  // The desktop sides of those pairs leave the run; the daily entries close up.
  SyncDbList desktop;
  const char* const files[] = {"FoodDB.wde", "ExerDB.wde", "UserDB.wde", "DailyDB2.wde", "DailyDB3.wde", "DailyDB5.wde"};
  for (std::size_t slot = 0; slot < std::size(files); ++slot) desktop.entries[slot] = {NOX_KIND_DESKTOP, false, files[slot]};
  desktop.count = static_cast<int>(std::size(files));
  // The names carry no extension and still match the .wde entries. FoodDB.wde empties slot 0;
  // removing DailyDB3.wde from slot 4 moves DailyDB5.wde there from slot 5, so the count falls
  // from 6 to 5.
  SetPairsAside(&desktop, {"DailyDB3", "FoodDB"});
  EXPECT_EQ(Names(desktop), (std::vector<std::string>{"", "ExerDB.wde", "UserDB.wde", "DailyDB2.wde", "DailyDB5.wde"}));
  EXPECT_EQ(desktop.count, 5);
  EXPECT_EQ(SyncUnRegisterConduit(conduit), SYNCERR_NONE);
}

// --- Housekeeping ---------------------------------------------------------------------------------

TEST_F(HotSyncRunTest, FilesInUseAreThoseAnotherOpenHoldsWithoutSharing) {
  Touch("FoodDB.wde");
  Touch("DailyDB4.wde");
  QuietReport report;
  SyncDbList desktop;
  ASSERT_TRUE(ListDesktopDatabases(kRunFolder, &desktop, report));
  EXPECT_FALSE(TestFilesInUse(kRunFolder, desktop));

  const std::string held = std::string(kRunFolder) + "\\DailyDB4.wde";
  // Share mode 0 makes any further open of the file fail until the handle is closed. A daily file
  // is held, so the test has to look beyond the fixed slots.
  HANDLE file = CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(TestFilesInUse(kRunFolder, desktop));
  CloseHandle(file);
  // Asked again after the release, this also shows that the earlier checks left no handle of their
  // own open on the files.
  EXPECT_FALSE(TestFilesInUse(kRunFolder, desktop));
}

TEST_F(HotSyncRunTest, AnotherConduitVersionThrowsAwayEveryMirrorAndMap) {
  struct Case {
    const char* stored;  // nullptr: no key
    bool throwsAway;
  };
  // No stored version counts as nothing to clean up, and "257" is the current one. Any other text,
  // a lower number or no number at all, throws the mirrors away. All four cases end with "257"
  // stored.
  for (const Case& c : {Case{nullptr, false}, Case{"257", false}, Case{"256", true}, Case{"none", true}}) {
    SCOPED_TRACE(c.stored ? c.stored : "no key");
    // Made anew in each round, since the round before may have deleted them.
    for (const char* name : {"FoodDB.pde", "FoodDB.dat", "DailyDB3.pde", "DailyDB3.dat", "FoodDB.wde"}) Touch(name);
    // Drops the version stored by the round before, so each case starts from its own value or from
    // none.
    FreeSettings();
    if (c.stored) SetSetting(kConduitVersionKey, c.stored);
    QuietReport report;
    CheckConduitVersion(kRunFolder, report);
    EXPECT_FALSE(report.Failed());
    EXPECT_EQ(GetSetting(kConduitVersionKey).value_or(""), "257");
    // Mirrors and maps go together or stay together; the desktop's own .wde file below outlives
    // every case.
    for (const char* name : {"FoodDB.pde", "FoodDB.dat", "DailyDB3.pde", "DailyDB3.dat"})
      EXPECT_EQ(fs::exists(Folder() + "/" + name), !c.throwsAway) << name;
    EXPECT_TRUE(fs::exists(Folder() + "/FoodDB.wde"));
  }
}

TEST_F(HotSyncRunTest, MirrorsMadeForAnotherKindOfHandheldDatabaseGo) {
  struct Case {
    const char* name;
    std::uint32_t mapKind;  // 0: no map file
    bool goes;
  };
  // The map's kind is compared with the handheld entry's: a card map beside a handheld database
  // goes with its mirror, a map of the same kind stays, and a mirror without a map is left alone
  // because there is no kind to compare.
  const Case cases[] = {{"FoodDB", NOX_KIND_CARD, true}, {"UserDB", NOX_KIND_HANDHELD, false}, {"DailyDB3", 0, false}};
  SyncDbList handheld;
  int slot = 0;
  for (const Case& c : cases) {
    Touch(std::string(c.name) + ".pde");
    if (c.mapKind) {
      std::unique_ptr<RecordMap> map = NewRecordMap(c.mapKind);
      ASSERT_TRUE(WriteRecordMap(std::string(kRunFolder) + "\\" + c.name + ".dat", map.get()));
    }
    // The entries fill slots 0 to 2 in case order, not in their usual slots, so the files must be
    // found by the entry's name.
    handheld.entries[slot] = SyncDbEntry{NOX_KIND_HANDHELD, false, c.name};
    handheld.count = ++slot;
  }
  QuietReport report;
  DropStaleMirrors(kRunFolder, handheld, report);
  EXPECT_FALSE(report.Failed());
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(Folder() + "/" + c.name + ".pde"), !c.goes) << c.name;
    // For DailyDB3 no map was written, so this also checks that none is created.
    EXPECT_EQ(fs::exists(Folder() + "/" + c.name + ".dat"), c.mapKind != 0 && !c.goes) << c.name;
  }
}

// --- The progress window --------------------------------------------------------------------------

TEST_F(HotSyncRunTest, ProgressWindowShowsEachStepsTextAndPosition) {
  // Kept outside the block so that the handle can still be tested after the window's destructor
  // has run.
  HWND handle = nullptr;
  {
    ProgressWindow window;
    handle = window.Handle();
    ASSERT_NE(handle, nullptr);
    CWnd* wnd = CWnd::FromHandle(handle);
    std::string caption;
    wnd->GetWindowText(caption);
    EXPECT_EQ(caption, "Trimvantage HotSync Monitor");
    EXPECT_EQ(SendMessage(GetDlgItem(handle, kProgressBar), PBM_GETPOS, 0, 0), 0);

    window.Progress("Merging databases...", 40);
    std::string status;
    wnd->GetDlgItemText(kProgressStatus, status);
    EXPECT_EQ(status, "Merging databases...");
    EXPECT_EQ(SendMessage(GetDlgItem(handle, kProgressBar), PBM_GETPOS, 0, 0), 40);
    EXPECT_TRUE(wnd->IsWindowVisible());
    EXPECT_EQ(window.Position(), 40);
  }
  EXPECT_FALSE(IsWindow(handle));
}

// The product pauses 100 ms after each step; a test run shortens that for every process it starts,
// the host programs included, and never lengthens it.
TEST_F(HotSyncRunTest, TheProgressPauseIs100MsUnlessATestRunShortensIt) {
  {
    tv::test::ScopedEnv unset("TRIMVANTAGE_PAUSE_MS", nullptr);
    EXPECT_EQ(ProgressPause(), 100u);
  }
  // The value is capped at 100: 0 and 20 are taken as they are, 500 becomes 100.
  for (const auto& [value, pause] : {std::pair{"0", 0u}, std::pair{"20", 20u}, std::pair{"500", 100u}}) {
    tv::test::ScopedEnv env("TRIMVANTAGE_PAUSE_MS", value);
    EXPECT_EQ(ProgressPause(), pause) << value;
  }
}

// --- Runs that exchange nothing -------------------------------------------------------------------

TEST_F(HotSyncRunTest, RunsThatEndBeforeAnyExchangeChangeNothing) {
  // FoodDB exists on both sides and DailyDB3 on the handheld only, so a run that went on to
  // exchange would have work to do and could show up in the snapshots.
  Touch("FoodDB.wde");
  MakeHandheld({"FoodDB", "DailyDB3"});
  const auto desktopBefore = tv::test::FolderSnapshot(Folder());
  const auto handheldBefore = tv::test::FolderSnapshot(Ram());

  struct Case {
    const char* what;
    DWORD syncType;
    bool withProgress;
    const char* fault;  // a Sync Manager call that fails once
    long result;
    const char* caption;  // the one box shown; nullptr: none
  };
  const Case cases[] = {
      {"do nothing", kSyncDoNothing, true, nullptr, 0, nullptr},
      {"no progress function", kSyncFast, false, nullptr, kRunRefused, nullptr},
      {"a sync type with no exchange", 4, true, nullptr, 0, nullptr},
      {"the conduit cannot register", kSyncFast, true, "SyncRegisterConduit", SYNCERR_INJECTED, "Errors"},
      {"the handheld cannot be listed", kSyncFast, true, "SyncFindDbByTypeCreator", kRunFailed, "Errors"},
      {"the conduit cannot unregister", 4, true, "SyncUnRegisterConduit", SYNCERR_INJECTED, "Errors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.boxes.clear();
    // Armed after MakeHandheld has made its own calls, so the first call counted is the one the
    // run makes.
    if (c.fault) palm::sync::ArmFault(c.fault, 1);
    // Errors from registering and unregistering come back as the Sync Manager's own code, while a
    // failed listing becomes kRunFailed. The unregister case uses sync type 4, so nothing but the
    // unregistering can go wrong before the result.
    EXPECT_EQ(RunHotSync(c.withProgress ? &Progress : nullptr, Properties(c.syncType)), c.result);
    palm::sync::DisarmFaults();
    if (c.caption) {
      ASSERT_EQ(log_.boxes.size(), 1u);
      EXPECT_EQ(log_.boxes[0].caption, c.caption);
    } else {
      EXPECT_TRUE(log_.boxes.empty());
    }
    palm::sync::EndSession();  // whatever the run left open is written now
    EXPECT_EQ(tv::test::FolderSnapshot(Ram()), handheldBefore);
    auto desktopAfter = tv::test::FolderSnapshot(Folder());
    // A failing run may write its error log into the install folder; that is the one change
    // allowed there.
    desktopAfter.erase("ConduitErrors.Log");
    EXPECT_EQ(desktopAfter, desktopBefore);
    // Opens the session again for the next case; after the last one TearDown ends it.
    ASSERT_TRUE(palm::sync::BeginSession(kUser));
  }
  EXPECT_EQ(GetSetting(kConduitVersionKey).value_or(""), "257");
}

TEST_F(HotSyncRunTest, ADesktopFileHeldByAnotherProgramStopsTheRun) {
  Touch("UserDB.wde");
  MakeHandheld({"UserDB"});
  const auto desktopBefore = tv::test::FolderSnapshot(Folder());
  const auto handheldBefore = tv::test::FolderSnapshot(Ram());
  const std::string held = std::string(kRunFolder) + "\\UserDB.wde";
  // Even a read-only open blocks the run, because it shares nothing.
  HANDLE file = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);

  EXPECT_EQ(RunHotSync(&Progress, Properties(kSyncFast)), kRunRefused);
  // Released before the ASSERT below, which could leave the test with the file still held.
  CloseHandle(file);
  ASSERT_EQ(log_.boxes.size(), 1u);
  EXPECT_EQ(log_.boxes[0].caption, "Files Lock Error!");
  EXPECT_EQ(log_.boxes[0].text, "Database Files is opened by other programs, Please exit then retry the hotsync!");
  palm::sync::EndSession();
  EXPECT_EQ(tv::test::FolderSnapshot(Ram()), handheldBefore);
  // Compared without leaving out the error log: a refused run shows its box and writes no file.
  EXPECT_EQ(tv::test::FolderSnapshot(Folder()), desktopBefore);
}

TEST_F(HotSyncRunTest, ARunWithoutInstallFolderIsAFailure) {
  // The folder itself is still there; only the registry key naming it is gone, and the run does
  // not fall back on a default path.
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, tv::test::kUninstallKey), ERROR_SUCCESS);
  MakeHandheld({"FoodDB"});
  EXPECT_EQ(RunHotSync(&Progress, Properties(kSyncFast)), kRunFailed);
  ASSERT_EQ(log_.boxes.size(), 1u);
  EXPECT_EQ(log_.boxes[0].caption, "Errors");
}

}  // namespace
