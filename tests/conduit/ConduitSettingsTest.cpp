// The conduit's settings file and error log: the line reader's cases, the file read into the list
// and written back, the install folder from the uninstall key (and the current folder without
// it), the data folder, the conflict rule the run takes from the list, and the error log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
#include <utility>

#include "conduit/ConduitSettings.h"
#include "conduit/RunReport.h"
#include "desktop/sync/TableMerge.h"
#include "platform/win/WinFile.h"
#include "tests/conduit/InstallFolder.h"

namespace tv::test {
namespace {

using Parsed = std::optional<std::pair<std::string, std::string>>;

// A line gives a pair only if text is left for it once the comment from `$` on is dropped and the
// blanks and line ends round key and value are trimmed. Blanks inside a value stay, as in `Program
// Files`. The second equals sign ends the value, so `a=b=c` gives `b` and loses `c`.
TEST(ConduitSettings, LineReaderTakesKeyAndValueUpToTheCommentAndTheSecondEquals) {
  const struct {
    const char* line;
    Parsed expected;
  } cases[] = {
      {"   ConflictResolutionType = 1    $ the handheld wins", std::pair{"ConflictResolutionType", "1"}},
      {"a=b=c", std::pair{"a", "b"}},
      {"\t ConduitVersion=257\r\n", std::pair{"ConduitVersion", "257"}},
      {"AccessDatabaseFilePath = C:\\Program Files\\Trimvantage\n",
       std::pair{"AccessDatabaseFilePath", "C:\\Program Files\\Trimvantage"}},
      {"$ a comment line", std::nullopt},
      {"  \t$ConflictResolutionType = 1", std::nullopt},
      {"\r\n", std::nullopt},
      {"", std::nullopt},
      {"    ", std::nullopt},
      {"  =  $", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseSettingsLine(c.line), c.expected) << "line: " << c.line;
  }
}

TEST(ConduitSettings, FileIsReadIntoTheListAndWrittenBackOneKeyALine) {
  InstallFolder install;
  // The text mixes CR LF and LF line ends, and its last line has none, so a reader that needs a
  // line end to accept a line would lose `a`.
  install.Write(kConduitSettingsFile,
                "  conflictResolutionType = 1   $ chosen in the dialog\r\n"
                "$ nothing here\n"
                "\n"
                "ConduitVersion=257\n"
                "a=b=c");
  ASSERT_TRUE(LoadSettings(kConduitSettingsFile));
  EXPECT_EQ(GetSetting("ConflictResolutionType"), "1") << "keys are compared without case";
  // The key asked for is trimmed as well as compared without case.
  EXPECT_EQ(GetSetting("  CONDUITVERSION "), "257");
  EXPECT_EQ(GetSetting("a"), "b");
  EXPECT_EQ(GetSetting("nothing"), std::nullopt);

  // The existing entry is changed in place and the value is stored trimmed. The blank before each
  // line end in the expected file comes from the writer, not from this value.
  SetSetting("ConflictResolutionType", " 0 ");
  SetSetting(kDataFolderKey, "C:\\Data");
  // An empty value or an empty key adds no entry, so neither call leaves a trace in the file
  // below.
  SetSetting("ignored", "");
  SetSetting("", "ignored");
  ASSERT_TRUE(SaveSettings(kConduitSettingsFile));
  // The key keeps its spelling from the file; a new key goes first.
  EXPECT_EQ(install.Read(kConduitSettingsFile),
            "AccessDatabaseFilePath = C:\\Data \n"
            "conflictResolutionType = 0 \n"
            "ConduitVersion = 257 \n"
            "a = b \n");

  // What was written reads back as the same list.
  FreeSettings();
  // The list has to be empty here, or the reload below could pass on entries still in memory.
  EXPECT_EQ(GetSetting("a"), std::nullopt);
  ASSERT_TRUE(LoadSettings(kConduitSettingsFile));
  // Loading must keep the file's order even though SetSetting puts a new key first. A load that
  // put each line in front would turn the list round with every load and save.
  ASSERT_TRUE(SaveSettings(kConduitSettingsFile));
  EXPECT_EQ(install.Read(kConduitSettingsFile),
            "AccessDatabaseFilePath = C:\\Data \nconflictResolutionType = 0 \nConduitVersion = 257 \na = b \n");
}

TEST(ConduitSettings, LongValuesAreCutAtTheStoredLength) {
  InstallFolder install;
  // The cut is silent: of 300 characters the first 255 are kept.
  SetSetting("Long", std::string(300, 'v').c_str());
  EXPECT_EQ(GetSetting("Long"), std::string(255, 'v'));
}

TEST(ConduitSettings, MissingFileLeavesEveryKeyAbsentAndTheRuleNeither) {
  InstallFolder install;
  EXPECT_FALSE(LoadSettings(kConduitSettingsFile));
  EXPECT_EQ(GetSetting(kConflictResolutionKey), std::nullopt);
  EXPECT_EQ(ConflictRuleFromSettings(), kConflictNeither);
}

TEST(ConduitSettings, ConflictRuleOfEachStoredValue) {
  InstallFolder install;
  const struct {
    const char* value;
    int rule;
  } cases[] = {{"0", kConflictDesktopWins}, {"1", kConflictHandheldWins}, {"2", kConflictNeither},
               {"7", kConflictNeither},     {"abc", kConflictNeither},  {"1x", kConflictNeither}};
  // Each pass replaces the value of the same key. The whole value has to be a known number: a
  // parser that stops at the first bad character would take `1x` for 1 and let the handheld win,
  // and one that reads `abc` as 0 would let the desktop win.
  for (const auto& c : cases) {
    SetSetting(kConflictResolutionKey, c.value);
    EXPECT_EQ(ConflictRuleFromSettings(), c.rule) << c.value;
  }
}

TEST(ConduitSettings, InstallPathComesFromTheUninstallKeyOnly) {
  InstallFolder install(false);
  EXPECT_EQ(GetInstallPath(), std::nullopt);
  InstallFolder::SetInstallPath("");
  EXPECT_EQ(GetInstallPath(), std::nullopt) << "an empty value names no folder";
  InstallFolder::SetInstallPath(kInstallFolder);
  EXPECT_EQ(GetInstallPath(), kInstallFolder);
  // The data folder setting never moves the settings file.
  SetSetting(kDataFolderKey, "C:\\Elsewhere");
  ASSERT_TRUE(SaveSettings(kConduitSettingsFile));
  // Read looks in the install folder, so finding the text there shows that the save ignored the
  // folder the setting names.
  EXPECT_EQ(install.Read(kConduitSettingsFile), "AccessDatabaseFilePath = C:\\Elsewhere \n");
}

// Changes the working folder for one test.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::string& folder) {
    // The old folder must be fetched before the change, since the destructor returns to it.
    EXPECT_NE(getcwd(previous_, sizeof previous_), nullptr);
    EXPECT_EQ(chdir(folder.c_str()), 0);
  }
  ~ScopedWorkingFolder() { EXPECT_EQ(chdir(previous_), 0); }

