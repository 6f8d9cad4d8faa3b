/*
 * Turns a profile file of prepared choices into WizardAnswers and then plays them back as a page
 * driver, so the wizard runs without its dialogs. ReadAnswers first checks each key's length, then
 * parses the values, and hands back either a complete set or none with a reason. ShowPage receives
 * one page at a time, checks the matching answer against the live project and user list, writes it
 * into the wizard state and returns the page code a user's click would give. An answer that does
 * not fit goes through Refuse, which shows a message and marks the run cancelled.
 */
#include "installer/Answers.h"

#include <algorithm>

#include "installer/LanguageLibrary.h"
#include "installer/Paths.h"
#include "platform/win/Profile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/Windows1252.h"

namespace {

constexpr char kSection[] = "Answers";
// Passed as the default, so a missing key can be told from one that is present but empty: "Users="
// reads as "", a missing Users reads as this character.
constexpr char kMissing[] = "\x01";
// The longest value read; one that fills the buffer may have been cut, and is refused.
constexpr DWORD kValueSize = 32768;

// A key's value; none when it is missing. `*tooLong` is set when the value is longer than a value
// can be: a cut value would install with other answers than the file gives.
std::optional<std::string> ReadKey(const std::string& path, const char* key, bool* tooLong) {
  std::string buffer(kValueSize, '\0');
  const DWORD length = GetPrivateProfileStringA(kSection, key, kMissing, buffer.data(), kValueSize, path.c_str());
  // A cut value is reported as size - 1 characters, just like one that fits exactly. Both are
  // refused, so the longest value accepted has 32,766 characters.
  if (length >= kValueSize - 1) *tooLong = true;
  // Drops the zero padding; with it left on, the comparison with kMissing would fail.
  buffer.resize(length);
  if (buffer == kMissing) return std::nullopt;
  return buffer;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // For " a b " the first kept position is 1 and the last is 3, so 3 - 1 + 1 = 3 characters are
  // taken.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A comma-separated list; none when an entry is empty.
std::optional<std::vector<std::string>> SplitList(const std::string& value) {
  std::vector<std::string> entries;
  // A blank value is a valid list of nothing, not an error; callers treat it differently from a
  // missing key.
  if (Trim(value).empty()) return entries;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    const std::string entry = Trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // Catches "1,,3" and also a trailing comma: after "1," start equals the length of the value,
    // where substr still answers an empty string.
    if (entry.empty()) return std::nullopt;
    entries.push_back(entry);
    if (comma == std::string::npos) return entries;
    start = comma + 1;
  }
}

// A missing key counts as false, and so does any text other than 1, such as "yes".
bool IsTrue(const std::optional<std::string>& value) { return value && Trim(*value) == "1"; }

}  // namespace

std::optional<WizardAnswers> ReadAnswers(const std::string& path, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  if (!PathExists(path) || IsFolder(path)) {
    *why = "it is not there, or it is a folder.";
    return std::nullopt;
  }
  // A pass of its own, so that the message can name the key that is too long before any value is
  // parsed.
  for (const char* key : {"AcceptLicence", "TargetFolder", "Launch", "Users", "Components"}) {
    bool tooLong = false;
    (void)ReadKey(path, key, &tooLong);
    if (tooLong) {
      *why = std::string("the value of ") + key + " is longer than " + std::to_string(kValueSize - 2) + " characters.";
      return std::nullopt;
    }
  }
  // Needed for ReadKey's signature; the pass above has already refused long values, so it is not
  // looked at again.
  bool tooLong = false;
  auto read = [&](const char* key) { return ReadKey(path, key, &tooLong); };
  *why = "a list holds an empty entry, or a component number is not a positive number.";
  WizardAnswers answers;
  answers.acceptLicence = IsTrue(read("AcceptLicence"));
  answers.targetFolder = Trim(read("TargetFolder").value_or(""));
  // Anything but 0 keeps the launch, an empty value included; a missing key leaves the default of
  // true.
  if (const std::optional<std::string> launch = read("Launch")) answers.launch = Trim(*launch) != "0";
  if (const std::optional<std::string> users = read("Users")) {
    answers.users = SplitList(*users);
    if (!answers.users) return std::nullopt;
  }
  if (const std::optional<std::string> components = read("Components")) {
    const std::optional<std::vector<std::string>> numbers = SplitList(*components);
    if (!numbers) return std::nullopt;
    // Makes the list present even when it has no numbers: "Components=" then deselects every
    // component, while a missing key keeps the script's selection.
    answers.components.emplace();
    for (const std::string& number : *numbers) {
      // At most four digits keeps std::stoi from throwing on overflow, and the digit test refuses
      // signs and inner spaces. "0003" passes as 3, "+3" does not.
      if (number.size() > 4 || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
      }
      const int value = std::stoi(number);
      if (value < 1) return std::nullopt;
      answers.components->push_back(value);
    }
  }
  // The reason set before parsing served each early return above; success must not leave it
  // behind.
  why->clear();
  return answers;
}

