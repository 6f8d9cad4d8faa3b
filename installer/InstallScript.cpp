// The install script reader: plain keys through the profile calls, list values through one
// field reader, and the placeholder expansion of folder templates.
#include "installer/InstallScript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "installer/PalmDesktop.h"
#include "installer/RegistryText.h"
#include "installer/Text.h"
#include "platform/win/Profile.h"
#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"

namespace {

// Section names of the script. kGroupSections is indexed by the group numbers kGroupApplication,
// kGroupSystem and kGroupConduit, so its order must stay theirs: ReadProjectChain fills groups[n]
// from kGroupSections[n].
constexpr char kProjectSection[] = "Project";
constexpr char kPalmSection[] = "Palm";
constexpr const char* kGroupSections[kGroupCount] = {"Application", "System", "Conduit"};

// Reads one plain key. The profile call answers the fallback when the key, the section or the file
// is missing, and the count it returns leaves out the terminator, so the resize trims the buffer
// to the text itself. A value longer than size - 1 characters arrives cut, without an error.
std::string ReadText(const std::string& script, const char* section, const char* key, const char* fallback,
                     std::size_t size) {
  std::string buffer(size, '\0');
  const DWORD length =
      GetPrivateProfileStringA(section, key, fallback, buffer.data(), static_cast<DWORD>(size), script.c_str());
  buffer.resize(length);
  return buffer;
}

// The profile call returns an unsigned number; the cast brings a negative fallback back, so -1
// goes in, 0xFFFFFFFF comes out and -1 is answered.
int ReadNumber(const std::string& script, const char* section, const char* key, int fallback) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, script.c_str()));
}

// Capacities count the terminator, so 260 keeps at most 259 characters. The capacity must be at
// least 1, or the subtraction wraps.
std::string Cut(std::string text, std::size_t capacity) {
  if (text.size() > capacity - 1) text.resize(capacity - 1);
  return text;
}

// The fields of one list value, read left to right. Every call skips the whitespace before its
// field; a call that answers false has found the field malformed.
class FieldReader {
 public:
  explicit FieldReader(std::string value) : text_(std::move(value)) {}

  // Something other than whitespace is left: an optional trailing field is there.
  bool More() {
    // Skipping here moves the position, which disturbs no later call since each field call skips
    // whitespace itself.
    SkipSpace();
    return at_ < text_.size();
  }

  bool Comma() {
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != ',') return false;
    ++at_;
    return true;
  }

  // A quoted text, cut to capacity - 1 characters.
  bool Quoted(std::string* out, std::size_t capacity) {
    // Cleared before the first test, so a failed read leaves an empty text and not the old one.
    out->clear();
    if (!More() || text_[at_] != '"') return false;
    const std::size_t open = at_;
    std::size_t close = open + 1;
    // The closing quote is the first one whose neighbour on the left is no backslash, so a text
    // cannot end with one.
    while (close < text_.size() && !(text_[close] == '"' && (close == open + 1 || text_[close - 1] != '\\'))) ++close;
    if (close >= text_.size()) return false;
    for (std::size_t i = open + 1; i < close; ++i) {
      const char c = text_[i];
      // The character before the closing quote sees '\0' as its neighbour, so an escape cannot
      // reach past the end of the text.
      const char next = i + 1 < close ? text_[i + 1] : '\0';
      if (c == '\\' && (next == '"' || next == '\\')) {
        out->push_back(next);
        ++i;
      } else if (c == '\\' && next == 'n') {
        out->append("\r\n");
        ++i;
      } else {
        out->push_back(c);
      }
    }
    *out = Cut(std::move(*out), capacity);
    // The position moves behind the closing quote even when the text was cut, so the next field is
    // still found.
    at_ = close + 1;
    return true;
  }

  bool Signed(int* out) { return Digits(true, out, nullptr); }
  bool Unsigned(std::uint32_t* out) { return Digits(false, nullptr, out); }

 private:
  static bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  void SkipSpace() {
    while (at_ < text_.size() && Space(text_[at_])) ++at_;
  }

  // Numbers are not checked for overflow: the digits wrap as 32-bit arithmetic does.
  bool Digits(bool allowSign, int* signedOut, std::uint32_t* unsignedOut) {
    SkipSpace();
    // The minus sign must touch its digits: "-5" is read, "- 5" has no digit at the position after
    // the sign and fails. For Unsigned the sign is not consumed, so "-5" fails there too.
    const bool negative = allowSign && at_ < text_.size() && text_[at_] == '-';
    if (negative) ++at_;
    // Unsigned arithmetic makes the wrap well defined. Signed reads 4294967295 as -1, the same
    // value that "-1" gives through 0 - 1 below.
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (; at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; ++at_, ++digits) {
      value = value * 10u + static_cast<std::uint32_t>(text_[at_] - '0');
    }
    // At least one digit is needed, and a comma, whitespace or the end of the value must follow:
    // "12abc" is malformed, not 12.
    if (digits == 0 || (at_ < text_.size() && text_[at_] != ',' && !Space(text_[at_]))) return false;
    if (negative) value = 0u - value;
    if (signedOut) *signedOut = static_cast<int>(value);
    if (unsignedOut) *unsignedOut = value;
    return true;
  }

  std::string text_;
  std::size_t at_ = 0;
};

