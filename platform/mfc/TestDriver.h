// Public, for tests (of the layer and of product code); the programs never include it. The test
// driver: lets a test walk a user action through real dialogs and then check what the user saw. One
// Driver at a time; it installs its hooks when made and removes them when destroyed.
//
// - Message boxes are answered from a queue (an empty queue answers the default button) and each
//   box is logged with caption, text, icon and button set.
// - Modal dialogs run under scripts: each DoModal takes the next queued script and runs it inside
//   its modal loop once OnInitDialog has run and the window is shown. A script acts through a
//   DialogRobot as a user would (keys, clicks, choices) and presses a button that ends the dialog.
//   A modal dialog with no script, or still open after its script, is ended with IDABORT and
//   logged in Errors().
// - The folder browser is answered from its own queue (a path, or nullopt for Cancel), or runs its
//   own dialog while texts are typed into it as a person types them.
// - ExitProcess inside CatchExit ends the walk instead of the process and gives its code.
// - FixClock fixes what GetLocalTime answers; SaveWindowPng writes a picture of any window, and
//   ClippedTexts lists the texts it shows cut off.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/mfc/Dialog.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinTime.h"

namespace mfc::test {

struct MessageBoxRecord {
  std::string caption;
  std::string text;
  UINT icon = 0;     // the MB_ICON bits of the type
  UINT buttons = 0;  // the MB_ button-set bits of the type
  int answer = 0;
};

// How the folder browser is answered: with `path` at once (nullopt: Cancel), or, when `typed` is
// given, by its own dialog: each text is typed into its "Directory:" box and Choose pressed, for
// as long as the dialog stays open; one still open after the last text is cancelled.
struct FolderAnswer {
  std::optional<std::string> path;
  std::optional<std::vector<std::string>> typed;
};

struct FolderBrowserRecord {
  std::string title;
  std::string preselected;  // what the callback selected, if anything
  std::vector<std::string> drives;  // the machine's drives it offers ("C:\\", ...)
};

// Acts on one dialog the way a person would: focus moves as a click or a Tab would move it, keys
// go through PreTranslateMessage and the widgets, and notifications follow from the widgets.
class DialogRobot {
 public:
  explicit DialogRobot(CWnd& dialog) : m_dialog(dialog) {}

  CWnd& Dialog() { return m_dialog; }
  CWnd* Item(int id) const;

  // Mouse click in the middle of the control (focus moves there first, as a click moves it).
  void Click(int id);
  // Gives the control the keyboard focus as a Tab would.
  void Focus(int id);
  // Focus, select all, then types the text key by key (a typed key may be refused by the edit).
  void TypeText(int id, const std::string& text);
  // Focus, select all, then pastes the text (UTF-8, any character) with Ctrl+V from the clipboard.
  void PasteText(int id, const std::string& utf8);
  // A key press and release at the focused control (or at the control with this id); while a
  // menu is open, at the menu, as the keyboard goes there.
  void PressKey(UINT virtualKey, int id = -1);
  // The same with Alt held down (Alt+F: the File menu's letter).
  void PressAltKey(UINT virtualKey);
  // Chooses the entry of a combo box from its list.
  void ChooseComboItem(int id, int index);
  void ChooseComboText(int id, const std::string& text);
  // Picks a day in the date-time picker's calendar (the calendar opens, the day is clicked and
  // the calendar closes).
  void PickDate(int id, const SYSTEMTIME& date);
  // Clicks a row of a list view, or a line of a list box.
  void ClickListItem(int id, int item);
  // Picks the item with this command id from the dialog's menu bar.
  void ChooseMenuItem(UINT commandId);
  // The same with the mouse: a click on its menu's title in the menu bar opens the menu, and a
  // click on the item chooses it.
  void ClickMenuItem(UINT commandId);
  // The close box of the dialog.
  void CloseBox();
  // The window system asks the dialog's window to close, as a window manager does for its close
  // button or Alt+F4.
  void SystemClose();

 private:
  CWnd& m_dialog;
};

using DialogScript = std::function<void(DialogRobot&)>;

class Driver {
 public:
  Driver();
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Message boxes.
  void AnswerMessageBoxes(std::initializer_list<int> answers);
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_boxes; }
  void ClearMessageBoxes() { m_boxes.clear(); }

  // Modal dialogs.
  void QueueDialog(DialogScript script);
  // Runs the dialog modally under this script (ahead of any queued one); answers DoModal's result.
  INT_PTR RunModal(CDialog& dialog, DialogScript script);

  // Folder browser.
  void AnswerFolderBrowser(std::optional<std::string> path);
  void TypeIntoFolderBrowser(std::vector<std::string> texts);
  const std::vector<FolderBrowserRecord>& FolderBrowsers() const { return m_browsers; }

  // Runs body; answers ExitProcess's code when the body ended through it.
  std::optional<int> CatchExit(const std::function<void()>& body);

  static void FixClock(const SYSTEMTIME& now);
  // Lets posted work (queued notifications, repaints) run.
  static void ProcessEvents();
  static bool SaveWindowPng(CWnd& window, const std::string& path);
  // The texts of the window's controls, shown or hidden, that their controls cut off, as they
  // stand now (labels, buttons, check boxes, radio buttons, group box titles, edits, combo boxes and
  // date pickers), each as "<id> '<text>': needs W x H, has W x H"; empty when all fit.
  static std::vector<std::string> ClippedTexts(CWnd& window);

  const std::vector<std::string>& Errors() const { return m_errors; }

  // For the layer.
  static Driver* Current();
  void RunScriptFor(CDialog& dialog);
  std::optional<FolderAnswer> NextFolderAnswer(const FolderBrowserRecord& record);

 private:
  int AnswerBox(const std::string& text, const std::string& caption, UINT type);

  std::deque<int> m_answers;
  std::deque<DialogScript> m_scripts;
  std::deque<FolderAnswer> m_folderAnswers;
  std::vector<MessageBoxRecord> m_boxes;
  std::vector<FolderBrowserRecord> m_browsers;
  std::vector<std::string> m_errors;
  win::MessageBoxHook m_previousHook;
};

}  // namespace mfc::test
