// The install script reader: a table of fixture scripts, each read from a setup folder of package
// files, giving either the parsed project or the exact code of its malformed line; then the
// placeholder expansion of templates and the counts over a tree of projects.
#include "installer/InstallScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "platform/win/Registry.h"
#include "tests/support/ScopedPrefix.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a Windows prefix of its own, with its own drive and registry. Read turns a map of
// package names and texts into a setup folder and parses 00000001, from which ReadProject reaches
// nested scripts by their package numbers; SetText supplies registry values for the placeholders.
// The parsing tests go from a full script through single line rules to malformed lines, and the
// last two work on a project record, filled by hand or by Read.
class InstallScriptTest : public testing::Test {
 protected:
  // Writes package files into C:\Setup\ (their names without folder) and reads the top script.
  std::int32_t Read(const std::map<std::string, std::string>& packages, InstallProject* project) {
    // Clears the packages of the previous call. Several checks depend on it: a script left over
    // from an earlier case would be found where a missing one is expected.
    fs::remove_all(prefix_.file("drive_c/Setup"));
    fs::create_directories(prefix_.file("drive_c/Setup"));
    // The stream is a temporary, so it is closed and its text written out at the end of the
    // statement, before the script is read.
    for (const auto& [name, text] : packages) std::ofstream(prefix_.file("drive_c/Setup/" + name)) << text;
    return ReadProject(project, "C:\\Setup\\00000001", true);
  }
  // Returns void because the ASSERT macros leave the function with a plain return; the caller
  // carries on after a failure, which is still recorded.
  static void SetText(HKEY root, const char* path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    // Opens the key when it already exists, so repeated calls can put several values under one
    // key.
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    // The size includes the terminating zero, as a REG_SZ value requires.
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  tv::test::ScopedPrefix prefix_;
};

// Two layers of escapes lie on top of each other here. The Launch line reads
// "\"<InstallDir>\\Trimvantage.exe\" -first", in the script, and the reader removes the second
// layer. DefTargetDir is not quoted, so its single backslash stands for itself. TavDBVer=4
// switches on the card types and the components' group and description. The uneven spaces and the
// optional last commas are deliberate input for the field reader.
constexpr char kFullScript[] =
    "[Project]\n"
    "TavDBVer=4\n"
    "Title=Trimvantage\n"
    "Version=2.1\n"
    "Company=Zentrivex Technology\n"
    "LanguageDLLIndex=9\n"
    "Group0_MinComp=2\n"
    "DefTargetDir=<WinDir>\\Apps\n"
    "CopyPalmToPC=0\n"
    "Launch=\"\\\"<InstallDir>\\\\Trimvantage.exe\\\" -first\",\n"
    "Multicomp=1\n"
    "Component1=\"Desktop\", 2, 1, 1, 0, \"The program\\nand its data\",\n"
    "Component2=  \"Sync\" ,3,0,0,1,\"HotSync \\\"conduit\\\"\",\n"
    "EULA=0, 2\n"
    "Readme=0,1,\n"
    "BackgroundImage=\"back.bmp\", 7, 5,\n"
    "[Palm]\n"
    "File1=\"FoodDB.pdb\", 20, 0,\n"
    "File2=\"ExerDB.pdb\",21,2\n"
    "[Application]\n"
    "Folder0=\"\",\n"
    "Folder1=\"Help\", ignored\n"
    "File0=\"Trimvantage.exe\", 0, 10, 0, 2, 1, 1, \"the program\",\n"
    "File1=\"Readme.txt\", 1, 11, 0, 3, 0,\n"
    "File2=\"License.rtf\", 1, 12, 0, 0, 0,\n"
    "[System]\n"
    "Folder0=\"\",\n"
    "File0=\"Provider.dll\", 0, 13, 2, 1, 0, 1,\n"
    "File1=\"Helper.dll\", 0, 14, 2, 1, 0, -1, 2, \"helper\",\n"
    "[Conduit]\n"
    "Folder0=\"\",\n"
    "File0=\"Conduit.dll\",0,15,1,1,0,\"-a\",1446135096,\"Trimvantage\",\"\",\"Diet data\",0,\"\",\"Trimvantage\","
    "2,\"\",1,\"<SysDir>\\\\Client.dll\",\n"
    "File1=\"Plain.dll\",0,16,1,1,0,\"\",5,\"\",\"\",\"\",0,\"\",\"\",0,\"r0\",  \n";

// The scripts form a tree: 1 names 2 and 3 as components, and 3 names 4. Almost every value
// differs from its default, so a field that was never read shows up.
TEST_F(InstallScriptTest, AWellFormedScriptIsReadIntoItsRecordWithItsNestedScripts) {
  InstallProject project;
  ASSERT_EQ(Read({{"00000001", kFullScript},
                  {"00000002", "[Project]\nTitle=Desktop part\n[Application]\nFolder0=\"\",\nFile0=\"a\",0,4,0,1,0,\n"},
                  {"00000003", "[Project]\nTitle=Sync part\nComponent1=\"deeper\",4,1,1,\n"},
                  {"00000004", "[Project]\nTitle=Deepest\n[Palm]\nFile1=\"x.pdb\",5,\n"}},
                 &project),
            kScriptOk);
  EXPECT_EQ(project.formatVersion, 4);
  EXPECT_EQ(project.title, "Trimvantage");
  EXPECT_EQ(project.version, "2.1");
  EXPECT_EQ(project.company, "Zentrivex Technology");
  // The script gives only LanguageDLLIndex, so the library's name is the default while its package
  // number is read.
  EXPECT_EQ(project.languageLibrary, "ResENU.DLL");
  EXPECT_EQ(project.languageLibraryPackage, 9);
  EXPECT_EQ(project.group0MinComponents, 2);
  EXPECT_EQ(project.targetTemplate, "<WinDir>\\Apps");
  // Neither this template nor the window title is in the script; both are defaults, kept with
  // their placeholders unexpanded.
  EXPECT_EQ(project.shortcutTemplate, "<Company>\\<Title>");
  EXPECT_EQ(project.windowTitle, "<Title> <Ver> for PalmOS\xAE");
  EXPECT_EQ(project.copyPalmToPc, 0);
  // The reader has undone the escapes, but the placeholder stays until the text is expanded.
  EXPECT_EQ(project.launch, "\"<InstallDir>\\Trimvantage.exe\" -first");
  EXPECT_EQ(project.multiComponent, 1);

  ASSERT_EQ(project.components.size(), 2u);
  const ComponentEntry& desktop = project.components[0];
  EXPECT_EQ(desktop.name, "Desktop");
  EXPECT_EQ(desktop.package, 2);
  EXPECT_EQ(desktop.masterFolder, 1);
  EXPECT_EQ(desktop.selected, 1);
  EXPECT_EQ(desktop.choiceGroup, 0);
  // The script's \n escape becomes CR LF, not a lone line feed.
  EXPECT_EQ(desktop.description, "The program\r\nand its data");
  EXPECT_EQ(desktop.project->title, "Desktop part");
  // Asserted before later code relies on it: the nested script was parsed in full, not just its
  // title.
  ASSERT_EQ(desktop.project->groups[kGroupApplication].files.size(), 1u);
  const ComponentEntry& sync = project.components[1];
  EXPECT_EQ(sync.name, "Sync");
  EXPECT_EQ(sync.masterFolder, 0);
  EXPECT_EQ(sync.selected, 0);
  EXPECT_EQ(sync.choiceGroup, 1);
  EXPECT_EQ(sync.description, "HotSync \"conduit\"");
  // Package 3 holds a component of its own, so nesting goes on below the first level.
  ASSERT_EQ(sync.project->components.size(), 1u);
  EXPECT_EQ(sync.project->components[0].project->title, "Deepest");
  EXPECT_EQ(sync.project->components[0].project->palmFiles.size(), 1u);

  ASSERT_EQ(project.palmFiles.size(), 2u);
  EXPECT_EQ(project.palmFiles[0].name, "FoodDB.pdb");
  EXPECT_EQ(project.palmFiles[0].package, 20);
  EXPECT_EQ(project.palmFiles[0].cardType, 0);
  EXPECT_EQ(project.palmFiles[1].cardType, 2);

  const GroupFiles& application = project.groups[kGroupApplication];
  // Folder1 has a word after its comma; only the quoted name counts, and the rest is dropped
  // without an error.
  EXPECT_EQ(application.folders, (std::vector<std::string>{"", "Help"}));
  ASSERT_EQ(application.files.size(), 3u);
  // The fields of a file line are name, folder, package, kind, mode and shortcut. What follows
  // depends on the kind; for kind 0 it is the startup kind and a text. The line "Trimvantage.exe",
  // 0, 10, 0, 2, 1, 1 thus gives folder 0, package 10, kind 0, mode 2, shortcut 1 and startup 1.
  const GroupFileEntry& program = application.files[0];
  EXPECT_EQ(program.name, "Trimvantage.exe");
  EXPECT_EQ(program.folder, 0);
  EXPECT_EQ(program.package, 10);
  EXPECT_EQ(program.kind, kFilePlain);
  EXPECT_EQ(program.mode, kCopyAlways);
  EXPECT_EQ(program.shortcut, 1);
  EXPECT_EQ(program.startup, 1);
  EXPECT_EQ(program.text, "the program");
  EXPECT_EQ(application.files[1].mode, kCopyAskIfOlder);
  // This line stops after the comma of its shortcut field, so startup keeps 0.
  EXPECT_EQ(application.files[1].startup, 0);
  EXPECT_EQ(*FolderOfFile(project, kGroupApplication, application.files[1]), "Help");
  // EULA=0, 2 means file 2 of group 0. Comparing addresses shows that the result points into the
  // project itself, so it is good only while the project's file lists stay as they are.
  EXPECT_EQ(FileOfReference(project, project.eula), &application.files[2]);
  EXPECT_EQ(FileOfReference(project, project.readme), &application.files[1]);

  // For kind 2 the register flag comes right after the shortcut, ahead of the optional startup
  // kind and text. It is signed, and -1 is kept as it is.
  const GroupFiles& system = project.groups[kGroupSystem];
  ASSERT_EQ(system.files.size(), 2u);
  EXPECT_EQ(system.files[0].kind, kFileComServer);
  EXPECT_EQ(system.files[0].registerServer, 1);
  EXPECT_EQ(system.files[1].registerServer, -1);
  EXPECT_EQ(system.files[1].startup, 2);
  EXPECT_EQ(system.files[1].text, "helper");

  const GroupFiles& conduits = project.groups[kGroupConduit];
  ASSERT_EQ(conduits.files.size(), 2u);
  // After the shortcut field a conduit line runs on in the order checked here, from arguments to
  // COM client. Four of the texts are empty, so an empty quoted text must still take up its place
  // or all later fields would shift.
  const ConduitEntry& conduit = conduits.files[0].conduit;
  EXPECT_EQ(conduit.arguments, "-a");
  EXPECT_EQ(conduit.creator, 1446135096u);
  EXPECT_EQ(conduit.directory, "Trimvantage");
  EXPECT_EQ(conduit.file0, "");
  EXPECT_EQ(conduit.information, "Diet data");
  EXPECT_EQ(conduit.integrate, 0u);
  EXPECT_EQ(conduit.module, "");
  EXPECT_EQ(conduit.name, "Trimvantage");
  EXPECT_EQ(conduit.priority, 2u);
  EXPECT_EQ(conduit.remote0, "");
  EXPECT_EQ(conduit.comType, 1u);
  // The escape is undone but <SysDir> remains, as in the other texts that hold placeholders.
  EXPECT_EQ(conduit.comClient, "<SysDir>\\Client.dll");
  // The optional COM fields are read only when something follows their comma.
  EXPECT_EQ(conduits.files[1].conduit.remote0, "r0");
  EXPECT_EQ(conduits.files[1].conduit.comType, 0u);

  EXPECT_EQ(project.backgroundName, "back.bmp");
  EXPECT_EQ(project.backgroundPackage, 7);
  EXPECT_EQ(project.backgroundMode, 0);  // 5 is no placement mode

  // Comes last because the references taken above point into the lists that this call empties.
  FreeProject(&project);
  EXPECT_TRUE(project.components.empty());
  EXPECT_TRUE(project.groups[kGroupConduit].files.empty());
}

// As with the Windows profile calls, a value wholly enclosed in quotes loses them. Folder1=""
// therefore arrives as an empty value and ends the list, while Folder0="", keeps its quotes thanks
// to the comma and names the root. Launch="run.exe" likewise arrives without quotes and is not
// accepted as a quoted text.
TEST_F(InstallScriptTest, TheLineRulesOfTheProfileCallsAndTheFieldGrammar) {
  struct Case {
    const char* what;
    std::string script;
    std::function<void(const InstallProject&)> check;
  };
  const Case cases[] = {
      {"defaults of a script holding only its title", "[Project]\nTitle=T\nLanguageDLL=\n",
       [](const InstallProject& p) {
         // The version defaults to 1, so a script without TavDBVer follows the older line rules.
         EXPECT_EQ(p.formatVersion, 1);
         // LanguageDLL is present but empty in this script, and that gives the same default as a
         // missing line.
         EXPECT_EQ(p.languageLibrary, "ResENU.DLL");
         EXPECT_EQ(p.languageLibraryPackage, -1);
         EXPECT_EQ(p.group0MinComponents, 1);
         EXPECT_EQ(p.targetTemplate, "<ProgramFilesDir>\\<Company>\\<Title>");
         EXPECT_EQ(p.copyPalmToPc, 1);
         EXPECT_EQ(p.multiComponent, 0);
         EXPECT_EQ(p.launch, "");
         // An index of -1 marks a reference the script does not make; 0 could not, since it is a
         // valid file index.
         EXPECT_EQ(p.eula.index, -1);
         EXPECT_EQ(p.readme.index, -1);
         EXPECT_EQ(p.backgroundPackage, -1);
       }},
      {"an empty quoted value ends a list though higher keys follow",
       "[Project]\nTitle=T\n[Palm]\nFile1=\"\"\nFile2=\"b.pdb\",2,\n",
       [](const InstallProject& p) { EXPECT_TRUE(p.palmFiles.empty()); }},
      {"a gap ends a list", "[Project]\nTitle=T\n[Palm]\nFile1=\"a.pdb\",1,\nFile3=\"c.pdb\",3,\n",
       [](const InstallProject& p) { EXPECT_EQ(p.palmFiles.size(), 1u); }},
      {"escapes: quote, backslash, line break; another escape is kept",
       "[Project]\nTitle=T\n[Palm]\nFile1=\"a\\\"b\\\\c\\nd\\qe\",1,\n",
       [](const InstallProject& p) { EXPECT_EQ(p.palmFiles.at(0).name, "a\"b\\c\r\nd\\qe"); }},
      {"whitespace of every kind around fields, and a negative number",
       "[Project]\nTitle=T\n[Palm]\nFile1=\t\"a\" \t,\t-3 ,\n",
       [](const InstallProject& p) { EXPECT_EQ(p.palmFiles.at(0).package, -3); }},
      {"before version 4 a card type is not read",
       "[Project]\nTitle=T\nTavDBVer=3\n[Palm]\nFile1=\"a.pdb\",1,2\n",
       [](const InstallProject& p) { EXPECT_EQ(p.palmFiles.at(0).cardType, 0); }},
      {"before version 4 a component has no group and description",
       "[Project]\nTitle=T\nComponent1=\"c\",5,1,0,3,\"ignored\",\n[Palm]\n",
       [](const InstallProject& p) {
         // The script has no TavDBVer, so the 3 and the text after the selected flag are skipped,
         // not rejected. Using at() makes an empty list fail the test with an exception where
         // operator[] would be undefined.
         EXPECT_EQ(p.components.at(0).choiceGroup, 0);
         EXPECT_EQ(p.components.at(0).description, "");
       }},
      {"an empty folder name with its comma is the root; without it the list ends",
       "[Project]\nTitle=T\n[System]\nFolder0=\"\",\nFolder1=\"\"\nFolder2=\"x\",\n",
       [](const InstallProject& p) { EXPECT_EQ(p.groups[kGroupSystem].folders, std::vector<std::string>{""}); }},
      {"a launch command that is no quoted text is empty and no error", "[Project]\nTitle=T\nLaunch=\"run.exe\"\n",
       [](const InstallProject& p) { EXPECT_EQ(p.launch, ""); }},
      {"texts are cut to their fields",
       "[Project]\nTitle=" + std::string(100, 't') + "\n[Palm]\nFile1=\"" + std::string(300, 'n') + "\",1,\n",
       [](const InstallProject& p) {
         // One character fewer than 80 and 260, which leaves room for a terminating zero: 100
         // characters are cut to 79 and 300 to 259. Overlong text is shortened without an error.
         EXPECT_EQ(p.title, std::string(79, 't'));
         EXPECT_EQ(p.palmFiles.at(0).name, std::string(259, 'n'));
       }},
      {"a kind 0 line's startup and text are optional together",
       "[Project]\nTitle=T\n[Application]\nFolder0=\"\",\nFile0=\"a\",0,1,0,1,0,   \n",
       [](const InstallProject& p) { EXPECT_EQ(p.groups[kGroupApplication].files.at(0).startup, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallProject project;
    // Package 5 is written for each case because the component line of one of them names it, and a
    // component whose script is missing makes the whole read fail.
    ASSERT_EQ(Read({{"00000001", c.script}, {"00000005", "[Project]\nTitle=Nested\n"}}, &project), kScriptOk);
    c.check(project);
  }
}

TEST_F(InstallScriptTest, EachMalformedLineKindGivesItsCode) {
  struct Case {
    const char* what;
    // Goes directly after the title line, still inside [Project]; the sections text must come
    // second because it opens new sections.
    std::string project;   // lines of [Project] after the title
    std::string sections;  // further sections
    std::int32_t code;
  };
  // A conduit line complete up to its shortcut field: folder 0, package 1, kind 1, mode 1,
  // shortcut 0. The cases go on with the arguments text, so what they break is the conduit part
  // alone.
  const std::string conduitStart = "[Conduit]\nFolder0=\"\",\nFile0=\"c.dll\",0,1,1,1,0,";
  // The code tells how far a file line was good. A fault up to the shortcut field gives
  // kScriptFileMalformed; after that the kind decides, with one code each for plain files, COM
  // servers and conduits. Kind 5 has all the common fields and fails only because no such kind
  // exists. The component naming package 1 is well formed too, but would make the top script
  // contain itself.
  const Case cases[] = {
      {"background without its mode", "BackgroundImage=\"b.bmp\",3,\n", "", kScriptBackgroundMalformed},
      {"background with a word for its package", "BackgroundImage=\"b.bmp\",x,0,\n", "", kScriptBackgroundMalformed},
      {"component without its selected flag", "Component1=\"c\",2,1,\n", "", kScriptComponentMalformed},
      {"version 4 component without its description", "TavDBVer=4\nComponent1=\"c\",2,1,1,0,\n", "",
       kScriptComponentMalformed},
      {"component naming the script itself", "Component1=\"c\",1,1,1,\n", "", kScriptComponentMalformed},
      {"handheld file whose whole value is one quoted name", "", "[Palm]\nFile1=\"a.pdb\"\n",
       kScriptPalmFileMalformed},
      {"version 4 handheld file without its card type", "TavDBVer=4\n", "[Palm]\nFile1=\"a.pdb\",1,\n",
       kScriptPalmFileMalformed},
      {"a text cannot end with a backslash", "", "[Palm]\nFile1=\"a\\\\\",1,\n", kScriptPalmFileMalformed},
      {"a number followed by a letter", "", "[Palm]\nFile1=\"a\",1x,\n", kScriptPalmFileMalformed},
      {"folder whose whole value is one quoted name", "", "[Application]\nFolder0=\"bin\"\n",
       kScriptFolderMalformed},
      {"folder without the comma after its name", "", "[Application]\nFolder0=\"bin\" x\n", kScriptFolderMalformed},
      {"file line without its shortcut field", "", "[Application]\nFolder0=\"\",\nFile0=\"a\",0,1,0,1,\n",
       kScriptFileMalformed},
      {"file line with a quoted name alone", "", "[System]\nFile0=\"a.dll\"\n", kScriptFileMalformed},
      {"kind 0 without the comma after its shortcut", "", "[Application]\nFolder0=\"\",\nFile0=\"a\",0,1,0,1,0\n",
       kScriptPlainFileMalformed},
      {"kind 0 with a startup kind but no text", "", "[Application]\nFolder0=\"\",\nFile0=\"a\",0,1,0,1,0,1,\n",
       kScriptPlainFileMalformed},
      {"kind 2 without its register flag", "", "[System]\nFolder0=\"\",\nFile0=\"p.dll\",0,1,2,1,0,\n",
       kScriptComServerMalformed},
      {"kind 2 without the comma after its register flag", "", "[System]\nFolder0=\"\",\nFile0=\"p.dll\",0,1,2,1,0,1\n",
       kScriptComServerMalformed},
      {"kind 1 without Remote0", "", conduitStart + "\"\",1,\"\",\"\",\"\",0,\"\",\"\",0,\n",
       kScriptConduitMalformed},
      {"kind 1 with a signed creator", "", conduitStart + "\"\",-1,\"\",\"\",\"\",0,\"\",\"\",0,\"\",\n",
       kScriptConduitMalformed},
      {"kind 1 with a word for its COM type", "", conduitStart + "\"\",1,\"\",\"\",\"\",0,\"\",\"\",0,\"\",x,\n",
       kScriptConduitMalformed},
      {"a file kind the installer does not know", "", "[Application]\nFolder0=\"\",\nFile0=\"a\",0,1,5,1,0,\n",
       kScriptFileKindUnknown},
      {"licence without its index", "EULA=0,\n", "", kScriptEulaMalformed},
      {"readme with a word for its group", "Readme=a,1\n", "", kScriptReadmeMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallProject project;
    EXPECT_EQ(Read({{"00000001", "[Project]\nTitle=T\n" + c.project + c.sections}}, &project), c.code);
  }
  InstallProject project;
  // A script that exists but has no title and a script that does not exist give the same code.
  EXPECT_EQ(Read({{"00000001", "[Project]\nVersion=1\n"}}, &project), kScriptTitleMissing);
  EXPECT_EQ(Read({{"00000002", "[Project]\nTitle=T\n"}}, &project), kScriptTitleMissing);  // no top script
  // A nested script's code comes back unchanged, and so does a loop through two scripts.
  EXPECT_EQ(Read({{"00000001", "[Project]\nTitle=T\nComponent1=\"c\",2,1,1,\n"},
                  {"00000002", "[Project]\nTitle=U\nReadme=1\n"}},
                 &project),
            kScriptReadmeMalformed);
  // Script 1 names 2 and 2 names 1 again. The reader has to notice this through the chain of
  // scripts being read, as neither names itself; otherwise the nesting would never end.
  EXPECT_EQ(Read({{"00000001", "[Project]\nTitle=T\nComponent1=\"c\",2,1,1,\n"},
                  {"00000002", "[Project]\nTitle=U\nComponent1=\"back\",1,1,1,\n"}},
                 &project),
            kScriptComponentMalformed);
  // The first script is good, so the code comes from package 2, which Read removed together with
  // the previous case's files.
  EXPECT_EQ(Read({{"00000001", "[Project]\nTitle=T\nComponent1=\"c\",2,1,1,\n"}}, &project), kScriptTitleMissing);
}

// Placeholders take their values from three places: the project's own texts, the registry and the
// install folder passed in. One that is unknown, unclosed or without a value makes the whole text
// unusable.
TEST_F(InstallScriptTest, TemplatesExpandTheirPlaceholders) {
  InstallProject project;
  project.title = "Trimvantage";
  project.company = "Zentrivex Technology";
  project.version = "2.1";
  SetText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "C:\\Program Files");
  // This one value serves two placeholders: <HotSync> is the whole path and <PalmDesktop> its
  // folder, with the backslash at the end. <PalmDesktopData> comes from Path instead.
  SetText(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\Core", "HotSyncPath", "C:\\Palm\\HotSync.exe");
  SetText(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\Core", "Path", "C:\\Palm\\Data");
  struct Case {
    std::string text;
    const char* installFolder;
    // Counts the terminating zero as well, so a result may have at most size - 1 characters.
    std::size_t size;
    bool usable;
    std::string result;
  };
  // Runs of backslashes are reduced to one, which also absorbs the one ending <PalmDesktop>; only
  // a pair at the very start stays, for network paths, and such a pair alone is not usable.
  // Placeholder names ignore case. In the last case "ab" and the 20 characters of the company make
  // 22, far over a size of 10.
  const Case cases[] = {
      {"<ProgramFilesDir>\\<Company>\\<Title>", nullptr, 260, true, "C:\\Program Files\\Zentrivex Technology\\Trimvantage"},
      {"<windir>\\<SYSDIR>", nullptr, 260, true, "C:\\Windows\\C:\\Windows\\System"},
      {"<HotSync> <PalmDesktop>|<PalmDesktopData>", nullptr, 260, true,
       "C:\\Palm\\HotSync.exe C:\\Palm\\|C:\\Palm\\Data"},
      {"\"<InstallDir>\\Trimvantage.exe\" -x", "C:\\Apps\\T", 260, true, "\"C:\\Apps\\T\\Trimvantage.exe\" -x"},
      {"<InstallDir>\\a", nullptr, 260, false, ""},
      {"<PalmDesktop>\\\\x\\\\\\y", nullptr, 260, true, "C:\\Palm\\x\\y"},
      {"\\\\server\\\\share\\x", nullptr, 260, true, "\\\\server\\share\\x"},
      {"\\\\", nullptr, 260, false, ""},
      {"<Unknown>\\a", nullptr, 260, false, ""},
      {"<Title", nullptr, 260, false, ""},
      {"<Ver> and more", nullptr, 260, true, "2.1 and more"},
      {"<Ver> and more", nullptr, 12, false, ""},  // 12 characters need a size of 13
      {"<Ver> and more", nullptr, 13, true, "2.1 and more"},
      {"ab<Company>", nullptr, 10, false, ""},        // the replacement does not fit
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(ExpandPath(project, c.text, &out, c.size, c.installFolder, false), c.usable) << c.text;
    // The text left behind by a failed expansion is not compared, so callers should not count on
    // it.
    if (c.usable) {
      EXPECT_EQ(out, c.result) << c.text;
    }
  }

  std::string out;
  EXPECT_TRUE(ExpandTitle(project, "<Title> <Ver> for PalmOS\xAE", &out, 260));
  EXPECT_EQ(out, "Trimvantage 2.1 for PalmOS\xAE");
  // Titles follow the same rules for case and doubled backslashes as paths do.
  EXPECT_TRUE(ExpandTitle(project, "<company>\\\\<Title>", &out, 260));
  EXPECT_EQ(out, "Zentrivex Technology\\Trimvantage");
  // A title may hold the project's texts but not a folder, so <WinDir>, which a path accepts, is
  // refused here.
  EXPECT_FALSE(ExpandTitle(project, "<WinDir>\\<Title>", &out, 260));

  // Without the registry values: Palm Desktop's fall back to their bare names when asked to.
  fs::remove_all(prefix_.file("registry"));
  // The fallback covers Palm Desktop's placeholders only: the program files folder has none, even
  // though the last argument asks for it.
  EXPECT_FALSE(ExpandPath(project, "<ProgramFilesDir>\\x", &out, 260, nullptr, true));
  EXPECT_FALSE(ExpandPath(project, "<HotSync>", &out, 260, nullptr, false));
  ASSERT_TRUE(ExpandPath(project, "<HotSync>|<PalmDesktop>|<PalmDesktopData>", &out, 260, nullptr, true));
  // As a bare name <PalmDesktop> has no backslash at its end, unlike the folder taken from the
  // registry.
  EXPECT_EQ(out, "HotSync|PalmDesktop|PalmDesktopData");
}

// The top project has one handheld file and one conduit. Component a is selected and has two
// handheld files; component b is not selected and has one handheld file, one program file and one
// conduit.
TEST_F(InstallScriptTest, CountsOverTheTreeOfProjects) {
  InstallProject project;
  ASSERT_EQ(Read({{"00000001",
                   "[Project]\nTitle=T\nComponent1=\"a\",2,1,1,\nComponent2=\"b\",3,1,0,\n"
                   "[Palm]\nFile1=\"own.pdb\",9,\n[Conduit]\nFolder0=\"\",\n"
                   "File0=\"c.dll\",0,1,1,1,0,\"\",1,\"\",\"\",\"\",0,\"\",\"\",0,\"\",\n"},
                  {"00000002", "[Project]\nTitle=A\n[Palm]\nFile1=\"a.pdb\",4,\nFile2=\"b.pdb\",5,\n"},
                  {"00000003",
                   "[Project]\nTitle=B\n[Palm]\nFile1=\"c.pdb\",6,\n[Application]\nFolder0=\"\",\n"
                   "File0=\"b.exe\",0,7,0,1,0,\n[Conduit]\nFolder0=\"\",\n"
                   "File0=\"d.dll\",0,1,1,1,0,\"\",2,\"\",\"\",\"\",0,\"\",\"\",0,\"\",\n"}},
                 &project),
            kScriptOk);
  // Without the components flag the project's own files count.
  EXPECT_EQ(HandheldFileCount(project), 1);
  // One conduit is the project's own and the other belongs to b, so conduits are counted through
  // the whole tree, whether or not the components flag is set or b is selected.
  EXPECT_EQ(ConduitFileCount(project), 2);
  EXPECT_TRUE(NeedsTargetFolder(project));  // its handheld files go to the PC too
  // What remains of the project's own files is a conduit, and a conduit alone needs no target
  // folder.
  project.copyPalmToPc = 0;
  EXPECT_FALSE(NeedsTargetFolder(project));

  project.multiComponent = 1;
  // Two files from a and one from b; own.pdb drops out as soon as the components flag is set.
  EXPECT_EQ(HandheldFileCount(project), 3);  // both components, selected or not; not its own
  EXPECT_TRUE(NeedsTargetFolder(project));   // component a copies its handheld files to the PC
  // The project's own copyPalmToPc is already 0 and played no part in the answer above; each
  // component goes by its own flag.
  project.components[0].project->copyPalmToPc = 0;
  EXPECT_FALSE(NeedsTargetFolder(project));  // b, which has program files, is not selected
  // With b selected its program file needs the folder, and so does its handheld file, as
  // copyPalmToPc is still at its default of 1 there.
  project.components[1].selected = 1;
  EXPECT_TRUE(NeedsTargetFolder(project));
}

}  // namespace