int AnswersDriver::Refuse(WizardState& state, const std::string& why) {
  MessageBoxA(nullptr, ("The answers file cannot be followed: " + why).c_str(), LanguageCaption().c_str(),
              MB_OK | MB_ICONSTOP);
  state.cancelled = true;
  return kPageCancel;
}

int AnswersDriver::ShowPage(WizardState& state, int page) {
  InstallProject& project = *state.project;
  switch (page) {
    case kPageWelcome:
      return kPageNext;
    case kPageLicence:
      if (!answers_.acceptLicence) return Refuse(state, "the licence is not accepted (AcceptLicence=1).");
      state.accepted = true;
      return kPageNext;
    case kPageComponents: {
      if (answers_.components) {
        // Checks the whole list before changing any selection. With two components, number 3 is
        // refused here; numbers below 1 never get past ReadAnswers.
        for (const int number : *answers_.components) {
          if (static_cast<std::size_t>(number) > project.components.size()) {
            return Refuse(state, "the script has no component " + std::to_string(number) + ".");
          }
        }
        // Numbers count from 1, so index 0 is component 1. Components not listed are deselected,
        // and a number given twice does no harm.
        for (std::size_t i = 0; i < project.components.size(); ++i) {
          const int number = static_cast<int>(i + 1);
          project.components[i].selected =
              std::find(answers_.components->begin(), answers_.components->end(), number) != answers_.components->end();
        }
      }
      // Runs with or without a Components answer, so the script's own selection has to pass the
      // rules too.
      if (!ApplyComponentRules(&project, project.components.size()).nextEnabled) {
        return Refuse(state, "the components chosen are not a choice the components page allows.");
      }
      ComponentsNext(&state);
      return kPageNext;
    }
    case kPageFolder: {
      const std::string folder = answers_.targetFolder.empty()
                                     ? TargetFolder(project, state.choices.targetFolder)
                                     : answers_.targetFolder;
      // The folder page would make a missing folder without logging it; left to the installation,
      // its making is logged and the uninstall takes it away again.
      if (const std::optional<std::string> problem = TargetFolderProblem(project, folder)) {
        return Refuse(state, "the folder " + folder + " cannot be the installation folder: " + *problem);
      }
      // An existing folder goes through the folder page's acceptance; one that does not exist yet
      // is just recorded.
      if (IsFolder(folder)) {
        if (!AcceptTargetFolder(&state, folder, false)) return Refuse(state, "the folder " + folder + " cannot be used.");
      } else {
        state.choices.targetFolder = folder;
      }
      return kPageNext;
    }
    case kPageUsers: {
      std::vector<HotSyncUser>& users = state.choices.users;
      if (answers_.users) {
        // A name in users.dat is in the Windows code page; the answers file may be written in it
        // or in UTF-8.
        auto names = [](const HotSyncUser& user, const std::string& name) {
          // The raw bytes are compared first, then the user's name converted to UTF-8, so either
          // encoding of the answers file matches.
          return user.name == name || win::Windows1252ToUtf8(user.name) == name;
        };
        // Each name must match at least one user before any selection is touched; one unknown name
        // ends the run.
        for (const std::string& name : *answers_.users) {
          if (std::none_of(users.begin(), users.end(), [&](const HotSyncUser& user) { return names(user, name); })) {
            return Refuse(state, "there is no HotSync user " + name + ".");
          }
        }
        // Users not named are deselected. Without a Users answer this is skipped and the selection
        // already in the state goes to the rules below.
        for (HotSyncUser& user : users) {
          user.selected = std::any_of(answers_.users->begin(), answers_.users->end(),
                                      [&](const std::string& name) { return names(user, name); });
        }
      }
      if (!ApplyUserRules(users).nextEnabled) return Refuse(state, "no HotSync user is chosen.");
      return kPageNext;
    }
    case kPageInstall: {
      const int result = RunInstallPage(&state);
      // Going back would offer the same answers again: the run ends instead.
      if (result == kPageBack) {
        state.cancelled = true;
        return kPageCancel;
      }
      // Emptying the command is how Launch=0 takes effect, and it is done just when the install
      // page ended with Next.
      if (result == kPageNext && !answers_.launch) state.result.launchCommand.clear();
      return result;
    }
    default:
      return -1;
  }
}
