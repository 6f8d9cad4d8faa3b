// What cut sync runs leave beside the desktop's databases, and the sweep the next run makes under
// the folder's sync lock: it removes those files, and nothing a person or a living process keeps
// under a name like theirs.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "desktop/sync/DatabasePair.h"
#include "desktop/sync/TableMerge.h"
#include "platform/win/SyncRunLock.h"
#include "platform/win/WinFile.h"
#include "tests/desktop/data/CatalogTestFixture.h"
#include "tests/support/DesktopLeftovers.h"

namespace tv::test {
namespace {

namespace fs = std::filesystem;

class DesktopLeftoversTest : public CatalogTest {
 protected:
  // The names in the data folder beside the desktop's food database, its device copy's aside.
  std::set<std::string> Beside() const {
    std::set<std::string> names;
    for (const auto& file : fs::directory_iterator(DataFile(""))) {
      const std::string name = file.path().filename().string();
      if (name.starts_with("FoodDB.wde") && !name.starts_with("FoodDB.wde.dev")) names.insert(name);
    }
    return names;
  }
  void Sweep() {
    const SyncRunLock lock(kFolder);
    ASSERT_TRUE(lock.Held());
    std::string log;
    SweepDesktopLeftovers(lock, kFolder, &log);
    EXPECT_TRUE(log.empty()) << log;
  }
};

// A pair step that gives the desktop a whole copy of the device's database, killed at each of its
// changes in turn: each cut leaves the copy it was writing beside the desktop's file, and the
// sweep that follows removes it.
TEST_F(DesktopLeftoversTest, ACutRunsCopyBesideTheDesktopFileGoesWithTheNextSweep) {
  MakeFoodDB();
  fs::rename(DataFile("FoodDB.wde"), DataFile("FoodDB.wde.dev"));
  const std::string device = Bytes("FoodDB.wde.dev");
  std::set<std::string> left;
  for (unsigned nth = 1;; ++nth) {
    SCOPED_TRACE(testing::Message() << "killed at change " << nth);
    for (const auto& file : fs::directory_iterator(DataFile(""))) {
      if (file.path().filename().string().starts_with("FoodDB.wde")) fs::remove(file.path());
    }
    std::ofstream(DataFile("FoodDB.wde.dev"), std::ios::binary) << device;
    const pid_t child = fork();
    if (child == 0) {
      win::ArmFileStepFault(win::kChangeSteps, nth, win::FileFault::kEnd);
      PairFile desktop{WinPath("FoodDB.wde")};
      PairFile copy{WinPath("FoodDB.wde.dev")};
      PairRules rules;
      rules.peer = MergePeer::kDevice;
      rules.tables = kFoodMergeTables;
      rules.markMerged = true;
      rules.restamp = false;
      std::string error;
      _exit(MergeDatabasePair(desktop, copy, rules, &environment_, &error) == PairOutcome::kMerged ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) {
      EXPECT_EQ(Beside(), std::set<std::string>{"FoodDB.wde"});
      break;
    }
    ASSERT_EQ(WEXITSTATUS(status), win::kEndedAtFault);
    std::set<std::string> cut = Beside();
    const bool whole = cut.erase("FoodDB.wde") > 0;
    left.insert(cut.begin(), cut.end());
    Sweep();
    EXPECT_EQ(Beside(), whole ? std::set<std::string>{"FoodDB.wde"} : std::set<std::string>{});
  }
  // The copy under its own name, and under the engine's name while it was built.
  EXPECT_TRUE(left.count("FoodDB.wde.tmp")) << testing::PrintToString(left);
  EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& name) {
    return name.starts_with("FoodDB.wde.tmp.") && name.ends_with(".tmp");
  })) << testing::PrintToString(left);
}

// Only what a sync run writes goes, and only while the sweep holds the lock: a person's file of a
// like name, the desktop program's own database being built, a copy a living process builds, a
// database's journal and the record of a merge under way all stay.
TEST_F(DesktopLeftoversTest, TheSweepRemovesOnlyWhatSyncRunsLeft) {
  MakeFoodDB();
  const std::string ended = EndedProcessId();
  const std::string living = std::to_string(getpid());
  const std::vector<std::string> left = {"FoodDB.wde.tmp",
                                         "FoodDB.wde.tmp-journal",
                                         "FoodDB.wde.tmp." + ended + "-3.tmp",
                                         "UserDB.wde.tmp." + ended + "-1.tmp-journal",
                                         "DailyDB2.wde.tmp",
                                         "FoodDB.wde.merging.partial"};
  const std::vector<std::string> kept = {"FoodDB.wde.tmp.bak",
                                         "FoodDB.wde.tmpx",
                                         "FoodDB.wde." + ended + "-1.tmp",
                                         "FoodDB.wde.tmp." + living + "-2.tmp",
                                         "FoodDB.wde.tmp.x-2.tmp",
                                         "FoodDB.wde-journal",
                                         "FoodDB.wde.merging",
                                         "Notes.wde.tmp",
                                         "DailyDB02.wde.tmp"};
  for (const std::string& name : left) std::ofstream(DataFile(name)) << "x";
  for (const std::string& name : kept) std::ofstream(DataFile(name)) << "x";
  {
    // Another run holds the folder: nothing goes.
    const SyncRunLock other(kFolder);
    ASSERT_TRUE(other.Held());
    const SyncRunLock refused(kFolder);
    ASSERT_FALSE(refused.Held());
    std::string log;
    SweepDesktopLeftovers(refused, kFolder, &log);
    for (const std::string& name : left) EXPECT_TRUE(Exists(name)) << name;
  }
  Sweep();
  for (const std::string& name : left) EXPECT_FALSE(Exists(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(Exists(name)) << name;
  EXPECT_TRUE(Exists("FoodDB.wde"));
}

}  // namespace
}  // namespace tv::test
