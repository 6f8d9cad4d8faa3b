/*
 * Puts one wizard page at a time on screen as a modal dialog, built from a template of the
 * language library. ShowPage publishes the page through g_page, PageProcedure sends its messages
 * to InitPage and Command, and the number given to EndDialog travels back to RunWizard as the
 * page's result. User choices are written straight into WizardState; the rule functions of the
 * wizard then correct them, and the corrected state is written back to the controls. The list
 * boxes and the state are matched by index throughout, so their order must agree.
 */
#include "installer/WizardPages.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "installer/LanguageLibrary.h"
#include "installer/Paths.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/DialogProc.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/GdiCalls.h"
#include "platform/mfc/ListBox.h"
#include "platform/mfc/RichEdit.h"
#include "platform/mfc/ShellFolder.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinShell.h"

namespace {

// The install page's own message: the installation starts once the page is up.
constexpr UINT kStartInstallation = 1389;

// Cancel, Next and Back have the same numbers as the page results kPageCancel, kPageNext and
// kPageBack. 2 is also Windows' own IDCANCEL, so Escape and the window's close box arrive in
// Command as Cancel.
constexpr int kIdCancel = 2;
constexpr int kIdNext = 3;
constexpr int kIdBack = 4;
constexpr int kIdReadme = 5;
constexpr int kIdClearAll = 6;
constexpr int kIdLicenceText = 1011;
constexpr int kIdAccept = 1012;
constexpr int kIdHeading = 1013;
constexpr int kIdUsersNote = 1014;
constexpr int kIdUsersNote2 = 1015;
constexpr int kIdReadmeText = 1017;
constexpr int kIdUsers = 1018;
constexpr int kIdProgress = 1022;
constexpr int kIdSelectAll = 1023;
constexpr int kIdComponents = 1033;
constexpr int kIdBrowse = 1034;
constexpr int kIdFolder = 1035;
constexpr int kIdCount = 1036;
constexpr int kIdResult = 1038;
constexpr int kIdDescription = 1041;

constexpr unsigned kTextBrowseTitle = 20;

// The page on screen: one at a time, each modal.
struct Page {
  WizardState* state = nullptr;
  int id = 0;
};

// The page font: bold, 8 points at the screen's vertical resolution.
CFont* PageFont() {
  // Made once and kept until the program ends: a control does not own the font it is given, so the
  // font must outlive each dialog that uses it.
  static CFont* font = [] {
    auto* made = new CFont;
    HDC screen = GetDC(nullptr);
    const int pixelsPerInch = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    LOGFONT logFont{};
    // A negative height asks for the character height without the internal leading. The 36 is half
    // of 72 and rounds to the nearest pixel: at 96 pixels per inch (768 + 36) / 72 gives 11, where
    // plain division would give 10.
    logFont.lfHeight = -(8 * pixelsPerInch + 36) / 72;
    logFont.lfWeight = FW_BOLD;
    std::snprintf(logFont.lfFaceName, sizeof logFont.lfFaceName, "%s", "MS Sans Serif");
    made->CreateFontIndirect(&logFont);
    return made;
  }();
  return font;
}

// Null texts of the language library become empty strings here, since a std::string cannot be made
// from a null pointer. A missing font name keeps the default of DialogTemplate.
DialogTemplate TemplateOf(const LanguageDialog& page) {
  DialogTemplate out;
  out.id = page.id;
  out.caption = page.caption ? page.caption : "";
  out.x = page.x;
  out.y = page.y;
  out.cx = page.cx;
  out.cy = page.cy;
  out.style = page.style;
  if (page.fontName) out.fontName = page.fontName;
  out.fontSize = page.fontSize;
  for (int i = 0; i < page.controlCount; ++i) {
    const LanguageControl& c = page.controls[i];
    out.controls.push_back(Control(c.id, c.windowClass ? c.windowClass : "", c.text ? c.text : "", c.x, c.y, c.cx,
                                   c.cy, c.style));
  }
  return out;
}

std::string ItemText(HWND dialog, int id) {
  std::string text;
  if (CWnd* wnd = CWnd::FromHandle(dialog)) wnd->GetDlgItemText(id, text);
  return text;
}

void Enable(HWND dialog, int id, bool enable) { EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE); }