// Fields are stored as they are read, so a false answer leaves the ones before the bad field
// filled in.
bool ReadComponent(FieldReader& line, int formatVersion, ComponentEntry* component) {
  if (!line.Quoted(&component->name, kPathTextSize) || !line.Comma() || !line.Signed(&component->package) ||
      !line.Comma() || !line.Signed(&component->masterFolder) || !line.Comma() ||
      !line.Signed(&component->selected)) {
    return false;
  }
  // Before format 4 a component line ends with its selected field; the choice group and the
  // description keep their defaults.
  if (formatVersion < 4) return true;
  if (!line.Comma() || !line.Signed(&component->choiceGroup) || !line.Comma() ||
      !line.Quoted(&component->description, kDescriptionReadSize)) {
    return false;
  }
  component->description = Cut(std::move(component->description), kDescriptionSize);
  return true;
}

// The card type is a field from format 4 on; in older scripts it stays 0.
bool ReadPalmFile(FieldReader& line, int formatVersion, PalmFileEntry* file) {
  if (!line.Quoted(&file->name, kPathTextSize) || !line.Comma() || !line.Signed(&file->package)) return false;
  return formatVersion < 4 || (line.Comma() && line.Signed(&file->cardType));
}

// Name, folder, package, kind, mode and shortcut open the line of each kind of file. Reading stops
// before the comma that follows shortcut, so the reader of the kind's own part has to take that
// comma first.
bool ReadCommonPart(FieldReader& line, GroupFileEntry* file) {
  return line.Quoted(&file->name, kPathTextSize) && line.Comma() && line.Signed(&file->folder) && line.Comma() &&
         line.Signed(&file->package) && line.Comma() && line.Signed(&file->kind) && line.Comma() &&
         line.Signed(&file->mode) && line.Comma() && line.Signed(&file->shortcut);
}

// ", startup, <text>" after a comma already read, both or neither.
bool ReadStartup(FieldReader& line, GroupFileEntry* file) {
  // The trailing comma that closes a list value may be all that was left; startup then stays 0.
  // Once a startup number is there, the text after it is required.
  if (!line.More()) return true;
  return line.Signed(&file->startup) && line.Comma() && line.Quoted(&file->text, kPathTextSize);
}

// The ten values from arguments to remote0 are required and come in the order of the line, so the
// reads cannot be rearranged.
bool ReadConduit(FieldReader& line, ConduitEntry* conduit) {
  if (!(line.Comma() && line.Quoted(&conduit->arguments, kConduitTextSize) && line.Comma() &&
        line.Unsigned(&conduit->creator) && line.Comma() && line.Quoted(&conduit->directory, kConduitTextSize) &&
        line.Comma() && line.Quoted(&conduit->file0, kConduitTextSize) && line.Comma() &&
        line.Quoted(&conduit->information, kConduitTextSize) && line.Comma() && line.Unsigned(&conduit->integrate) &&
        line.Comma() && line.Quoted(&conduit->module, kConduitTextSize) && line.Comma() &&
        line.Quoted(&conduit->name, kConduitTextSize) && line.Comma() && line.Unsigned(&conduit->priority) &&
        line.Comma() && line.Quoted(&conduit->remote0, kConduitTextSize))) {
    return false;
  }
  // The COM type and then the COM client are optional, each in turn. A line may stop after the
  // previous field, with or without a closing comma, but whatever follows that comma must be a
  // well-formed field.
  if (!line.Comma() || !line.More()) return true;
  if (!line.Unsigned(&conduit->comType)) return false;
  if (!line.Comma() || !line.More()) return true;
  return line.Quoted(&conduit->comClient, kPathTextSize);
}