 private:
  char previous_[PATH_MAX] = {};
};

TEST(ConduitSettings, WithoutInstallPathTheSettingsLiveInTheCurrentFolderAndNothingIsLogged) {
  InstallFolder install(false);
  // Declared after `install`, this is destroyed first, so the process has left the folder before
  // `install` is torn down.
  ScopedWorkingFolder here(install.File(""));
  install.Write(kConduitSettingsFile, "ConflictResolutionType=1\n");

  ASSERT_TRUE(LoadSettings(kConduitSettingsFile));
  EXPECT_EQ(GetSetting(kConflictResolutionKey), "1");
  // This call also stores the folder it found, which is why the file saved next begins with an
  // AccessDatabaseFilePath line that was never set here.
  EXPECT_EQ(GetDataFolder(), kInstallFolder) << "the current folder, in Windows form";
  ASSERT_TRUE(SaveSettings(kConduitSettingsFile));
  EXPECT_EQ(install.Read(kConduitSettingsFile),
            "AccessDatabaseFilePath = C:\\Program Files\\Trimvantage \nConflictResolutionType = 1 \n");

  OpenConduitErrorLog();
  LogConduitError("ZentrivexIO", 223, "not written");
  // Read gives `<missing>` for a file that does not exist: the log was not even created, and
  // logging without an open log does nothing.
  EXPECT_EQ(install.Read(kConduitErrorLogFile), "<missing>");
}

