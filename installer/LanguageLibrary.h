// The installer's texts by string id. Most come from the language library, a shared library beside
// the installer that holds the texts of one language (and, for the wizard, its page templates). It
// exports
//     extern "C" int LanguageString(unsigned id, char* buffer, int size);
// which copies text `id` into the buffer (cut to size - 1 characters, terminated) and answers its
// length, or 0 when it has no such text, as LoadString does. The installer's own table holds the
// few texts it needs when that library cannot be had.
//
// One library is loaded at a time, for the whole process; its caption (text 15) captions the
// installer's message boxes. Formats take %s, %d, %u, %x and %%, each filled from the next
// argument; a format asking for more than it was given keeps the rest as written.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "installer/language/PageTemplates.h"
#include "platform/win/WinTypes.h"

inline constexpr char kLanguageStringExport[] = "LanguageString";
using LanguageStringFn = int (*)(unsigned id, char* buffer, int size);

// Texts of the installer's own table.
inline constexpr unsigned kTextDataMissing = 5;
inline constexpr unsigned kTextNoMessages = 98;
inline constexpr unsigned kTextNoScript = 99;
inline constexpr unsigned kTextLinesLeftAlone = 100;
inline constexpr unsigned kTextDataKept = 101;
inline constexpr unsigned kTextFolderRefused = 102;
inline constexpr unsigned kTextNotUndone = 103;
inline constexpr unsigned kTextLogOffMachine = 104;
inline constexpr unsigned kTextFoldersStayed = 105;
inline constexpr unsigned kTextLogNotOwn = 106;
inline constexpr unsigned kTextLogNotWhole = 107;
inline constexpr unsigned kTextLibraryRefused = 108;
inline constexpr unsigned kTextHiveUnreadable = 109;
inline constexpr unsigned kTextLineFailed = 110;
inline constexpr unsigned kTextSetupHiveUnreadable = 111;
inline constexpr unsigned kTextUninstallSyncBusy = 112;

// Texts of the language library the installer uses.
inline constexpr unsigned kTextCaption = 15;
inline constexpr unsigned kTextUninstallCaption = 21;
inline constexpr unsigned kTextUninstallHotSyncBusy = 22;
inline constexpr unsigned kTextLogUnreadable = 23;
inline constexpr unsigned kTextUninstallStepFailed = 24;
inline constexpr unsigned kTextUninstallComplete = 25;

// Loads the library at `path` in place of the one loaded before. True when it loaded and has its
// caption (text 15); otherwise no library is loaded.
[[nodiscard]] bool LoadLanguageLibrary(const std::string& path);
void FreeLanguageLibrary();
// Text 15 of the loaded library; empty without one.
const std::string& LanguageCaption();

// Text `id` of the loaded library (up to 1,023 characters), none when it has no such text.
std::optional<std::string> LanguageText(unsigned id);
// The page template `id` of the loaded library (PageTemplates.h), valid while it stays loaded;
// null when the library has no such template or no templates at all.
const LanguageDialog* LanguageTemplate(unsigned id);
// Text `id` of the installer's own table.
std::optional<std::string> ProgramText(unsigned id);

// An argument of a format: a text or a number.
class TextArg {
 public:
  TextArg(const std::string& text) : text_(text), isNumber_(false) {}
  TextArg(const char* text) : text_(text ? text : ""), isNumber_(false) {}
  TextArg(long long number) : number_(number), isNumber_(true) {}
  TextArg(int number) : TextArg(static_cast<long long>(number)) {}
  TextArg(unsigned number) : TextArg(static_cast<long long>(number)) {}

  std::string AsText() const;
  long long AsNumber() const;

 private:
  std::string text_;
  long long number_ = 0;
  bool isNumber_;
};

std::string FormatText(const std::string& format, std::initializer_list<TextArg> args);

// Text `id` of the loaded library formatted with the arguments; false when it has no such text.
bool FormatById(unsigned id, std::string* output, std::initializer_list<TextArg> args = {});

// A message box without owner, captioned with the library's caption: text `id` of the library,
// else of the installer's own table, formatted; answers the button pressed. When neither has the
// text, "Error loading string id <id>" is shown with OK and the answer is IDCANCEL.
int MessageById(unsigned id, UINT style, std::initializer_list<TextArg> args = {});