// Reads one group's folder and file lines; kScriptOk or the line's code.
std::int32_t ReadGroup(const std::string& script, const char* section, GroupFiles* group) {
  char key[32];
  // Folder and file keys of a group count from 0, unlike the component and handheld file keys,
  // which count from 1. Folder0 and Folder2 without Folder1 give a list of one folder.
  for (int n = 0;; ++n) {
    std::snprintf(key, sizeof key, "Folder%d", n);
    const std::string value = ReadText(script, section, key, "", kListValueSize);
    if (value.empty()) break;
    FieldReader line(value);
    std::string name;
    // The comma is what keeps the quotes alive: the profile call would hand over a lone "Bin" as
    // Bin, without the opening quote that Quoted needs, while "Bin", arrives unchanged.
    if (!line.Quoted(&name, kPathTextSize) || !line.Comma()) return kScriptFolderMalformed;
    group->folders.push_back(std::move(name));
  }
  for (int n = 0;; ++n) {
    std::snprintf(key, sizeof key, "File%d", n);
    const std::string value = ReadText(script, section, key, "", kListValueSize);
    if (value.empty()) break;
    FieldReader line(value);
    GroupFileEntry file;
    // The folder index is taken as written, without a look at the folders read above; FolderOfFile
    // makes that test when the folder is needed.
    if (!ReadCommonPart(line, &file)) return kScriptFileMalformed;
    group->files.push_back(file);
    // The part that depends on the kind goes straight into the stored entry. The reference holds
    // because nothing is added to the list before the next round.
    GroupFileEntry& entry = group->files.back();
    switch (entry.kind) {
      case kFilePlain:
        if (!line.Comma() || !ReadStartup(line, &entry)) return kScriptPlainFileMalformed;
        break;
      case kFileConduit:
        if (!ReadConduit(line, &entry.conduit)) return kScriptConduitMalformed;
        break;
      case kFileComServer:
        // A COM server has one more number, registerServer, before the same optional startup pair
        // a plain file has.
        if (!line.Comma() || !line.Signed(&entry.registerServer) || !line.Comma() || !ReadStartup(line, &entry)) {
          return kScriptComServerMalformed;
        }
        break;
      default:
        // The layout of an unknown kind cannot be read, so it fails the whole script and the line
        // is not skipped.
        return kScriptFileKindUnknown;
    }
  }
  return kScriptOk;
}

// "group, index" of the licence or the readme; an absent key leaves the reference at none.
bool ReadReference(const std::string& script, const char* key, FileReference* reference) {
  const std::string value = ReadText(script, kProjectSection, key, "", kListValueSize);
  if (value.empty()) return true;
  FieldReader line(value);
  // Both numbers are stored without a range test; FileOfReference answers null for a pair that
  // names no file. The value holds no quotes, so it needs no closing comma.
  return line.Signed(&reference->group) && line.Comma() && line.Signed(&reference->index);
}

// Script paths name the same file whichever separator or letter case they use.
bool SameScript(std::string a, std::string b) {
  // The arguments are copies because the separators are rewritten in place; the callers' paths
  // stay as they were.
  std::replace(a.begin(), a.end(), '/', '\\');
  std::replace(b.begin(), b.end(), '/', '\\');
  return EqualNoCase(a, b);
}

