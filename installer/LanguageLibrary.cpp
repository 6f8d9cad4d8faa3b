/*
 * Keeps one language library loaded for the whole process and turns text ids into strings, dialog
 * templates and message boxes. Loading fills a single shared record with the module, its two
 * exported functions and the caption, and the lookups read that record, so a library has to be
 * loaded before they can answer. Message boxes try the library first and then a built-in table,
 * which lets failures be reported while no library is there. Both sources give format strings,
 * which a small formatter fills in without calling printf on them.
 */
#include "installer/LanguageLibrary.h"

#include <cstdio>

#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"

namespace {

// The two function pointers point into the module, so they are set after it is loaded and reset
// together with it.
struct Library {
  HMODULE module = nullptr;
  LanguageStringFn text = nullptr;
  LanguageDialogFn pages = nullptr;
  std::string caption;
};

Library& Current() {
  static Library library;
  return library;
}

struct OwnText {
  unsigned id;
  const char* text;
};

// FormatText fills these, so they can use %s, %d, %u, %x and %% and no widths. Arguments go in the
// order of the marks: kTextLineFailed takes the line number, then the line. Where %s directly
// follows a colon, the argument has to bring its own separator.
constexpr OwnText kOwnTexts[] = {
    {kTextDataMissing, "There is data missing. Installation will terminate."},
    {kTextNoMessages, "Couldn't load the message resources (error code 0x%x). The installation will terminate."},
    {kTextNoScript, "Couldn't load the install script (error code 0x%x). The installation will terminate."},
    {kTextLinesLeftAlone,
     "These lines of the install log name something outside the folders and the uninstall entry of this "
     "installation or a file its package did not install, or are no line an installation writes, and were left "
     "alone:\n%s"},
    {kTextDataKept,
     "Your own foods and exercises are kept: these files were already there and were not replaced by the "
     "ones of this release:%s"},
    {kTextFolderRefused, "The folder %s cannot be the installation folder: %s"},
    {kTextNotUndone,
     "These steps of the uninstall could not be done; the install log is kept, so the uninstall can be run "
     "again:%s"},
    {kTextLogOffMachine, "The install log %s is not on a drive of this computer. Uninstall failed."},
    {kTextFoldersStayed,
     "These folders of the installation could not be removed (the install log that names them, when it could be "
     "written again, is last):%s"},
    {kTextLogNotOwn,
     "The file %s is no installation's install log: an installation keeps its log as install.log in its own "
     "folder. Nothing was removed. Uninstall failed."},
    {kTextLogNotWhole,
     "The install log %s is not whole: %s Nothing was removed, so that nothing stays without the lines that "
     "would remove it; run Setup again to make the installation and its log whole, then uninstall it. "
     "Uninstall failed."},
    {kTextLibraryRefused,
     "The language library %s is not the one this installation put in place (%s), and was not loaded. "
     "Uninstall failed."},
    {kTextHiveUnreadable,
     "The registry's hive %s cannot be read: %s Nothing was removed, since what this installation registered "
     "there cannot be found without it; the install log and the uninstall entry stay. Once the hive is mended or "
     "restored, run the uninstall again. Uninstall failed."},
    {kTextSetupHiveUnreadable,
     "The registry's hive %s cannot be read: %s What is registered there cannot be found without it, so nothing "
     "was installed. Once the hive is mended or restored, run Setup again. The installation will terminate."},
    {kTextUninstallSyncBusy,
     "A synchronization (a HotSync or a sync with the device) is running on %s. Please wait until it has finished "
     "and press OK."},
    {kTextLineFailed,
     "It failed on line %u of the install log, \"%s\"; that line and the lines before it were not undone, and "
     "the install log and the uninstall entry stay, so that the uninstall can run again."},
};

}  // namespace

