// The pair step both sync programs share, driven through one table of pair outcomes for either
// peer: the handheld's mirror (handheld byte order, restamped by the conduit's write-back) and the
// device copy (desktop byte order, restamped at once).
#include "desktop/sync/DatabasePair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/data/FoodDB.h"
#include "desktop/sync/SyncFailure.h"
#include "desktop/sync/SyncStamp.h"
#include "engine/NoxClasses.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"
#include "platform/win/WinFile.h"
#include "tests/desktop/data/CatalogTestFixture.h"

namespace tv::test {
namespace {

class DatabasePairTest : public CatalogTest, public ::testing::WithParamInterface<MergePeer> {
 protected:
  MergePeer Peer() const { return GetParam(); }
  std::uint16_t Order() const { return PeerByteOrder(Peer()); }
  static constexpr char kPeerName[] = "FoodDB.peer";

  void Open(CNoxDatabase& db, const std::string& name, std::uint16_t order) {
    db.SetByteOrder(order);
    ASSERT_EQ(db.SetParams(kDataCreator, WinPath(name).c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.Open(), NOX_OK) << name << ": " << db.GetErrorText();
  }
  // The shipped food catalogue and its peer copy, as a sync of this pair leaves them.
  // With `shipped` false, from the FoodDB.wde that is there.
  void MakeSynced(bool shipped = true) {
    std::filesystem::remove(DataFile(kPeerName));
    if (shipped) {
      std::filesystem::copy_file(std::string(TV_CATALOG_DIR) + "/FoodDB.wde", DataFile("FoodDB.wde"),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    {
      CFoodDB food;
      ASSERT_EQ(food.OpenDatabase(kDataCreator, WinPath("FoodDB.wde").c_str(), "DATA", &environment_, errorText_),
                NOX_OK);
    }
    CNoxDatabase desktop;
    CNoxDatabase peer;
    Open(desktop, "FoodDB.wde", 0);
    peer.SetByteOrder(Order());
    ASSERT_EQ(peer.SetParams(kDataCreator, WinPath(kPeerName).c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(desktop.CopyTo(&peer, true), NOX_OK);
    ASSERT_EQ(desktop.SetStamp(1000), NOX_OK);
    ASSERT_EQ(peer.SetStamp(1000), NOX_OK);
    ASSERT_EQ(desktop.HotSyncClearRec(false), NOX_OK);
    ASSERT_EQ(peer.HotSyncClearRec(false), NOX_OK);
  }
  void Edit(const std::string& name, std::uint16_t order, const std::string& statement) {
    CNoxDatabase db;
    Open(db, name, order);
    Exec(db, statement);
  }
  void Delete(const std::string& name, std::uint16_t order, const char* table, const char* where) {
    CNoxDatabase db;
    Open(db, name, order);
    ASSERT_EQ(CNoxTable(db.GetHandle()).DeleteWhere(table, where), NOX_OK) << db.GetErrorText();
  }
  // What the other sync program leaves after it merged a desktop edit: the row changed, the
  // desktop's flags consumed and a stamp of its own.
  void EditElsewhere(const std::string& statement, std::uint32_t stamp = 2000) {
    if (!statement.empty()) Edit("FoodDB.wde", 0, statement);
    CNoxDatabase db;
    Open(db, "FoodDB.wde", 0);
    ASSERT_EQ(db.HotSyncClearRec(false), NOX_OK);
    ASSERT_EQ(db.SetStamp(stamp), NOX_OK);
  }
  std::vector<std::string> Groups(const std::string& name, std::uint16_t order) {
    CNoxDatabase db;
    Open(db, name, order);
    return Rows(db, "FoodGroup", {"FoodGroupID", "FoodGroupName"}, "FoodGroupID <= 3");
  }
  std::uint32_t StampOf(const std::string& name, std::uint16_t order) {
    CNoxDatabase db;
    Open(db, name, order);
    std::uint32_t stamp = 0;
    EXPECT_EQ(db.GetStamp(&stamp), NOX_OK);
    return stamp;
  }
  // Points the first entry of the Food table's change log at a row that does not exist.
  void BreakFoodLog(const std::string& name, std::uint16_t order) {
    CNoxDatabase db;
    Open(db, name, order);
    NOX_TBLDESC* desc = nullptr;
    ASSERT_EQ(NoxLoadTableDesc(db.GetHandle(), "Food", &desc), NOX_OK);
    std::vector<NOX_RCDENTRY> log;
    ASSERT_EQ(NoxReadRcdEntries(db.GetHandle(), desc->LogRowID(), desc->LogCount(), &log), NOX_RCDERR_NONE);
    log[0] = {60000, kLogModified};
    ASSERT_EQ(NoxWriteRcdEntries(db.GetHandle(), desc->LogRowID(), log), NOX_RCDERR_NONE);
    NoxFreeTableDesc(desc);
  }

  // The pair step as both sync programs run it: the peer's marked tables staged, each table merged
  // recorded, and the restamp left for after the peer holds the data.
  // The pair's files, with what the step left on them, in *files when given.
  PairOutcome MergeRecorded(bool peerEnded, std::string* error, std::string* log = nullptr,
                            int conflictRule = kConflictDesktopWins, std::pair<PairFile, PairFile>* files = nullptr) {
    std::pair<PairFile, PairFile> own{PairFile{WinPath("FoodDB.wde")}, PairFile{WinPath(kPeerName)}};
    PairFile& desktop = files ? files->first : own.first;
    PairFile& peer = files ? files->second : own.second;
    PairRules rules;
    rules.peerEnded = peerEnded;
    rules.peer = Peer();
    rules.tables = kFoodMergeTables;
    rules.cascade = Peer() == MergePeer::kHandheld ? MergeCascade::kFood : MergeCascade::kNone;
    rules.conflictRule = conflictRule;
    rules.restamp = false;
    rules.markMerged = true;
    rules.log = log;
    return MergeDatabasePair(desktop, peer, rules, &environment_, error);
  }
  // The peer's own file put back as the next run fetches it: what a cut run wrote into its copy
  // never reached the peer.
  void PutBackPeer(const std::string& bytes) {
    const std::string fetched = std::string(kPeerName) + ".fetched";
    std::ofstream(DataFile(fetched), std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(NoxReplaceDatabaseFile(WinPath(fetched).c_str(), WinPath(kPeerName).c_str()));
  }
  std::vector<std::string> AllGroups(const std::string& name, std::uint16_t order) {
    CNoxDatabase db;
    Open(db, name, order);
    return Rows(db, "FoodGroup", {"FoodGroupID", "FoodGroupName"}, "FoodGroupID <= 9");
  }
  // Nothing an earlier case left beside the pair's files.
  void RemoveCompanions() {
    for (const auto& file : std::filesystem::directory_iterator(DataFile(""))) {
      const std::string name = file.path().filename().string();
      if (name.starts_with(kPeerName) || name.starts_with("FoodDB.wde.")) std::filesystem::remove_all(file.path());
    }
  }
  // A small synced catalogue whose peer then changed group 2 and added group 4.
  void MakePeerEdits() {
    RemoveCompanions();
    MakeFoodDB();
    Edit("FoodDB.wde", 0, "INSERT INTO FoodGroup VALUES(2,'GRAINS')");
    Edit("FoodDB.wde", 0, "INSERT INTO FoodGroup VALUES(3,'DAIRY')");
    MakeSynced(false);
    Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'PEER' where FoodGroupID = 2");
    Edit(kPeerName, Order(), "INSERT INTO FoodGroup VALUES(4,'NEWPEER')");
  }

  PairOutcome Merge(PairFile& desktop, PairFile& peer, bool restamp, std::string* error, bool peerEnded = true) {
    PairRules rules;
    rules.peerEnded = peerEnded;
    rules.peer = Peer();
    rules.tables = kFoodMergeTables;
    rules.cascade = Peer() == MergePeer::kHandheld ? MergeCascade::kFood : MergeCascade::kNone;
    rules.conflictRule = kConflictDesktopWins;
    rules.restamp = restamp;
    return MergeDatabasePair(desktop, peer, rules, &environment_, error);
  }
};

TEST_P(DatabasePairTest, EveryPairOutcome) {
  enum class Setup {
    kBothPeerEdit,       // both there, same stamp, a row changed on the peer
    kBothEditedTwice,    // the same row changed on both sides
    kPeerMissing,        // the peer is made from the desktop
    kDesktopMissing,     // the desktop is made from the peer
    kNeither,            // nothing is made
    kDesktopUnopenable,  // a failure of the pair; both files stay
    kPeerUnopenable,
    kWrittenElsewhere,   // the desktop's flags consumed by another program: stamps differ
    kFailsInTheMiddle,   // one table's log names a row that is not there
  };
  struct Case {
    const char* what;
    Setup setup;
    PairOutcome outcome;
    bool desktopChanged;
    bool peerChanged;
    std::vector<std::string> groups;  // both sides' groups 1 to 3 afterwards, when merged
  };
  const std::vector<std::string> shipped = [&] {
    MakeSynced();
    return Groups("FoodDB.wde", 0);
  }();
  const auto with = [&](int id, const char* name) {
    std::vector<std::string> groups = shipped;
    groups[static_cast<std::size_t>(id - 1)] = std::to_string(id) + "|" + name;
    return groups;
  };
  const Case cases[] = {
      {"peer edit", Setup::kBothPeerEdit, PairOutcome::kMerged, true, false, with(2, "PEER")},
      // A handheld row wins unless both entries carry the handheld's flag.
      {"both edited", Setup::kBothEditedTwice, PairOutcome::kMerged, true, Peer() == MergePeer::kDevice,
       with(2, Peer() == MergePeer::kDevice ? "DESK" : "PEER")},
      {"peer missing", Setup::kPeerMissing, PairOutcome::kMerged, false, true, shipped},
      {"desktop missing", Setup::kDesktopMissing, PairOutcome::kMerged, true, false, shipped},
      {"neither", Setup::kNeither, PairOutcome::kNoFiles, false, false, {}},
      {"desktop does not open", Setup::kDesktopUnopenable, PairOutcome::kFailed, false, false, {}},
      {"peer does not open", Setup::kPeerUnopenable, PairOutcome::kFailed, false, false, {}},
      {"written elsewhere", Setup::kWrittenElsewhere, PairOutcome::kMerged, true, true,
       [&] {
         std::vector<std::string> groups = with(2, "PEER");
         groups[2] = "3|ELSEWHERE";
         return groups;
       }()},
      {"fails in the middle", Setup::kFailsInTheMiddle, PairOutcome::kFailed, true, false, {}},
  };
  for (const bool restamp : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (restamp ? ", restamped" : ""));
      MakeSynced();
      switch (c.setup) {
        case Setup::kBothPeerEdit:
          Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'PEER' where FoodGroupID = 2");
          break;
        case Setup::kBothEditedTwice:
          Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'PEER' where FoodGroupID = 2");
          Edit("FoodDB.wde", 0, "update FoodGroup set FoodGroupName = 'DESK' where FoodGroupID = 2");
          break;
        case Setup::kPeerMissing: std::filesystem::remove(DataFile(kPeerName)); break;
        case Setup::kDesktopMissing: std::filesystem::remove(DataFile("FoodDB.wde")); break;
        case Setup::kNeither:
          std::filesystem::remove(DataFile(kPeerName));
          std::filesystem::remove(DataFile("FoodDB.wde"));
          break;
        case Setup::kDesktopUnopenable: std::ofstream(DataFile("FoodDB.wde"), std::ios::trunc) << "not a database"; break;
        case Setup::kPeerUnopenable: std::ofstream(DataFile(kPeerName), std::ios::trunc) << "not a database"; break;
        case Setup::kWrittenElsewhere:
          EditElsewhere("update FoodGroup set FoodGroupName = 'ELSEWHERE' where FoodGroupID = 3");
          Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'PEER' where FoodGroupID = 2");
          break;
        case Setup::kFailsInTheMiddle:
          Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'PEER' where FoodGroupID = 2");
          BreakFoodLog(kPeerName, Order());
          break;
      }
      const std::string desktopBefore = Exists("FoodDB.wde") ? Bytes("FoodDB.wde") : "";
      const std::string peerBefore = Exists(kPeerName) ? Bytes(kPeerName) : "";

      PairFile desktop{WinPath("FoodDB.wde")};
      PairFile peer{WinPath(kPeerName)};
      std::string error;
      EXPECT_EQ(Merge(desktop, peer, restamp, &error), c.outcome) << error;
      if (c.outcome != PairOutcome::kMerged) {
        EXPECT_EQ(peer.changed, c.peerChanged);
        EXPECT_EQ(desktop.changed, c.desktopChanged);
      }
      switch (c.outcome) {
        case PairOutcome::kMerged: {
          EXPECT_TRUE(error.empty()) << error;
          EXPECT_EQ(Groups("FoodDB.wde", 0), c.groups);
          EXPECT_EQ(Groups(kPeerName, Order()), c.groups);
          const bool anyChange = c.desktopChanged || c.peerChanged;
          EXPECT_EQ(desktop.changed, c.desktopChanged || (restamp && anyChange));
          EXPECT_EQ(peer.changed, c.peerChanged || (restamp && anyChange));
          if (restamp && anyChange) {
            EXPECT_EQ(StampOf("FoodDB.wde", 0), StampOf(kPeerName, Order()));
            EXPECT_GT(StampOf("FoodDB.wde", 0), 2000u);
          }
          break;
        }
        case PairOutcome::kNoFiles:
          EXPECT_FALSE(Exists("FoodDB.wde"));
          EXPECT_FALSE(Exists(kPeerName));
          break;
        case PairOutcome::kFailed:
          // Named, and nothing was replaced or restamped.
          EXPECT_NE(error.find(c.setup == Setup::kFailsInTheMiddle ? "[Food]"
                               : c.setup == Setup::kPeerUnopenable ? kPeerName
                                                                  : "FoodDB.wde"),
                    std::string::npos)
              << error;
          if (c.setup != Setup::kFailsInTheMiddle) {
            EXPECT_EQ(Bytes("FoodDB.wde"), desktopBefore);
            EXPECT_EQ(Bytes(kPeerName), peerBefore);
          } else {
            // A device's row that came in unmarked before the failure gave the desktop a stamp
            // no peer holds, so that no sync pairs it by place with what it left.
            if (Peer() == MergePeer::kDevice) {
              EXPECT_GT(StampOf("FoodDB.wde", 0), 2000u);
            } else {
              EXPECT_EQ(StampOf("FoodDB.wde", 0), 1000u);
            }
            EXPECT_EQ(StampOf(kPeerName, Order()), 1000u);
          }
          break;
      }
      EXPECT_FALSE(Exists(std::string("FoodDB.wde") + ".tmp"));
      EXPECT_FALSE(Exists(std::string(kPeerName) + ".tmp"));
    }
  }
}

// A peer that changed rows after the desktop was written elsewhere: the rows come in by their
// key, whatever places the other program left them at, and nothing collides.
TEST_P(DatabasePairTest, APeerChangeAfterTheDesktopWasWrittenElsewhereFindsItsRowByKey) {
  MakeSynced();
  // The other program removed group 1 with its children and added a group at the end: every
  // later row of the desktop moved up a place.
  for (const char* table : {"Food", "FoodSubGroup", "FoodGroup"}) Delete("FoodDB.wde", 0, table, "FoodGroupID = 1");
  EditElsewhere("insert into FoodGroup values(900,'NEW ELSEWHERE')");
  Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'PEER' where FoodGroupID = 3");
  Edit(kPeerName, Order(), "insert into FoodGroup values(901,'NEW ON PEER')");

  PairFile desktop{WinPath("FoodDB.wde")};
  PairFile peer{WinPath(kPeerName)};
  std::string error;
  ASSERT_EQ(Merge(desktop, peer, true, &error), PairOutcome::kMerged) << error;
  for (const auto& [name, order] : {std::pair{std::string("FoodDB.wde"), std::uint16_t{0}},
                                    std::pair{std::string(kPeerName), Order()}}) {
    SCOPED_TRACE(name);
    CNoxDatabase db;
    Open(db, name, order);
    EXPECT_EQ(Rows(db, "FoodGroup", {"FoodGroupName"}, "FoodGroupID = 1"), std::vector<std::string>{});
    EXPECT_EQ(Rows(db, "FoodGroup", {"FoodGroupName"}, "FoodGroupID = 3"), std::vector<std::string>{"PEER"});
    EXPECT_EQ(Rows(db, "FoodGroup", {"FoodGroupName"}, "FoodGroupID >= 900"),
              (std::vector<std::string>{"NEW ELSEWHERE", "NEW ON PEER"}));
  }
}

// A peer file that no ended run left (its run was cut after it gave the peer its new stamp) while
// another program gave the desktop that same stamp: the stamps say nothing, and the pair goes by
// key. By place, the other program's deletion would shift every later row, and the peer's rows
// would land on the wrong ones.
TEST_P(DatabasePairTest, EqualStampsOfAPeerNoEndedRunLeftPairTheRowsByKey) {
  MakeSynced();
  for (const char* table : {"Food", "FoodSubGroup", "FoodGroup"}) Delete("FoodDB.wde", 0, table, "FoodGroupID = 1");
  EditElsewhere("update FoodGroup set FoodGroupName = 'ELSEWHERE' where FoodGroupID = 2", 1000);
  Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'PEER' where FoodGroupID = 3");

  PairFile desktop{WinPath("FoodDB.wde")};
  PairFile peer{WinPath(kPeerName)};
  std::string error;
  ASSERT_EQ(Merge(desktop, peer, true, &error, false), PairOutcome::kMerged) << error;
  const std::vector<std::string> shipped3 = {"2|ELSEWHERE", "3|PEER"};
  EXPECT_EQ(Groups("FoodDB.wde", 0), shipped3);
  EXPECT_EQ(Groups(kPeerName, Order()), shipped3);
}

// The stamp and the clear of the change flags that end a file's part in a sync, stopped at each
// of their writes as a process killed there: the file opens with its old stamp and its flags or
// with the new stamp and none, never the new stamp over the old flags.
TEST_P(DatabasePairTest, AStampStoppedAtAnyWriteLeavesTheOldStampWithItsFlagsOrTheNewOneWithout) {
  const auto flagged = [&](const std::string& name) {
    CNoxDatabase db;
    Open(db, name, Order());
    NOX_TBLDESC* desc = nullptr;
    EXPECT_EQ(NoxLoadTableDesc(db.GetHandle(), "FoodGroup", &desc), NOX_OK);
    std::vector<NOX_RCDENTRY> log;
    EXPECT_EQ(NoxReadRcdEntries(db.GetHandle(), desc->LogRowID(), desc->LogCount(), &log), NOX_RCDERR_NONE);
    NoxFreeTableDesc(desc);
    return std::count_if(log.begin(), log.end(), [](const NOX_RCDENTRY& e) { return e.flags != 0; });
  };
  for (unsigned nth = 1;; ++nth) {
    SCOPED_TRACE(testing::Message() << "stopped at write " << nth);
    MakeSynced();
    Edit(kPeerName, Order(), "insert into FoodGroup values(900,'NEW')");
    Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'PEER' where FoodGroupID = 2");
    ASSERT_EQ(flagged(kPeerName), 2);
    PairFile file{WinPath(kPeerName)};
    std::string error;
    win::ArmFileFault(true, nth, win::FileFault::kStop);
    const bool stamped = StampPairFile(file, Order(), 3000, &environment_, &error);
    const bool given = win::FileFaultGiven();
    win::DisarmFileFault();
    if (!given) {
      EXPECT_TRUE(stamped) << error;
      EXPECT_EQ(StampOf(kPeerName, Order()), 3000u);
      EXPECT_EQ(flagged(kPeerName), 0);
      break;
    }
    EXPECT_FALSE(stamped);
    const std::uint32_t stamp = StampOf(kPeerName, Order());
    EXPECT_EQ(flagged(kPeerName), stamp == 3000u ? 0 : 2) << "stamp " << stamp;
  }
}

// A whole replacement cut at each of its changes in turn, once or from there on (as a process
// stopped there leaves it): the target is the old file or the whole copy, and every failure is in
// the report, a copy it leaves beside the target included.
TEST_P(DatabasePairTest, AWholeReplacementCutAtEveryChangeLeavesTheOldOrTheNewFileAndSaysWhatFailed) {
  const std::string table = "CREATE TABLE T(ID uint16 not null,Name char(20),primary key(ID))";
  MakeCatalog("Source.wde", {table, "INSERT INTO T VALUES(1,'NEW')", "INSERT INTO T VALUES(2,'ROWS')"});
  const std::string partial = WinPath("Target.wde") + ".tmp";
  for (win::FileFault fault : {win::FileFault::kFail, win::FileFault::kStop}) {
    for (unsigned nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << (fault == win::FileFault::kStop ? "stopped" : "failed") << " at change "
                                      << nth);
      std::filesystem::remove(DataFile("Target.wde.tmp"));
      MakeCatalog("Target.wde", {table, "INSERT INTO T VALUES(1,'OLD')"});
      CNoxDatabase source;
      Open(source, "Source.wde", 0);
      std::string error;
      win::ArmFileStepFault(win::kChangeSteps, nth, fault);
      const bool replaced =
          ReplaceDatabaseWhole(source, WinPath("Target.wde"), Order(), kDataCreator, &environment_, &error);
      const bool given = win::FileFaultGiven();
      win::DisarmFileFault();
      source.Close();

      CNoxDatabase target;
      Open(target, "Target.wde", replaced ? Order() : 0);
      const std::vector<std::string> rows = replaced ? std::vector<std::string>{"1|NEW", "2|ROWS"}
                                                     : std::vector<std::string>{"1|OLD"};
      EXPECT_EQ(Rows(target, "T", {"ID", "Name"}), rows);
      EXPECT_EQ(replaced, error.empty()) << error;
      if (std::filesystem::exists(DataFile("Target.wde.tmp"))) {
        EXPECT_NE(error.find("The unfinished copy " + partial + " is left"), std::string::npos) << error;
      }
      if (!given) {
        EXPECT_TRUE(replaced) << error;
        break;
      }
    }
  }
}

// A pair step that merges, replaces the peer whole and restamps, cut at each of its changes in
// turn: a failure is always in the report, never a merge said done, and one clean run afterwards
// leaves both sides with every change.
TEST_P(DatabasePairTest, APairStepCutAtEveryChangeSaysSoAndTheNextRunCompletesIt) {
  const std::vector<std::string> expected = {"1|FRUITS", "2|PEER", "3|ELSEWHERE"};
  for (unsigned nth = 1;; ++nth) {
    SCOPED_TRACE(testing::Message() << "cut at change " << nth);
    // A small catalogue, so that every change can be cut in turn.
    MakeFoodDB();
    Edit("FoodDB.wde", 0, "INSERT INTO FoodGroup VALUES(2,'GRAINS')");
    Edit("FoodDB.wde", 0, "INSERT INTO FoodGroup VALUES(3,'DAIRY')");
    MakeSynced(false);
    EditElsewhere("update FoodGroup set FoodGroupName = 'ELSEWHERE' where FoodGroupID = 3");
    Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'PEER' where FoodGroupID = 2");

    PairFile desktop{WinPath("FoodDB.wde")};
    PairFile peer{WinPath(kPeerName)};
    std::string error;
    win::ArmFileStepFault(win::kChangeSteps, nth, win::FileFault::kFail);
    const PairOutcome cut = Merge(desktop, peer, true, &error);
    const bool given = win::FileFaultGiven();
    win::DisarmFileFault();
    EXPECT_EQ(cut == PairOutcome::kMerged, error.empty()) << error;
    if (!given) {
      EXPECT_EQ(cut, PairOutcome::kMerged) << error;
      break;
    }
    if (cut == PairOutcome::kMerged) continue;
    EXPECT_EQ(cut, PairOutcome::kFailed);

    PairFile desktopAgain{WinPath("FoodDB.wde")};
    PairFile peerAgain{WinPath(kPeerName)};
    error.clear();
    ASSERT_EQ(Merge(desktopAgain, peerAgain, true, &error), PairOutcome::kMerged) << error;
    EXPECT_EQ(Groups("FoodDB.wde", 0), expected);
    EXPECT_EQ(Groups(kPeerName, Order()), expected);
  }
}

// A recorded pair step killed at each of its changes in turn, the peer's own file fetched again,
// and the desktop then editing or deleting every row the cut run brought in: the next run keeps
// every such edit, brings back no row, and brings in whatever the cut run had not.
TEST_P(DatabasePairTest, ARecordedMergeKilledAtEveryChangeIsEitherNotMergedOrMergedAndRecorded) {
  const std::vector<std::string> desktopEdits = {"1|FRUITS", "2|DESKTOP", "3|DAIRY"};
  const std::vector<std::string> peerEdits = {"1|FRUITS", "2|PEER", "3|DAIRY", "4|NEWPEER"};
  for (unsigned nth = 1;; ++nth) {
    SCOPED_TRACE(testing::Message() << "killed at change " << nth);
    MakePeerEdits();
    const std::string peerOwn = Bytes(kPeerName);
    std::string error;
    win::ArmFileStepFault(win::kChangeSteps, nth, win::FileFault::kStop);
    const PairOutcome cut = MergeRecorded(true, &error);
    const bool given = win::FileFaultGiven();
    win::DisarmFileFault();
    if (!given) {
      EXPECT_EQ(cut, PairOutcome::kMerged) << error;
      break;
    }
    PutBackPeer(peerOwn);
    const bool broughtIn = AllGroups("FoodDB.wde", 0) == peerEdits;
    if (broughtIn) {
      Edit("FoodDB.wde", 0, "update FoodGroup set FoodGroupName = 'DESKTOP' where FoodGroupID = 2");
      Delete("FoodDB.wde", 0, "FoodGroup", "FoodGroupID = 4");
    } else {
      EXPECT_EQ(AllGroups("FoodDB.wde", 0), (std::vector<std::string>{"1|FRUITS", "2|GRAINS", "3|DAIRY"}));
    }

    error.clear();
    ASSERT_EQ(MergeRecorded(false, &error), PairOutcome::kMerged) << error;
    const std::vector<std::string>& expected = broughtIn ? desktopEdits : peerEdits;
    EXPECT_EQ(AllGroups("FoodDB.wde", 0), expected);
    EXPECT_EQ(AllGroups(kPeerName, Order()), expected);
  }
}

// Each companion a run cannot use is set aside under a name that says so, the log says it, and
// the pair merges all the same; a record cut short or naming a table the staged file lacks is
// read for what it says, one naming what is no table of the database is no record to trust.
TEST_P(DatabasePairTest, CompanionsTheRunCannotUseNeverStopThePair) {
  const std::vector<std::string> merged = {"1|FRUITS", "2|PEER", "3|DAIRY", "4|NEWPEER"};
  struct Case {
    const char* what;
    std::string name;                                        // the companion planted, beside the peer or desktop
    std::function<void(const std::string& path)> plant;      // what is put at its name
    bool setAside;                                           // renamed to <name>.unusable
  };
  const auto text = [](const std::string& bytes) {
    return [bytes](const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; };
  };
  const auto folder = [](const std::string& path) { std::filesystem::create_directory(path); };
  const auto dangling = [&](const std::string& path) {
    std::filesystem::create_symlink(DataFile("nowhere"), path);
  };
  const std::string peer = kPeerName;
  const Case cases[] = {
      {"empty merged copy", peer + ".merged", text(""), true},
      {"garbage merged copy", peer + ".merged", text("not a database at all"), true},
      {"empty staged file beside its mark", peer + ".staged",
       [&](const std::string& path) {
         text("")(path);
         text("FoodGroup\n")(DataFile(peer + ".merged-mark"));
       },
       true},
      {"mark cut short", peer + ".merged-mark", text("FoodGr"), false},
      {"mark naming a table the staged file lacks", peer + ".merged-mark", text("Meal\n"), false},
      {"mark naming a table the database lacks", peer + ".merged-mark", text("Meal\nNoSuchTable\n"), true},
      {"mark ending in what starts no table", peer + ".merged-mark", text("FoodGroup\nxyz"), true},
      {"garbage record of a merge under way", "FoodDB.wde.merging", text("FoodDB.peer\nFood"), true},
      {"record of a merge that never ended", "FoodDB.wde.merging", text(WinPath(kPeerName) + "\nFoodGroup\n77\n"),
       false},
      {"folder at the merged copy", peer + ".merged", folder, true},
      {"folder at the staged file", peer + ".staged", folder, true},
      {"folder at the mark", peer + ".merged-mark", folder, true},
      {"folder at the record", "FoodDB.wde.merging", folder, true},
      {"folder at the mark, one set aside before",
       peer + ".merged-mark",
       [&](const std::string& path) {
         folder(path + ".unusable");
         folder(path);
       },
       true},
      {"link to nothing at the staged file", peer + ".staged", dangling, true},
      {"link to nothing at the mark", peer + ".merged-mark", dangling, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakePeerEdits();
    c.plant(DataFile(c.name));
    std::string error;
    std::string log;
    ASSERT_EQ(MergeRecorded(false, &error, &log), PairOutcome::kMerged) << error;
    EXPECT_EQ(AllGroups("FoodDB.wde", 0), merged);
    EXPECT_EQ(AllGroups(kPeerName, Order()), merged);
    std::error_code ignored;
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(DataFile(c.name + ".unusable"), ignored)),
              c.setAside);
    EXPECT_EQ(log.find(c.name) != std::string::npos, c.setAside) << log;
    // Whatever was set aside, the next run finds nothing in its way.
    error.clear();
    EXPECT_EQ(MergeRecorded(false, &error), PairOutcome::kMerged) << error;
  }
}

// A run cut after a table's merge left the staged file and its mark; the next run meets a full
// disk while it builds the merged copy from them. It fails with the system's code on the desktop's
// file, so that each program says where and why and what to do, and merges once there is room.
TEST_P(DatabasePairTest, AFullDiskWhileTheMergedCopyIsBuiltIsSaidInTheSystemsWords) {
  const std::string peer = kPeerName;
  RemoveCompanions();
  MakeFoodDB();
  Edit("FoodDB.wde", 0, "INSERT INTO FoodGroup VALUES(2,'GRAINS')");
  Edit("FoodDB.wde", 0, "INSERT INTO FoodGroup VALUES(3,'DAIRY')");
  MakeSynced(false);
  std::filesystem::copy_file(DataFile(peer), DataFile(peer + ".staged"));
  std::ofstream(DataFile(peer + ".merged-mark"), std::ios::binary) << "FoodGroup\n";
  Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'PEER' where FoodGroupID = 2");
  const std::vector<std::string> before = AllGroups("FoodDB.wde", 0);

  std::pair<PairFile, PairFile> files{PairFile{WinPath("FoodDB.wde")}, PairFile{WinPath(kPeerName)}};
  std::string error;
  win::ArmFileFault(true, 1, win::FileFault::kFull);
  const PairOutcome full = MergeRecorded(false, &error, nullptr, kConflictDesktopWins, &files);
  const bool given = win::FileFaultGiven();
  win::DisarmFileFault();
  ASSERT_TRUE(given);
  EXPECT_EQ(full, PairOutcome::kFailed);
  EXPECT_NE(error.find(".merged"), std::string::npos) << error;
  EXPECT_EQ(PairFailureWords(files.first, files.second, Peer(), "FoodDB", true),
            WinPath("FoodDB.wde") +
                " on the desktop: There is no space left on the disk. Make room on the desktop's disk and "
                "synchronize again.");
  EXPECT_EQ(AllGroups("FoodDB.wde", 0), before);

  error.clear();
  ASSERT_EQ(MergeRecorded(false, &error), PairOutcome::kMerged) << error;
  const std::vector<std::string> merged = {"1|FRUITS", "2|PEER", "3|DAIRY"};
  EXPECT_EQ(AllGroups("FoodDB.wde", 0), merged);
  EXPECT_EQ(AllGroups(kPeerName, Order()), merged);
}

// A run killed at each change until it has cleared a companion's name of what is no file of ours
// leaves that in place or the word that the peer's marks cannot be told written, never neither;
// the next run merges. The same for what stands at a word's own name.
TEST_P(DatabasePairTest, WhatIsSetAsideNeverGoesBeforeItsWordIsWritten) {
  const std::vector<std::string> merged = {"1|FRUITS", "2|PEER", "3|DAIRY", "4|NEWPEER"};
  const std::string peer = kPeerName;
  const std::string peerWord = peer + ".merged-unknown";
  const std::string desktopWord = "FoodDB.wde.merged-unknown";
  const auto folder = [](const std::string& path) { std::filesystem::create_directory(path); };
  const auto dangling = [&](const std::string& path) { std::filesystem::create_symlink(DataFile("nowhere"), path); };
  const auto holds = [&](const std::string& name) {
    std::error_code ignored;
    return std::filesystem::symlink_status(DataFile(name), ignored).type();
  };
  struct Case {
    const char* what;
    std::string name;                                    // where it is planted
    std::function<void(const std::string& path)> plant;  // a folder or a link to nothing
    std::string word;                                    // the word that must stand once it is gone
  };
  const Case cases[] = {
      {"link to nothing at the staged file", peer + ".staged", dangling, peerWord},
      {"link to nothing at the mark", peer + ".merged-mark", dangling, peerWord},
      {"link to nothing at the record", "FoodDB.wde.merging", dangling, desktopWord},
      {"folder at the peer's word", peerWord, folder, peerWord},
      {"link to nothing at the peer's word", peerWord, dangling, peerWord},
      {"folder at the desktop's word", desktopWord, folder, desktopWord},
  };
  for (const Case& c : cases) {
    for (unsigned nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << c.what << ", killed at change " << nth);
      MakePeerEdits();
      c.plant(DataFile(c.name));
      const auto planted = holds(c.name);
      std::string error;
      win::ArmFileStepFault(win::kChangeSteps, nth, win::FileFault::kStop);
      (void)MergeRecorded(false, &error);
      const bool given = win::FileFaultGiven();
      win::DisarmFileFault();
      // Past the cut that found it gone, no later cut tells more.
      const bool gone = holds(c.name) != planted;
      EXPECT_TRUE(!gone || holds(c.word) == std::filesystem::file_type::regular);
      error.clear();
      ASSERT_EQ(MergeRecorded(false, &error), PairOutcome::kMerged) << error;
      EXPECT_EQ(AllGroups("FoodDB.wde", 0), merged);
      EXPECT_EQ(AllGroups(kPeerName, Order()), merged);
      if (!given || gone) break;
    }
  }
}

// A run merged the peer's rows into the desktop and was cut before the peer took the merged
// copy; then the companion that says so is damaged and set aside. A desktop edit or deletion of a
// row that run brought in, made before the next run, is kept, no row comes back, and a peer edit
// the run never merged still crosses, even under a rule that lets the peer win a conflict. Each
// run that ends is completed as the programs complete it: both files stamped, the companions gone.
TEST_P(DatabasePairTest, APeerMarkWhoseMergeCannotBeToldNeverUndoesALaterEdit) {
  const std::string peer = kPeerName;
  const std::vector<std::string> peerEdits = {"1|FRUITS", "2|PEER", "3|DAIRY", "4|NEWPEER"};
  enum class Left { kMark, kStaged, kMergedCopy, kMergingRecord };
  struct Damage {
    const char* what;
    Left left;         // what the cut run leaves
    std::string name;  // the companion then damaged
    bool folder;       // a folder in its place, else garbage bytes
  };
  const Damage damages[] = {
      {"mark", Left::kMark, peer + ".merged-mark", true},
      {"mark of readable garbage", Left::kMark, peer + ".merged-mark", false},
      {"staged file", Left::kStaged, peer + ".staged", false},
      {"merged copy", Left::kMergedCopy, peer + ".merged", false},
      {"record of the merge under way", Left::kMergingRecord, "FoodDB.wde.merging", false},
  };
  struct Change {
    const char* what;
    std::function<void()> make;
    std::vector<std::string> expected;
  };
  const Change changes[] = {
      {"desktop edit",
       [&] { Edit("FoodDB.wde", 0, "update FoodGroup set FoodGroupName = 'DESKTOP' where FoodGroupID = 2"); },
       {"1|FRUITS", "2|DESKTOP", "3|DAIRY", "4|NEWPEER"}},
      {"desktop delete", [&] { Delete("FoodDB.wde", 0, "FoodGroup", "FoodGroupID = 4"); },
       {"1|FRUITS", "2|PEER", "3|DAIRY"}},
      {"peer edit again of a row the cut run brought in",
       [&] { Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'AGAIN' where FoodGroupID = 2"); },
       {"1|FRUITS", "2|AGAIN", "3|DAIRY", "4|NEWPEER"}},
      {"peer edit not yet merged",
       [&] { Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'LATER' where FoodGroupID = 3"); },
       {"1|FRUITS", "2|PEER", "3|LATER", "4|NEWPEER"}},
  };
  // The pair step as the programs run it, then what they do once the peer holds the data.
  const auto cleanRun = [&](std::string* log) {
    std::string error;
    ASSERT_EQ(MergeRecorded(false, &error, log, kConflictHandheldWins), PairOutcome::kMerged) << error;
    const std::uint32_t stamp = NextSyncStamp(StampOf("FoodDB.wde", 0), StampOf(kPeerName, Order()));
    PairFile desktop{WinPath("FoodDB.wde")};
    PairFile peerFile{WinPath(kPeerName)};
    ASSERT_TRUE(StampPairFile(peerFile, Order(), stamp, &environment_, &error)) << error;
    ASSERT_TRUE(PeerCompanions(WinPath(kPeerName), Order(), &environment_).Drop(&error)) << error;
    ASSERT_TRUE(StampPairFile(desktop, 0, stamp, &environment_, &error)) << error;
  };
  // The pair's files and their companions as a name holds them.
  const auto pairFiles = [&] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& file : std::filesystem::directory_iterator(DataFile(""))) {
      const std::string name = file.path().filename().string();
      if (name.starts_with(kPeerName) || name.starts_with("FoodDB.wde")) files.emplace_back(name, Bytes(name));
    }
    return files;
  };
  for (const Damage& damage : damages) {
    // What the cut run left, made once for every change.
    MakePeerEdits();
    const std::string peerOwn = Bytes(kPeerName);
    std::string error;
    if (damage.left == Left::kMergingRecord) {
      // Killed once the first table's merge ended, before the mark names it.
      for (unsigned nth = 1; !(Exists(damage.name) && AllGroups("FoodDB.wde", 0) == peerEdits); ++nth) {
        ASSERT_LT(nth, 200u) << "no cut leaves the record of an ended merge";
        MakePeerEdits();
        win::ArmFileStepFault(win::kChangeSteps, nth, win::FileFault::kStop);
        (void)MergeRecorded(true, &error);
        win::DisarmFileFault();
      }
    } else {
      ASSERT_EQ(MergeRecorded(true, &error), PairOutcome::kMerged) << error;
    }
    ASSERT_EQ(AllGroups("FoodDB.wde", 0), peerEdits);
    PutBackPeer(peerOwn);
    if (damage.left == Left::kMergedCopy) {
      // A second run cut once it kept what the first one merged.
      std::string log;
      ASSERT_EQ(PeerCompanions(WinPath(kPeerName), Order(), &environment_).Keep(kFoodMergeTables, &log, &error),
                CompanionResult::kKept) << error;
    }
    ASSERT_TRUE(Exists(damage.name));
    const auto left = pairFiles();
    for (const Change& change : changes) {
      SCOPED_TRACE(testing::Message() << damage.what << ", " << change.what);
      RemoveCompanions();
      for (const auto& [name, bytes] : left) std::ofstream(DataFile(name), std::ios::binary | std::ios::trunc) << bytes;
      std::filesystem::remove(DataFile(damage.name));
      if (damage.folder) {
        std::filesystem::create_directory(DataFile(damage.name));
      } else {
        std::ofstream(DataFile(damage.name), std::ios::binary) << "not what it was";
      }
      change.make();

      std::string log;
      cleanRun(&log);
      EXPECT_NE(log.find(damage.name), std::string::npos) << log;
      EXPECT_TRUE(std::filesystem::exists(DataFile(damage.name + ".unusable")));
      EXPECT_EQ(AllGroups("FoodDB.wde", 0), change.expected);
      EXPECT_EQ(AllGroups(kPeerName, Order()), change.expected);
      // Settled: a later run changes nothing, and later edits on either side cross as ever.
      cleanRun(nullptr);
      EXPECT_EQ(AllGroups("FoodDB.wde", 0), change.expected);
      EXPECT_EQ(AllGroups(kPeerName, Order()), change.expected);
      Edit(kPeerName, Order(), "update FoodGroup set FoodGroupName = 'AFTER' where FoodGroupID = 1");
      cleanRun(nullptr);
      std::vector<std::string> after = change.expected;
      after[0] = "1|AFTER";
      EXPECT_EQ(AllGroups("FoodDB.wde", 0), after);
      EXPECT_EQ(AllGroups(kPeerName, Order()), after);
    }
  }
}

// What a cut run leaves before its renames goes with the next run; the pair's files, their
// companions and every other name stay.
TEST_P(DatabasePairTest, TheNextRunRemovesWhatCutRunsLeftAndOnlyThat) {
  MakePeerEdits();
  const std::string peer = kPeerName;
  const std::vector<std::string> left = {peer + ".tmp", peer + ".merged.tmp", peer + ".12-3.tmp",
                                         peer + ".staged.77-1.tmp", peer + ".merged.tmp.4-2.tmp",
                                         peer + ".tmp.9-9.tmp"};
  const std::vector<std::string> kept = {peer + ".merged-mark.tmp", peer + ".x-1.tmp", peer + ".12-3.tmp.bak",
                                         peer + "x.tmp",           "FoodDB.wde.tmp",  "FoodDB.wde.5-5.tmp",
                                         peer + ".merged.unusable"};
  for (const std::string& name : left) std::ofstream(DataFile(name)) << "x";
  for (const std::string& name : kept) std::ofstream(DataFile(name)) << "x";
  std::string error;
  ASSERT_EQ(MergeRecorded(false, &error), PairOutcome::kMerged) << error;
  for (const std::string& name : left) EXPECT_FALSE(Exists(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(Exists(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Peers, DatabasePairTest, ::testing::Values(MergePeer::kHandheld, MergePeer::kDevice),
                         [](const ::testing::TestParamInfo<MergePeer>& info) {
                           return info.param == MergePeer::kHandheld ? "HandheldMirror" : "DeviceCopy";
                         });

TEST_F(CatalogTest, StaleDailyFilesGoByTheirPlanAndSuffixOnly) {
  const std::vector<std::string> all = {"DailyDB0.wde",     "DailyDB12.wde", "DailyDB12.wde.dev", "DailyDB3.pde",
                                        "DailyDB3.wde",     "DailyDB3.wde.dev", "DailyDB3.txt",  "DailyDB007.wde",
                                        "DailyDBx.wde.dev", "DailyDB4.dat"};
  for (const std::string& name : all) std::ofstream(DataFile(name)) << "x";
  const char* const suffixes[] = {".wde", ".wde.dev", ".pde"};
  std::vector<std::string> failures;
  RemoveStaleDailyFiles(kFolder, {12}, suffixes, &failures);
  EXPECT_TRUE(failures.empty());
  std::vector<std::string> left;
  for (const auto& file : std::filesystem::directory_iterator(DataFile(""))) {
    const std::string name = file.path().filename().string();
    if (name.rfind("DailyDB", 0) == 0) left.push_back(name);
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"DailyDB0.wde", "DailyDB007.wde", "DailyDB12.wde", "DailyDB12.wde.dev",
                                            "DailyDB3.txt", "DailyDB4.dat", "DailyDBx.wde.dev"}));
}

}  // namespace
}  // namespace tv::test