// Reads one script and, with readNested, calls itself for each component. `chain` holds the paths
// from the top script down to the one being read and is shared by all levels. The first failure
// returns at once through every level, which leaves the record partly filled and the chain not
// unwound; ReadProject drops that chain.
std::int32_t ReadProjectChain(InstallProject* project, const std::string& script, bool readNested,
                              std::vector<std::string>* chain) {
  *project = InstallProject{};
  // Read before the lists, because ReadComponent and ReadPalmFile choose their fields by it. A
  // script without the key counts as format 1.
  project->formatVersion = ReadNumber(script, kProjectSection, "TavDBVer", 1);
  project->title = ReadText(script, kProjectSection, "Title", "", kShortTextSize);
  project->version = ReadText(script, kProjectSection, "Version", "", kShortTextSize);
  project->company = ReadText(script, kProjectSection, "Company", "", kShortTextSize);
  project->projectIcon = ReadText(script, kProjectSection, "ProjectIcon", "", kPathTextSize);
  project->languageLibrary = ReadText(script, kProjectSection, "LanguageDLL", "", kShortTextSize);
  // An existing key with an empty value answers an empty text and not the fallback, so the default
  // is put in here for both cases.
  if (project->languageLibrary.empty()) project->languageLibrary = "ResENU.DLL";
  project->languageLibraryPackage = ReadNumber(script, kProjectSection, "LanguageDLLIndex", -1);
  project->group0MinComponents = ReadNumber(script, kProjectSection, "Group0_MinComp", 1);
  // The fallbacks of the three templates come from a fresh record, which keeps the initializers in
  // the header their single source.
  const InstallProject defaults;
  project->targetTemplate =
      ReadText(script, kProjectSection, "DefTargetDir", defaults.targetTemplate.c_str(), kPathTextSize);
  project->shortcutTemplate =
      ReadText(script, kProjectSection, "DefShortcutDir", defaults.shortcutTemplate.c_str(), kPathTextSize);
  project->windowTitle = ReadText(script, kProjectSection, "WinTitle", defaults.windowTitle.c_str(), kPathTextSize);
  project->copyPalmToPc = ReadNumber(script, kProjectSection, "CopyPalmToPC", 1);
  if (project->title.empty()) return kScriptTitleMissing;

  const std::string launch = ReadText(script, kProjectSection, "Launch", "", kListValueSize);
  if (!launch.empty()) {
    FieldReader line(launch);
    // A malformed launch command does not fail the script; it counts as none. The closing comma
    // matters here as well: a lone "run.exe" loses its quotes in the profile call and ends up as
    // no command.
    if (!line.Quoted(&project->launch, kPathTextSize)) project->launch.clear();
  }
  project->multiComponent = ReadNumber(script, kProjectSection, "Multicomp", 0);
  project->relativePaths = ReadNumber(script, kProjectSection, "RelativePaths", 0);

  char key[32];
  for (int n = 1;; ++n) {
    std::snprintf(key, sizeof key, "Component%d", n);
    const std::string value = ReadText(script, kProjectSection, key, "", kListValueSize);
    if (value.empty()) break;
    FieldReader line(value);
    ComponentEntry component;
    // Created whether or not nested scripts are read, so the counting functions below can follow
    // the pointer without a test. Without nested reading it stays an empty default project.
    component.project = std::make_unique<InstallProject>();
    const bool read = ReadComponent(line, project->formatVersion, &component);
    // Added before the result is tested, so after a failure the list also holds the component that
    // was malformed.
    project->components.push_back(std::move(component));
    if (!read) return kScriptComponentMalformed;
  }

  if (readNested) {
    // The folder keeps its separator: from D:\setup\00000001, a component with package 5 gives
    // D:\setup\00000005. A path without a separator gives the bare file name.
    const std::size_t slash = script.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : script.substr(0, slash + 1);
    // The script enters the chain before its components are looked at, so a component naming this
    // very script is caught.
    chain->push_back(script);
    for (ComponentEntry& component : project->components) {
      const std::string nested = folder + PackageFileName(component.package);
      // A script that names itself, directly or through its components, would be read forever.
      if (std::any_of(chain->begin(), chain->end(), [&](const std::string& s) { return SameScript(s, nested); })) {
        return kScriptComponentMalformed;
      }
      const std::int32_t result = ReadProjectChain(component.project.get(), nested, true, chain);
      if (result != kScriptOk) return result;
    }
    // Removed again once its components are done, so the chain holds ancestors alone. Components 2
    // and 3 may both name script 4, while 1 naming 2 and 2 naming 1 is malformed.
    chain->pop_back();
  }

  for (int n = 1;; ++n) {
    std::snprintf(key, sizeof key, "File%d", n);
    const std::string value = ReadText(script, kPalmSection, key, "", kListValueSize);
    if (value.empty()) break;
    FieldReader line(value);
    PalmFileEntry file;
    if (!ReadPalmFile(line, project->formatVersion, &file)) return kScriptPalmFileMalformed;
    project->palmFiles.push_back(std::move(file));
  }

  for (int group = 0; group < kGroupCount; ++group) {
    const std::int32_t result = ReadGroup(script, kGroupSections[group], &project->groups[group]);
    if (result != kScriptOk) return result;
  }

  if (!ReadReference(script, "EULA", &project->eula)) return kScriptEulaMalformed;
  if (!ReadReference(script, "Readme", &project->readme)) return kScriptReadmeMalformed;

  const std::string background = ReadText(script, kProjectSection, "BackgroundImage", "", kDescriptionReadSize);
  if (!background.empty()) {
    FieldReader line(background);
    if (!line.Quoted(&project->backgroundName, kPathTextSize) || !line.Comma() ||
        !line.Signed(&project->backgroundPackage) || !line.Comma() || !line.Signed(&project->backgroundMode)) {
      return kScriptBackgroundMalformed;
    }
    // A mode out of range falls back to stretched; a field that is no number at all has already
    // failed above.
    if (project->backgroundMode < 0 || project->backgroundMode > 3) project->backgroundMode = 0;
  }
  return kScriptOk;
}

