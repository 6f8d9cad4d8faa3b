// The shipped catalogues through the installed programs: Palm Desktop made by the HotSync host,
// the build's setup folder run with an answers file, the installed HotSync Manager and conduit.
// Edits go the way people make them: noxsql on the desktop's file as the desktop program would,
// pdbtool export / noxsql --handheld / pdbtool import on the handheld's database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

#if defined(TV_NOXSQL_PATH) && defined(TV_PDBTOOL_PATH)

namespace {

namespace fs = std::filesystem;

constexpr char kProgramFolder[] = "drive_c/Program Files/Trimvantage/";
constexpr char kQueuedFood[] = "drive_c/Palm/Ann/Install/FoodDB.pdb";

// The text as one word of a shell command line.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class ShippedCataloguesSyncTest : public testing::Test {
 protected:
  void SetUp() override {
    const tv::test::ProgramRun added = Run(HOTSYNC_HOST, {"--add-user", "Ann"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    std::ofstream(File("drive_c/answers.ini"), std::ios::binary)
        << "[Answers]\r\nAcceptLicence=1\r\nTargetFolder=C:\\Program Files\\Trimvantage\r\nLaunch=0\r\n";
    Install();
  }

  tv::test::ProgramRun Run(const std::string& program, const std::vector<std::string>& args) {
    return tv::test::RunProgram(
        program, args,
        {{"TRIMVANTAGE_PREFIX", prefix_.path()}, {"QT_QPA_PLATFORM", "offscreen"}, tv::test::kNoReadingPauses},
        output_.path());
  }
  // A command line of the build's tools; its standard output.
  std::string Shell(const std::string& command) {
    const tv::test::ProgramRun run = Run("/bin/sh", {"-c", command});
    EXPECT_EQ(run.exitCode, 0) << command << "\n" << run.out << run.err;
    return run.out;
  }
  std::string File(const std::string& relative) const { return prefix_.file(relative); }

  void Install() {
    const tv::test::ProgramRun setup = Run(std::string(TV_SETUP_FOLDER) + "/Setup", {"-aC:\\answers.ini"});
    ASSERT_EQ(setup.exitCode, 0) << setup.err;
  }
  // Ann's HotSync with the installed HotSync Manager; what it printed.
  std::string HotSync() {
    const tv::test::ProgramRun sync = Run(File("drive_c/Palm/hotsync-host"), {"--user", "Ann"});
    EXPECT_EQ(sync.exitCode, 0) << sync.out << sync.err;
    EXPECT_NE(sync.out.find("OpenConduit result: 0"), std::string::npos) << sync.out;
    return sync.out;
  }

  // Statements on the desktop's food catalogue, as the desktop program makes them.
  std::string Desktop(const std::string& statements) {
    return Shell("printf '%s\\n' " + Quote(statements) + " | " + Quote(TV_NOXSQL_PATH) + " " +
                 Quote(File(std::string(kProgramFolder) + "FoodDB.wde")));
  }
  // Statements on the handheld's food catalogue, as the handheld application makes them.
  std::string Handheld(const std::string& statements) {
    const std::string pdb = File("handheld/Ann/ram/FoodDB.pdb");
    const std::string engineFile = File("food.hh");
    Shell(Quote(TV_PDBTOOL_PATH) + " export " + Quote(pdb) + " " + Quote(engineFile));
    const std::string out =
        Shell("printf '%s\\n' " + Quote(statements) + " | " + Quote(TV_NOXSQL_PATH) + " --handheld " + Quote(engineFile));
    Shell(Quote(TV_PDBTOOL_PATH) + " import " + Quote(engineFile) + " " + Quote(pdb));
    fs::remove(engineFile);
    fs::remove(engineFile + ".pdbinfo");
    return out;
  }

  tv::test::ScopedPrefix prefix_;
  tv::test::TempDir output_;
};

constexpr char kMilk[] = ".select Food | FoodName = 'WHOLE MILK'";

// A shipped food edited on the desktop before the first HotSync is what both sides hold after it.
TEST_F(ShippedCataloguesSyncTest, ADesktopEditOfAShippedFoodReachesTheHandheld) {
  const std::string shipped = Desktop(kMilk);
  ASSERT_NE(shipped.find("WHOLE MILK|"), std::string::npos) << shipped;
  Desktop("update Food set Calories = 150.5 where FoodName = 'WHOLE MILK'");
  const std::string edited = Desktop(kMilk);
  ASSERT_NE(edited, shipped);
  HotSync();
  EXPECT_FALSE(fs::exists(File(kQueuedFood))) << "the shipped catalogue went onto the handheld first";
  EXPECT_EQ(Desktop(kMilk), edited);
  EXPECT_EQ(Handheld(kMilk), edited);
}

// Installing again queues the catalogues again; a food made on the handheld and not synced yet
// survives the next HotSyncs, while the queued catalogue waits and then goes on.
TEST_F(ShippedCataloguesSyncTest, InstallingAgainLosesNoFoodMadeOnTheHandheld) {
  HotSync();
  const std::string made = ".select Food | FoodName = 'HANDHELD SOUP'";
  Handheld("insert into Food values(1,101,'HANDHELD SOUP',1,1,90,1,0,3,12,1,2,0,400)");
  const std::string soup = Handheld(made);
  ASSERT_NE(soup.find("HANDHELD SOUP|"), std::string::npos) << soup;

  Install();
  ASSERT_TRUE(fs::exists(File(kQueuedFood)));
  const std::string first = HotSync();
  EXPECT_NE(first.find("FoodDB.pdb waits"), std::string::npos) << first;
  EXPECT_EQ(Handheld(made), soup);
  EXPECT_EQ(Desktop(made), soup);

  const std::string second = HotSync();
  EXPECT_FALSE(fs::exists(File(kQueuedFood))) << second;
  EXPECT_EQ(Handheld(made), soup);
  EXPECT_EQ(Desktop(made), soup);
}

}  // namespace

#endif