bool LoadLanguageLibrary(const std::string& path) {
  // The old library goes first, so after a failed load none is loaded and the previous one is not
  // restored.
  FreeLanguageLibrary();
  Library& library = Current();
  library.module = LoadLibraryA(path.c_str());
  if (!library.module) return false;
  library.text = reinterpret_cast<LanguageStringFn>(GetProcAddress(library.module, kLanguageStringExport));
  library.pages = reinterpret_cast<LanguageDialogFn>(GetProcAddress(library.module, TV_LANGUAGE_DIALOG_EXPORT));
  // Works through the pointer just stored in the shared record. A library without the string
  // export, or without a caption, is refused here; a missing dialog export is accepted and makes
  // LanguageTemplate answer null.
  const std::optional<std::string> caption = LanguageText(kTextCaption);
  if (!caption) {
    FreeLanguageLibrary();
    return false;
  }
  library.caption = *caption;
  return true;
}

void FreeLanguageLibrary() {
  Library& library = Current();
  if (library.module) FreeLibrary(library.module);
  library = Library{};
}

// The reference is to the shared record: its text changes with the next load and is empty while no
// library is loaded.
const std::string& LanguageCaption() { return Current().caption; }

std::optional<std::string> LanguageText(unsigned id) {
  const Library& library = Current();
  if (!library.text) return std::nullopt;
  char buffer[1024];
  const int length = library.text(id, buffer, sizeof buffer);
  // A text of 1024 characters or more is refused and not cut, and an empty one counts as missing.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}

const LanguageDialog* LanguageTemplate(unsigned id) {
  const Library& library = Current();
  return library.pages ? library.pages(id) : nullptr;
}

std::optional<std::string> ProgramText(unsigned id) {
  for (const OwnText& own : kOwnTexts) {
    if (own.id == id) return std::string(own.text);
  }
  return std::nullopt;
}

std::string TextArg::AsText() const { return isNumber_ ? std::to_string(number_) : text_; }

// A text argument under a number mark gives 0.
long long TextArg::AsNumber() const { return isNumber_ ? number_ : 0; }

// Marks take the arguments in order. A mark without an argument left is copied as it stands, and
// surplus arguments are ignored. Anything else after a percent sign is plain text, so %08x comes
// out unchanged.
std::string FormatText(const std::string& format, std::initializer_list<TextArg> args) {
  std::string out;
  const TextArg* next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    const char kind = i + 1 < format.size() ? format[i + 1] : '\0';
    if (c != '%' || (kind != 's' && kind != 'd' && kind != 'u' && kind != 'x' && kind != '%')) {
      out.push_back(c);
      continue;
    }
    ++i;
    if (kind == '%') {
      out.push_back('%');
      continue;
    }
    if (next == args.end()) {
      out.push_back('%');
      out.push_back(kind);
      continue;
    }
    const TextArg& arg = *next++;
    if (kind == 's') {
      out += arg.AsText();
    } else if (kind == 'x') {
      char hex[24];
      // The cast keeps the low 32 bits, so a negative script code such as kScriptTitleMissing
      // shows as 80660002.
      std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(arg.AsNumber()));
      out += hex;
    } else if (kind == 'u') {
      out += std::to_string(static_cast<unsigned>(arg.AsNumber()));
    } else {
      out += std::to_string(arg.AsNumber());
    }
  }
  return out;
}

bool FormatById(unsigned id, std::string* output, std::initializer_list<TextArg> args) {
  // Looks in the library alone, without the built-in table; when the id is missing, *output is
  // left untouched.
  const std::optional<std::string> format = LanguageText(id);
  if (!format) return false;
  *output = FormatText(*format, args);
  return true;
}

int MessageById(unsigned id, UINT style, std::initializer_list<TextArg> args) {
  std::optional<std::string> format = LanguageText(id);
  if (!format) format = ProgramText(id);
  if (!format) {
    const std::string text = "Error loading string id " + std::to_string(id);
    MessageBoxA(nullptr, text.c_str(), LanguageCaption().c_str(), MB_OK);
    // With no text in either source the caller gets the same answer as when the user cancels.
    return IDCANCEL;
  }
  // The formatted text is a temporary that lives until the message box has returned.
  return MessageBoxA(nullptr, FormatText(*format, args).c_str(), LanguageCaption().c_str(), style);
}