// Compares as many characters as the name has, starting at `at`, which must not lie beyond the
// text. Near the end the piece is shorter than the name and so does not match.
bool SameName(const std::string& text, std::size_t at, const char* name) {
  return EqualNoCase(std::string_view(text).substr(at, std::strlen(name)), name);
}

std::optional<std::string> WindowsFolder(UINT (*query)(char*, UINT)) {
  char folder[MAX_PATH];
  // Zero means the call failed. When the buffer is too small the answer is the size needed, so a
  // length that does not fit means the buffer holds no usable path.
  const UINT length = query(folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) return std::nullopt;
  return std::string(folder, length);
}

// The Palm Desktop value a placeholder names, or its bare name when missing and falling back.
std::optional<std::string> PalmValue(std::optional<std::string> value, const char* bareName, bool fallBack) {
  if (value) return value;
  if (fallBack) return std::string(bareName);
  return std::nullopt;
}

// Copies the template from left to right and puts each placeholder's value in its place. Values
// are not scanned again, so a '<' inside a company name stays as it is, while a '<' in the
// template itself must open a known placeholder. The length limit applies before backslash runs
// are reduced, so a text that would fit after the reduction can still be refused.
bool Expand(const InstallProject& project, const std::string& text, std::string* output, std::size_t outputSize,
            const char* installFolder, bool fallBack, bool titleOnly) {
  // Keeps the subtraction below from wrapping to a huge room.
  if (outputSize == 0) return false;
  const std::size_t room = outputSize - 1;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '<') {
      if (out.size() >= room) return false;
      out.push_back(text[i++]);
      continue;
    }
    std::optional<std::string> value;
    const char* name = nullptr;
    // Notes the name that matched, because its length decides how far the template position moves
    // at the end of the round.
    auto is = [&](const char* candidate) {
      if (!SameName(text, i, candidate)) return false;
      name = candidate;
      return true;
    };
    if (is("<Company>")) {
      value = project.company;
    } else if (is("<Title>")) {
      value = project.title;
    } else if (is("<Ver>")) {
      value = project.version;
    } else if (titleOnly) {
      // Titles know the three placeholders above; everything from here on needs the system, the
      // registry or an install folder.
      return false;
    } else if (is("<WinDir>")) {
      value = WindowsFolder(GetWindowsDirectoryA);
    } else if (is("<SysDir>")) {
      value = WindowsFolder(GetSystemDirectoryA);
    } else if (is("<ProgramFilesDir>")) {
      value = ReadRegistryText(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", kPathTextSize);
    } else if (is("<HotSync>")) {
      value = PalmValue(ReadHotSyncPath(), "HotSync", fallBack);
    } else if (is("<PalmDesktopData>")) {
      value = PalmValue(ReadPalmDesktopPath(), "PalmDesktopData", fallBack);
    } else if (is("<PalmDesktop>")) {
      value = PalmValue(HotSyncFolder(), "PalmDesktop", fallBack);
    } else if (is("<InstallDir>")) {
      // Without an install folder the value stays unset and the test below refuses the text.
      if (installFolder) value = std::string(installFolder);
    } else {
      return false;
    }
    // `out` is at no point longer than `room`, so the difference cannot wrap. An empty value is
    // still a value: a script without a company passes here.
    if (!value || value->size() > room - out.size()) return false;
    out += *value;
    i += std::strlen(name);
  }
  // Joins what empty values leave behind: <ProgramFilesDir>\<Company>\<Title> without a company
  // gives C:\Program Files\\App, which becomes C:\Program Files\App.
  out = ReduceBackslashes(out);
  if (!titleOnly) {
    // Cleared so that the error looked at next comes from this call and not from an earlier one.
    // Other errors, such as a file not found, are accepted.
    SetLastError(ERROR_SUCCESS);
    if (GetFileAttributesA(out.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_BAD_PATHNAME) {
      return false;
    }
  }
  *output = std::move(out);
  return true;
}

}  // namespace