TEST(ConduitSettings, DataFolderIsTheStoredOneElseTheInstallPathWithoutTrailingBackslash) {
  InstallFolder install(false);
  InstallFolder::SetInstallPath("C:\\Program Files\\Trimvantage\\");
  EXPECT_EQ(GetDataFolder(), kInstallFolder);
  EXPECT_EQ(GetSetting(kDataFolderKey), kInstallFolder) << "stored for the next call";

  // A stored folder wins over the install path. Its trailing backslash is dropped too, and the
  // shortened form replaces the stored one.
  SetSetting(kDataFolderKey, "D:\\Data\\");
  EXPECT_EQ(GetDataFolder(), "D:\\Data");
  EXPECT_EQ(GetSetting(kDataFolderKey), "D:\\Data");
}

TEST(ConduitSettings, ErrorLogAppendsOneLinePerErrorAndIsHeldWhileOpen) {
  InstallFolder install;
  install.Write(kConduitErrorLogFile, "earlier\r\n");
  OpenConduitErrorLog();
  LogConduitError("ZentrivexIO", 223, "The card database does not open.");
  // A null text writes no line at all: the expected log goes straight from the first error to the
  // long one.
  LogConduitError("ZentrivexConduit", 233, nullptr);
  LogConduitError("ZentrivexConduit", 233, std::string(2000, 'x').c_str());

  // Nobody else writes to it while the conduit holds it, and anyone may once it is closed.
  const std::string path = std::string(kInstallFolder) + "\\" + kConduitErrorLogFile;
  const auto othersCanWrite = [&path] {
    // Share mode 0 makes this open fail while the conduit has the log open for writing.
    // OPEN_ALWAYS does not truncate, so the log's text survives for the comparison below.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    CloseHandle(other);
    return true;
  };
  EXPECT_FALSE(othersCanWrite());
  CloseConduitErrorLog();
  EXPECT_TRUE(othersCanWrite());

  const std::string prefix = "File is:ZentrivexConduit, Line at:233, Error Info:";
  // A line is cut to 1021 characters before its line end is added. The prefix takes 50, so 971 of
  // the 2000 `x` remain, and with CR LF the line has 1023.
  const std::string longLine = prefix + std::string(1021 - prefix.size(), 'x') + "\r\n";
  EXPECT_EQ(install.Read(kConduitErrorLogFile),
            "earlier\r\nFile is:ZentrivexIO, Line at:223, Error Info:The card database does not open.\r\n" + longLine);
  EXPECT_EQ(longLine.size(), 1023u);
}

TEST(ConduitSettings, RunFailureIsLoggedAndKept) {
  InstallFolder install;
  OpenConduitErrorLog();
  // Show does nothing here, which leaves the log line and the kept text as the effects to check.
  class Silent : public RunReport {
    void Show(const std::string&, int) override {}
  } report;
  EXPECT_FALSE(report.Failed());
  report.Failure("ZentrivexConduit", 233, "Copy of FoodDB failed.");
  CloseConduitErrorLog();
  EXPECT_TRUE(report.Failed());
  // The report keeps the message alone; the source name and the number 233 appear only in the log
  // line.
  EXPECT_EQ(report.Failures(), std::vector<std::string>{"Copy of FoodDB failed."});
  EXPECT_EQ(install.Read(kConduitErrorLogFile), "File is:ZentrivexConduit, Line at:233, Error Info:Copy of FoodDB failed.\r\n");
}

}  // namespace
}  // namespace tv::test