void Show(HWND dialog, int id, bool show) {
  if (CWnd* item = CWnd::FromHandle(GetDlgItem(dialog, id))) item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void SetFormatted(HWND dialog, int id, unsigned text, std::initializer_list<TextArg> args) {
  std::string formatted;
  // When the text cannot be formatted the control keeps what it showed, so a missing text does not
  // blank a button.
  if (FormatById(text, &formatted, args)) SetDlgItemTextA(dialog, id, formatted.c_str());
}

// ---- lists of the components and users pages ----------------------------------------------------

void FillList(HWND dialog, int id, const std::vector<std::pair<std::string, bool>>& lines) {
  SendDlgItemMessageA(dialog, id, LB_RESETCONTENT, 0, 0);
  for (const auto& [text, selected] : lines) {
    const LRESULT index = SendDlgItemMessageA(dialog, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Selects by the index the list box answered for the new line. ShowSelection and LineSelected
    // later take line i for entry i, so the list must keep the order in which the lines were added
    // and must not sort them.
    SendDlgItemMessageA(dialog, id, LB_SETSEL, selected ? TRUE : FALSE, index);
  }
}

void ShowSelection(HWND dialog, int id, const std::vector<bool>& selected) {
  for (std::size_t i = 0; i < selected.size(); ++i) {
    // LB_SETSEL sends no LBN_SELCHANGE, so writing the selection back does not lead into Command
    // again.
    SendDlgItemMessageA(dialog, id, LB_SETSEL, selected[i] ? TRUE : FALSE, static_cast<LPARAM>(i));
  }
}

bool LineSelected(HWND dialog, int id, std::size_t line) {
  // LB_GETSEL answers a positive number for a selected line, 0 for an unselected one and LB_ERR,
  // which is negative, for an index out of range; the last two both count as not selected.
  return SendDlgItemMessageA(dialog, id, LB_GETSEL, line, 0) > 0;
}

// Expects the selection to be in `project` already. The rules may deselect other members of the
// caret's choice group, so the whole selection is sent back to the list before the buttons and the
// count are set.
void ApplyComponents(HWND dialog, InstallProject& project) {
  // A negative answer turns into a huge index, which ApplyComponentRules treats as no caret.
  const auto caret = static_cast<std::size_t>(SendDlgItemMessageA(dialog, kIdComponents, LB_GETCARETINDEX, 0, 0));
  const ComponentView view = ApplyComponentRules(&project, caret);
  std::vector<bool> selected;
  for (const ComponentEntry& component : project.components) selected.push_back(component.selected != 0);
  ShowSelection(dialog, kIdComponents, selected);
  SetDlgItemTextA(dialog, kIdDescription, view.description.c_str());
  Enable(dialog, kIdNext, view.nextEnabled);
  Show(dialog, kIdSelectAll, view.selectAllShown);
  Enable(dialog, kIdSelectAll, view.selectAllEnabled);
  Enable(dialog, kIdClearAll, view.clearAllEnabled);
  SetFormatted(dialog, kIdCount, kTextComponentsCount, {view.selected, view.choices});
}

void ApplyUsers(HWND dialog, const std::vector<HotSyncUser>& users) {
  const UserView view = ApplyUserRules(users);
  Enable(dialog, kIdNext, view.nextEnabled);
  Enable(dialog, kIdSelectAll, view.selectAllEnabled);
  Enable(dialog, kIdClearAll, view.clearAllEnabled);
  SetFormatted(dialog, kIdCount, kTextUsersCount, {view.selected, static_cast<int>(users.size())});
}

// ---- licence --------------------------------------------------------------------------------------

std::optional<std::string> ReadPackage(const std::string& path) {
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  // A successful read of 0 bytes is the end of the file, while a failed read throws away what was
  // gathered, so a licence cut short is not shown as if it were whole.
  if (!ok) return std::nullopt;
  return bytes;
}

struct StreamSource {
  const std::string* bytes;
  std::size_t at;
};

// The rich edit control calls this again and again until it gets 0 bytes; the return value 0 means
// no error. With 10000 bytes and a buffer of 4096 the calls deliver 4096, 4096, 1808 and then 0,
// `at` keeping the place between them.
DWORD StreamOut(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* read) {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  const std::size_t left = source->bytes->size() - source->at;
  const std::size_t count = std::min(left, static_cast<std::size_t>(size > 0 ? size : 0));
  source->bytes->copy(reinterpret_cast<char*>(buffer), count, source->at);
  source->at += count;
  *read = static_cast<LONG>(count);
  return 0;
}

void LoadLicence(HWND dialog, const WizardState& state) {
  const GroupFileEntry* file = FileOfReference(*state.project, state.project->eula);
  if (!file) return;
  const std::optional<std::string> text =
      ReadPackage(JoinPath(state.choices.setupFolder, PackageFileName(file->package)));
  if (!text) return;
  // Rich text starts with an opening brace. Anything else, an empty file included, goes as plain
  // text into the control the template already has; only rich text needs that control replaced.
  if (text->empty() || text->front() != '{') {
    SetDlgItemTextA(dialog, kIdLicenceText, text->c_str());
    return;
  }
  if (!ReplaceDialogItem(dialog, kIdLicenceText, WC_RICHEDIT,
                         WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL)) {
    return;
  }
  // The source may live on the stack because EM_STREAMIN is sent, not posted: all calls of
  // StreamOut are over before the message returns.
  StreamSource source{&*text, 0};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, &StreamOut};
  SendDlgItemMessageA(dialog, kIdLicenceText, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

// ---- folder ---------------------------------------------------------------------------------------

int PreselectFolder(HWND browser, UINT message, LPARAM, LPARAM data) {
  // The folder can be preselected only once the browser window exists, hence the callback. TRUE
  // tells the browser that `data` is a path string and not an item list.
  if (message == BFFM_INITIALIZED) SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

void BrowseFolder(HWND dialog) {
  const std::string current = ItemText(dialog, kIdFolder);
  std::string title;
  (void)FormatById(kTextBrowseTitle, &title);  // a browser without its title still browses
  char name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = dialog;
  info.pszDisplayName = name;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = &PreselectFolder;
  // `current` must stay alive and unchanged until SHBrowseForFolderA returns, as the callback
  // reads its characters through this pointer.
  info.lParam = reinterpret_cast<LPARAM>(current.c_str());
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  // No item means the browser was cancelled; the folder field keeps its text.
  if (!item) return;
  char path[MAX_PATH] = {};
  if (SHGetPathFromIDListA(item, path)) SetDlgItemTextA(dialog, kIdFolder, path);
  // The item list belongs to the caller and is freed even when it has no file system path. The
  // chosen path only fills the field; it becomes the target folder when the page is left.
  CoTaskMemFree(item);
}

// ---- the page procedure ---------------------------------------------------------------------------

Page* g_page = nullptr;

void InitSharedParts(HWND dialog, WizardState& state) {
  std::string caption;
  if (FormatById(kTextPageCaption, &caption, {state.project->title})) SetWindowTextA(dialog, caption.c_str());
  Enable(dialog, kIdBack, state.current > 0);
  // Only the last two pages get a Next label of their own; earlier ones keep the template's. In a
  // chain of four pages, index 3 takes text 17 and index 2 takes text 18.
  if (state.current + 1 == state.pages.size()) {
    SetFormatted(dialog, kIdNext, kTextLastNext, {});
  } else if (state.current + 2 == state.pages.size()) {
    SetFormatted(dialog, kIdNext, kTextBeforeLastNext, {});
  }
  if (CWnd* heading = CWnd::FromHandle(GetDlgItem(dialog, kIdHeading))) heading->SetFont(PageFont());
  if (CWnd* window = CWnd::FromHandle(dialog)) window->CenterWindow();
  SetFocus(GetDlgItem(dialog, kIdNext));
}

void InitPage(HWND dialog, Page& page) {
  WizardState& state = *page.state;
  InstallProject& project = *state.project;
  switch (page.id) {
    case kPageWelcome: {
      SetFormatted(dialog, kIdHeading, kTextWelcome, {project.title});
      // A negative index means that the project names no readme, so its note and button are
      // hidden.
      const bool readme = project.readme.index >= 0;
      Show(dialog, kIdReadmeText, readme);
      Show(dialog, kIdReadme, readme);
      break;
    }
    case kPageLicence:
      Enable(dialog, kIdNext, state.accepted);
      Enable(dialog, kIdAccept, !state.accepted);
      // Moves the focus that InitSharedParts put on Next, which is disabled until the licence is
      // accepted; a disabled control cannot take the keyboard. A user who returns after accepting
      // finds Next enabled at once.
      SetFocus(GetDlgItem(dialog, state.accepted ? kIdNext : kIdAccept));
      LoadLicence(dialog, state);
      break;
    case kPageComponents: {
      std::vector<std::pair<std::string, bool>> lines;
      for (const ComponentEntry& component : project.components) {
        // A component without a project still gets a line, though an empty one; skipping it would
        // shift the indexes of the lines after it.
        lines.emplace_back(component.project ? component.project->title : std::string(), component.selected != 0);
      }
      FillList(dialog, kIdComponents, lines);
      ApplyComponents(dialog, project);
      break;
    }
    case kPageFolder:
      SetDlgItemTextA(dialog, kIdFolder, TargetFolder(project, state.choices.targetFolder).c_str());
      break;
    case kPageUsers: {
      std::vector<std::pair<std::string, bool>> lines;
      for (const HotSyncUser& user : state.choices.users) lines.emplace_back(user.name, user.selected);
      FillList(dialog, kIdUsers, lines);
      ApplyUsers(dialog, state.choices.users);
      break;
    }
    case kPageInstall:
      if (state.choices.users.empty()) {
        for (const int id : {kIdUsersNote, kIdUsersNote2, kIdResult}) Show(dialog, id, false);
      }
      // Posted rather than run here, because the dialog is shown only after WM_INITDIALOG returns;
      // otherwise the whole installation would pass with no page or progress bar on screen.
      PostDialogMessage(dialog, kStartInstallation, 0, 0);
      break;
    default:
      break;
  }
}

void RunInstallation(HWND dialog, WizardState& state) {
  SendDlgItemMessageA(dialog, kIdProgress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SendDlgItemMessageA(dialog, kIdProgress, PBM_SETPOS, 0, 0);
  const int result = RunInstallPage(&state, [dialog](int percent) {
    SendDlgItemMessageA(dialog, kIdProgress, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  });
  // A run that failed or asks to go back closes the page at once with its result. After a success
  // the dialog stays open with its result text, and Next then ends it with kPageNext, which on the
  // last page makes RunWizard return true.
  if (result != kPageNext) {
    EndDialog(dialog, result);
    return;
  }
  const bool restart = state.result.outcome == InstallOutcome::kInstalledRestart;
  SetFormatted(dialog, kIdResult, restart ? kTextInstalledRestart : kTextInstalled, {});
  // What is done cannot be gone back on or cancelled: the page offers Finish only.
  Enable(dialog, kIdBack, false);
  Enable(dialog, kIdCancel, false);
}

// Next or Back: the folder page checks its folder first.
void Leave(HWND dialog, Page& page, int result) {
  WizardState& state = *page.state;
  if (page.id == kPageFolder) {
    // A refused or uncreated folder keeps the page open. Back is checked as well, so leaving
    // backwards can also create the folder.
    if (!AcceptTargetFolder(&state, ItemText(dialog, kIdFolder), true)) return;
  } else if (page.id == kPageComponents && result == kPageNext) {
    // The chain must be changed before EndDialog, since RunWizard picks the next page as soon as
    // the dialog returns. Back skips it, as the pages before this one do not depend on the
    // selection.
    ComponentsNext(&state);
  }
  EndDialog(dialog, result);
}

void Command(HWND dialog, Page& page, int id, UINT code) {
  WizardState& state = *page.state;
  InstallProject& project = *state.project;
  // After the installation only Finish answers; closing the page's window is no cancel either.
  if (page.id == kPageInstall && state.installed && id != kIdNext) return;
  switch (id) {
    case kIdCancel:
      // A No leaves the page as it was. After a Yes the result makes RunWizard set `cancelled`.
      if (MessageById(kTextAskCancel, MB_YESNO | MB_ICONQUESTION) == IDYES) EndDialog(dialog, kPageCancel);
      return;
    case kIdNext:
      Leave(dialog, page, kPageNext);
      return;
    case kIdBack:
      Leave(dialog, page, kPageBack);
      return;
    default:
      break;
  }
  if (page.id == kPageWelcome && id == kIdReadme) {
    std::string why;
    if (const std::optional<std::string> readme = PlaceReadme(state, &why)) {
      ShellExecuteA(dialog, "open", readme->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else {
      MessageBoxA(dialog, why.c_str(), LanguageCaption().c_str(), MB_OK | MB_ICONSTOP);
    }
  } else if (page.id == kPageLicence && id == kIdAccept) {
    state.accepted = true;
    // Next is enabled and given the focus before Accept is disabled; disabling the focused button
    // first would leave the keyboard with no control to act on.
    Enable(dialog, kIdNext, true);
    SetFocus(GetDlgItem(dialog, kIdNext));
    Enable(dialog, kIdAccept, false);
  } else if (page.id == kPageFolder && id == kIdBrowse) {
    BrowseFolder(dialog);
  } else if (page.id == kPageComponents) {
    if (id == kIdSelectAll || id == kIdClearAll) {
      // Sets the state only; ApplyComponents below brings the list in line. Select all is enabled
      // only while each choice group has a single member.
      for (ComponentEntry& component : project.components) component.selected = id == kIdSelectAll ? 1 : 0;
    } else if (id == kIdComponents && code == LBN_SELCHANGE) {
      // The whole list is read back, because one click or drag can change several lines. The group
      // rule then runs with the caret on the line just changed, so the newest choice in a group
      // wins over the older one.
      for (std::size_t i = 0; i < project.components.size(); ++i) {
        project.components[i].selected = LineSelected(dialog, kIdComponents, i) ? 1 : 0;
      }
    } else {
      // Other notifications, such as the list gaining or losing the focus, change no selection and
      // need no refresh.
      return;
    }
    ApplyComponents(dialog, project);
  } else if (page.id == kPageUsers) {
    std::vector<HotSyncUser>& users = state.choices.users;
    if (id == kIdSelectAll || id == kIdClearAll) {
      for (HotSyncUser& user : users) user.selected = id == kIdSelectAll;
      std::vector<bool> selected(users.size(), id == kIdSelectAll);
      // Unlike ApplyComponents, ApplyUsers does not write the selection to the list, so it is done
      // here. After a click the list already shows the right lines.
      ShowSelection(dialog, kIdUsers, selected);
    } else if (id == kIdUsers && code == LBN_SELCHANGE) {
      for (std::size_t i = 0; i < users.size(); ++i) users[i].selected = LineSelected(dialog, kIdUsers, i);
    } else {
      return;
    }
    ApplyUsers(dialog, users);
  }
}

INT_PTR PageProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  Page* page = g_page;
  if (!page) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      // The shared parts come first, because InitPage may move the focus they set.
      InitSharedParts(dialog, *page->state);
      InitPage(dialog, *page);
      // Returning TRUE would let Windows put the focus on the first control of the dialog instead.
      return FALSE;  // the focus is placed
    case WM_COMMAND:
      Command(dialog, *page, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case kStartInstallation:
      if (page->id == kPageInstall) RunInstallation(dialog, *page->state);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int DialogPageDriver::ShowPage(WizardState& state, int page) {
  const LanguageDialog* pageTemplate = LanguageTemplate(static_cast<unsigned>(page));
  // The negative result makes RunWizard end the wizard instead of showing the page again.
  if (!pageTemplate) return -1;
  // Registered under the page's id, which DialogBoxParamA below asks for, so this must come before
  // it.
  RegisterDialogTemplate(TemplateOf(*pageTemplate));
  Page current{&state, page};
  Page* outer = g_page;
  // PageProcedure gets its page only through this pointer. `current` may live on the stack, since
  // the modal call returns after the dialog is gone; the earlier value is put back so that a page
  // shown from within another leaves the outer one working.
  g_page = &current;
  const INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCE(static_cast<UINT>(page)), parent_, &PageProcedure, 0);
  g_page = outer;
  return static_cast<int>(result);
}