std::string ReduceBackslashes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The test on i spares the second character alone: three backslashes before a server name
    // become two, and three after a drive's colon become one.
    if (text[i] == '\\' && !out.empty() && out.back() == '\\' && i != 1) continue;
    out.push_back(text[i]);
  }
  return out;
}

std::string PackageFileName(int package) {
  // Room for the longest int, eleven characters with its sign. The width counts the sign, so -1
  // gives -0000001, and a number of nine digits is not cut.
  char name[16];
  std::snprintf(name, sizeof name, "%08d", package);
  return name;
}

std::int32_t ReadProject(InstallProject* project, const std::string& scriptPath, bool readNested) {
  // A fresh chain for each call, so a script read earlier does not count as an ancestor.
  std::vector<std::string> chain;
  return ReadProjectChain(project, scriptPath, readNested, &chain);
}

void FreeProject(InstallProject* project) {
  project->palmFiles.clear();
  for (GroupFiles& group : project->groups) {
    group.files.clear();
    group.folders.clear();
  }
  // Destroys the nested projects with their components. Pointers obtained from FolderOfFile or
  // FileOfReference on this project dangle after these calls.
  project->components.clear();
}

bool ExpandPath(const InstallProject& project, const std::string& templateText, std::string* output,
                std::size_t outputSize, const char* installFolder, bool fallBack) {
  return Expand(project, templateText, output, outputSize, installFolder, fallBack, false);
}

bool ExpandTitle(const InstallProject& project, const std::string& templateText, std::string* output,
                 std::size_t outputSize) {
  return Expand(project, templateText, output, outputSize, nullptr, false, true);
}

int HandheldFileCount(const InstallProject& project) {
  if (!project.multiComponent) return static_cast<int>(project.palmFiles.size());
  int count = 0;
  // Each nested project applies the same rule, so one that is itself made of components is counted
  // through its own components.
  for (const ComponentEntry& component : project.components) count += HandheldFileCount(*component.project);
  return count;
}

// Unlike the handheld count, this adds the project's own files to the components' files whatever
// multiComponent says.
int ConduitFileCount(const InstallProject& project) {
  int count = static_cast<int>(project.groups[kGroupConduit].files.size());
  for (const ComponentEntry& component : project.components) count += ConduitFileCount(*component.project);
  return count;
}

bool NeedsTargetFolder(const InstallProject& project) {
  if (project.multiComponent) {
    return std::any_of(project.components.begin(), project.components.end(), [](const ComponentEntry& component) {
      return component.selected && NeedsTargetFolder(*component.project);
    });
  }
  // System and conduit files do not count, since they go elsewhere. A project with handheld files
  // alone needs the folder when copyPalmToPc is not 0.
  return !project.groups[kGroupApplication].files.empty() || (!project.palmFiles.empty() && project.copyPalmToPc);
}

const std::string* FolderOfFile(const InstallProject& project, int group, const GroupFileEntry& file) {
  if (group < 0 || group >= kGroupCount) return nullptr;
  const std::vector<std::string>& folders = project.groups[group].folders;
  // The sign is tested before the cast, which would turn -1 into a huge index. Null means no such
  // folder and differs from a pointer to an empty name, which is the group's root.
  if (file.folder < 0 || static_cast<std::size_t>(file.folder) >= folders.size()) return nullptr;
  return &folders[static_cast<std::size_t>(file.folder)];
}

const GroupFileEntry* FileOfReference(const InstallProject& project, const FileReference& reference) {
  // A reference left at its default has index -1 and so ends here as null. A non-null result
  // points into the project's own list and lives as long as that list is unchanged.
  if (reference.group < 0 || reference.group >= kGroupCount || reference.index < 0) return nullptr;
  const std::vector<GroupFileEntry>& files = project.groups[reference.group].files;
  if (static_cast<std::size_t>(reference.index) >= files.size()) return nullptr;
  return &files[static_cast<std::size_t>(reference.index)];
}
