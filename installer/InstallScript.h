// The install script: one profile file that describes an installation completely, read once into
// an InstallProject record that every other part of the installer reads instead of the file.
//
// The script and every file it installs are package files in the setup folder, named by their
// package number as eight decimal digits ("00000001" is the top script). Plain keys are read as
// the profile calls read them; list values ("File<n>", "Component<n>", "EULA", ...) are fields
// separated by commas: numbers in decimal, texts in double quotes with the escapes \" \\ and \n
// (a carriage return and a line feed). The profile calls drop one pair of quotes around a whole
// value, so a list value ends with a comma after its last field. A numbered key list ends at the
// first missing or empty key.
//
// A project owns its lists and its components' nested projects; FreeProject (or the record's own
// destruction) releases them. Texts are cut to the capacities below, which are those of the
// fields a script was written for (capacity - 1 characters).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ReadProject's answers: 0, or the first failure's code (negative as a signed 32-bit number).
inline constexpr std::int32_t kScriptOk = 0;
inline constexpr std::int32_t kScriptBackgroundMalformed = static_cast<std::int32_t>(0x80660001u);
inline constexpr std::int32_t kScriptTitleMissing = static_cast<std::int32_t>(0x80660002u);  // also: no file
inline constexpr std::int32_t kScriptComponentMalformed = static_cast<std::int32_t>(0x80660003u);
inline constexpr std::int32_t kScriptPalmFileMalformed = static_cast<std::int32_t>(0x80660004u);
inline constexpr std::int32_t kScriptFolderMalformed = static_cast<std::int32_t>(0x80660005u);
inline constexpr std::int32_t kScriptFileMalformed = static_cast<std::int32_t>(0x80660006u);  // name to shortcut
inline constexpr std::int32_t kScriptPlainFileMalformed = static_cast<std::int32_t>(0x80660007u);
inline constexpr std::int32_t kScriptComServerMalformed = static_cast<std::int32_t>(0x80660008u);
inline constexpr std::int32_t kScriptConduitMalformed = static_cast<std::int32_t>(0x80660009u);
inline constexpr std::int32_t kScriptFileKindUnknown = static_cast<std::int32_t>(0x8066000Au);
inline constexpr std::int32_t kScriptEulaMalformed = static_cast<std::int32_t>(0x8066000Bu);
inline constexpr std::int32_t kScriptReadmeMalformed = static_cast<std::int32_t>(0x8066000Cu);

// Field capacities, terminator included.
inline constexpr std::size_t kShortTextSize = 80;      // title, version, company, language library
inline constexpr std::size_t kPathTextSize = 260;      // names, folders, templates, commands
inline constexpr std::size_t kConduitTextSize = 128;   // the conduit's registration texts
inline constexpr std::size_t kDescriptionSize = 512;   // a component's description as kept
inline constexpr std::size_t kListValueSize = 520;     // a list value as read
inline constexpr std::size_t kDescriptionReadSize = 1024;

// The three groups of PC files, by section.
inline constexpr int kGroupApplication = 0;  // "Application": below the target folder
inline constexpr int kGroupSystem = 1;       // "System": the system folder
inline constexpr int kGroupConduit = 2;      // "Conduit": the HotSync Manager's program folder
inline constexpr int kGroupCount = 3;

// A group file's kind.
inline constexpr int kFilePlain = 0;
inline constexpr int kFileConduit = 1;
inline constexpr int kFileComServer = 2;

// Copy modes: never, when missing or older, always, when missing or older and on asking when newer.
inline constexpr int kCopyNever = 0;
inline constexpr int kCopyIfNewer = 1;
inline constexpr int kCopyAlways = 2;
inline constexpr int kCopyAskIfOlder = 3;
// The user's data once the program has run (its catalogues): copied only when missing, never
// replaced, and not removed by the uninstall, which keeps it with the rest of the user's data.
inline constexpr int kCopyUserData = 4;

struct PalmFileEntry {
  std::string name;     // on the handheld side
  int package = -1;
  int cardType = 0;     // 0 Install folder, 1 first card slot, 2 card slot when there is one
};

// The registration values of one conduit, in the order they are written.
struct ConduitEntry {
  std::string conduitFile;  // the installed file's name and extension, set at installation
  std::string arguments;
  std::uint32_t creator = 0;
  std::string directory;
  std::string file0;
  std::string information;
  std::uint32_t integrate = 0;
  std::string module;
  std::string name;
  std::uint32_t priority = 0;
  std::string remote0;
  std::uint32_t comType = 0;  // 0 ordinary, 1 COM with comClient, 3 COM with the file itself
  std::string comClient;
};

