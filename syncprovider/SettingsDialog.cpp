#include "syncprovider/SettingsDialog.h"

#include <map>

#include "desktop/sync/TableMerge.h"
#include "syncprovider/ProviderModule.h"
#include "syncprovider/SettingsStore.h"

// The icon is compiled in by the resource compiler (syncprovider/res); its registration is called
// by name, since a static library's registration would otherwise be dropped by the linker.
int qInitResources_SyncProviderResources();

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kRadio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;

DialogTemplate SettingsTemplate() {
  DialogTemplate t;
  t.id = kSettingsTemplate;
  t.caption = "Trimvantage Synchronization Settings";
  t.cx = 220;
  t.cy = 84;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.controls.push_back(Control(-1, WC_BUTTON, "How to deal with conflicts", 7, 7, 148, 70, kChild | BS_GROUPBOX));
  t.controls.push_back(
      Control(kConflictPcWins, WC_BUTTON, "Transfer data from PC to Handheld", 15, 22, 134, 10, kRadio | WS_GROUP));
  t.controls.push_back(Control(kConflictDeviceWins, WC_BUTTON, "Transfer data from Handheld to PC", 15, 38, 134, 10, kRadio));
  // Each radio is as wide as its text, so that a click beside the text is no click on it.
  t.controls.push_back(Control(kConflictNothing, WC_BUTTON, "Do nothing", 15, 54, 56, 10, kRadio));
  t.controls.push_back(
      Control(IDOK, WC_BUTTON, "OK", 163, 9, 50, 14, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON));
  t.controls.push_back(Control(IDCANCEL, WC_BUTTON, "Cancel", 163, 27, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON));
  return t;
}

// The radio of each rule; a stored rule of another value checks none.
int RadioOfRule(int rule) {
  switch (rule) {
    case kConflictNeither: return kConflictNothing;
    case kConflictHandheldWins: return kConflictDeviceWins;
    case kConflictDesktopWins: return kConflictPcWins;
    default: return 0;
  }
}

// The choice of each open dialog, from its opening to its end.
std::map<HWND, int>& Choices() {
  static std::map<HWND, int> choices;
  return choices;
}

// How a dialog that ended with OK says its choice could not be stored (no button's id).
constexpr INT_PTR kEndedNotSaved = 0x5E7;

}  // namespace

void RegisterProviderResources() {
  static const bool registered = [] {
    qInitResources_SyncProviderResources();
    RegisterDialogTemplate(SettingsTemplate());
    return true;
  }();
  (void)registered;
}

SettingsDialogEnd RunSettingsDialog(HWND parent) {
  RegisterProviderResources();
  const INT_PTR result =
      DialogBoxParam(AfxGetResourceHandle(), MAKEINTRESOURCE(kSettingsTemplate), parent, SettingsDlgProc, 0);
  if (result == IDOK) return SettingsDialogEnd::kSaved;
  return result == kEndedNotSaved ? SettingsDialogEnd::kNotSaved : SettingsDialogEnd::kCancelled;
}

INT_PTR SettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  LogProviderLine("CTrimvantageSyncProviderFolder::SettingsDlgProc");
  switch (message) {
    case WM_INITDIALOG: {
      const int rule = TheSettingsStore().ReadInt(kSyncOptionsSection, kConflictValueName, kConflictNeither);
      Choices()[dialog] = rule;
      if (const int radio = RadioOfRule(rule)) CheckRadioButton(dialog, kConflictPcWins, kConflictNothing, radio);
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case kConflictPcWins:
          Choices()[dialog] = kConflictDesktopWins;
          return TRUE;
        case kConflictDeviceWins:
          Choices()[dialog] = kConflictHandheldWins;
          return TRUE;
        case kConflictNothing:
          Choices()[dialog] = kConflictNeither;
          return TRUE;
        case IDOK: {
          const int choice = Choices()[dialog];
          Choices().erase(dialog);
          if (TheSettingsStore().WriteInt(kSyncOptionsSection, kConflictValueName, choice)) {
            EndDialog(dialog, IDOK);
          } else {
            LogProviderLine("ERROR: the conflict rule could not be stored.");
            EndDialog(dialog, kEndedNotSaved);
          }
          return TRUE;
        }
        case IDCANCEL:
          Choices().erase(dialog);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