struct GroupFileEntry {
  std::string name;
  int folder = -1;     // index into the group's folder list; check with FolderOfFile
  int package = 0;
  int kind = 0;        // kFilePlain, kFileConduit, kFileComServer
  int mode = kCopyIfNewer;
  int shortcut = 0;
  int startup = 0;     // 0 none, 1 the user's Startup folder, 2 the all-users one
  std::string text;    // kept, not used
  ConduitEntry conduit;  // kind 1 only
  int registerServer = 0;  // kind 2 only
};

struct GroupFiles {
  std::vector<GroupFileEntry> files;
  std::vector<std::string> folders;  // an empty name is the group's root
};

struct InstallProject;

struct ComponentEntry {
  std::string name;  // kept, not shown
  int package = -1;
  int masterFolder = 1;
  std::unique_ptr<InstallProject> project;  // the nested script, owned
  int selected = 1;
  std::string description;
  int choiceGroup = 0;
};

// A file of a group named by the licence or the readme: group, and index in its file list.
struct FileReference {
  int group = 0;
  int index = -1;  // -1: none
};

struct InstallProject {
  std::string title;
  std::string version;
  std::string company;
  std::string languageLibrary = "ResENU.DLL";
  std::string projectIcon;
  int languageLibraryPackage = -1;
  std::string targetTemplate = "<ProgramFilesDir>\\<Company>\\<Title>";
  std::string shortcutTemplate = "<Company>\\<Title>";
  std::string windowTitle = "<Title> <Ver> for PalmOS\xAE";
  std::string launch;
  int formatVersion = 1;
  std::vector<PalmFileEntry> palmFiles;
  GroupFiles groups[kGroupCount];
  std::vector<ComponentEntry> components;
  int group0MinComponents = 1;
  int multiComponent = 0;
  int copyPalmToPc = 1;
  int relativePaths = 0;
  FileReference readme;
  FileReference eula;
  std::string backgroundName;
  int backgroundPackage = -1;
  int backgroundMode = 0;  // 0 stretched; 1, 2, 3 top-right, bottom-left, bottom-right
};

// The package file's name: the number as eight decimal digits.
std::string PackageFileName(int package);

// Reads the script at `scriptPath` into `project` (set to its defaults first), with every
// component's nested script (the package file named by the component, in the script's folder)
// when `readNested`. Answers kScriptOk or the code of the first failure, a nested script's code
// unchanged; the record then keeps what was read before the failure and is not to be used. A
// missing file reads as a script without keys (kScriptTitleMissing). A component that names a
// script already being read on its way down (itself, or a script that names it) is malformed.
[[nodiscard]] std::int32_t ReadProject(InstallProject* project, const std::string& scriptPath, bool readNested);

// Releases the lists and the nested projects; the texts and numbers stay.
void FreeProject(InstallProject* project);

// Expands every placeholder of a folder or command template into *output: <WinDir>, <SysDir>,
// <ProgramFilesDir>, <Company>, <Title>, <Ver>, <HotSync>, <PalmDesktop>, <PalmDesktopData> and
// <InstallDir> (`installFolder`, null: none), names matched without case. Backslash runs become
// one backslash, but for two at the very start (a network path). False, with *output undefined,
// when a placeholder is unknown or cannot be had (a missing registry value; a missing Palm
// Desktop value unless `fallBack`, which then puts the placeholder's bare name), when the text
// does not fit `outputSize` - 1 characters, or when the file calls find the result a bad path
// name. A path that does not exist yet is usable.
[[nodiscard]] bool ExpandPath(const InstallProject& project, const std::string& templateText, std::string* output,
                              std::size_t outputSize, const char* installFolder, bool fallBack);

// A run of backslashes is one backslash, but for the two that open a network path.
std::string ReduceBackslashes(const std::string& text);

// The same with <Company>, <Title> and <Ver> only, and no path test: window titles and the
// shortcut folder below the Programs menu.
[[nodiscard]] bool ExpandTitle(const InstallProject& project, const std::string& templateText, std::string* output,
                               std::size_t outputSize);

// Handheld files to queue: with components, the sum over every component's nested project
// (selected or not, the project's own files not counted); else the project's own.
int HandheldFileCount(const InstallProject& project);
// The project's own conduit-group files plus those of every component's nested project.
int ConduitFileCount(const InstallProject& project);
// Whether a target folder must be chosen: with components, whether a selected component's project
// needs one; else whether there are program files, or handheld files copied to the PC.
bool NeedsTargetFolder(const InstallProject& project);

// The folder name a group file's index names, or null when the index names no folder of its
// group (a script may hold any number there).
const std::string* FolderOfFile(const InstallProject& project, int group, const GroupFileEntry& file);
// The group file a licence or readme reference names, or null when it names none.
const GroupFileEntry* FileOfReference(const InstallProject& project, const FileReference& reference);
