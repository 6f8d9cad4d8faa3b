/*
 * Answers the host's name and information queries and runs the configuration dialog on a record
 * the caller owns. The older configuration call builds a current record and goes through
 * ConduitConfigure, which checks it and opens the modal dialog; the dialog procedure files the
 * record under its window handle at start and fills it on OK. The sync type travels in that
 * record, while the conflict rule goes to the settings list shared with the run.
 * ConduitLibraryAttach has to come first, since it registers the templates and loads the settings.
 */
#include "conduit/ConduitInfo.h"

#include <cstring>
#include <map>
#include <string>

#include "conduit/ConduitSettings.h"
#include "conduit/ConduitTemplates.h"
#include "desktop/sync/TableMerge.h"
#include "platform/com/Com.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/GdiCalls.h"
#include "platform/mfc/Resource.h"
#include "platform/mfc/Wnd.h"

namespace {

struct Library {
  HMODULE module = nullptr;
  int attaches = 0;
};

// Built on first use, so a static constructor in another source file can call ConduitLibraryAttach
// whatever the initialisation order.
Library& TheLibrary() {
  static Library library;
  return library;
}

// The record each open configuration dialog answers in.
std::map<HWND, CfgConduitInfo*>& DialogRecords() {
  // Never deleted, so the map stays valid while other statics are being destroyed.
  static auto* records = new std::map<HWND, CfgConduitInfo*>;
  return *records;
}

constexpr int kActions[] = {kActionSynchronize, kActionDesktopOverwrites, kActionHandheldOverwrites, kActionNothing};
constexpr int kConflicts[] = {kConflictPcToPalm, kConflictPalmToPc, kConflictNothing};

// The two overwrite types are matched first; a larger value than kSyncDesktopToHandheld shows as
// "nothing", and what is left shows as synchronise.
int ActionOfSyncType(DWORD syncType) {
  if (syncType == kSyncHandheldToDesktop) return kActionHandheldOverwrites;
  if (syncType == kSyncDesktopToHandheld) return kActionDesktopOverwrites;
  if (syncType > kSyncDesktopToHandheld) return kActionNothing;
  return kActionSynchronize;
}

// Synchronise is the fallback and is not tested itself, so a dialog with no action checked also
// gives kSyncFast.
DWORD SyncTypeOfCheckedAction(HWND dialog) {
  if (IsDlgButtonChecked(dialog, kActionDesktopOverwrites) == BST_CHECKED) return kSyncDesktopToHandheld;
  if (IsDlgButtonChecked(dialog, kActionHandheldOverwrites) == BST_CHECKED) return kSyncHandheldToDesktop;
  if (IsDlgButtonChecked(dialog, kActionNothing) == BST_CHECKED) return kSyncDoNothing;
  return kSyncFast;
}

// The radio of the rule the run will use, so that an absent or unknown setting shows as what it
// does (neither row overwritten) rather than as a choice the run would not follow.
int ConflictRadioOfSettings() {
  switch (ConflictRuleFromSettings()) {
    case kConflictDesktopWins: return kConflictPcToPalm;
    case kConflictHandheldWins: return kConflictPalmToPc;
    default: return kConflictNothing;
  }
}

// The reverse of ConflictRadioOfSettings: "0" reads back as desktop wins and "1" as handheld wins.
// "2", also given when no radio is checked, matches neither and so reads back as kConflictNeither.
const char* ConflictSettingOfCheckedRadio(HWND dialog) {
  if (IsDlgButtonChecked(dialog, kConflictPcToPalm) == BST_CHECKED) return "0";
  if (IsDlgButtonChecked(dialog, kConflictPalmToPc) == BST_CHECKED) return "1";
  return "2";
}

// The conflict rule is stored only for synchronise, so its radios are greyed for the other
// actions; their check marks stay as they were.
void EnableConflictRadios(HWND dialog) {
  const BOOL synchronise = IsDlgButtonChecked(dialog, kActionSynchronize) == BST_CHECKED;
  for (int id : kConflicts) EnableWindow(GetDlgItem(dialog, id), synchronise);
}

// Setting a null image makes the static hand back the bitmap it held, which it does not delete
// itself. The controls must still exist, so this runs before EndDialog.
void ReleaseActionBitmaps(HWND dialog) {
  for (int i = 0; i < kActionPictureCount; ++i) {
    auto previous = reinterpret_cast<HBITMAP>(SendDlgItemMessage(dialog, kFirstActionPicture + i, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (previous) DeleteObject(previous);
  }
}

void ShowConduitHelp(HWND dialog) {
  std::string path = kConduitHelpFile;
  char module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(TheLibrary().module, module, MAX_PATH);
  // A length equal to MAX_PATH means the path was cut; the bare help file name is then used.
  if (length > 0 && length < MAX_PATH) {
    std::string folder = module;
    const std::size_t slash = folder.find_last_of('\\');
    // The backslash is kept: for "C:\Sync\host.exe" the last one is at index 7, the first 8
    // characters give "C:\Sync\", and the file name follows.
    if (slash != std::string::npos) path = folder.substr(0, slash + 1) + kConduitHelpFile;
  }
  WinHelp(dialog, path.c_str(), HELP_CONTEXT, kConduitHelpContext);
}

void EndConfigDialog(HWND dialog, INT_PTR result) {
  ReleaseActionBitmaps(dialog);
  DialogRecords().erase(dialog);
  EndDialog(dialog, result);
}

void InitConfigDialog(HWND dialog, CfgConduitInfo* record) {
  char name[256] = {};
  // If the name cannot be loaded, the caption stays as the template set it.
  if (LoadString(AfxGetResourceHandle(), kConduitNameString, name, sizeof name) > 0) SetWindowText(dialog, name);
  LoadActionBitmaps(dialog);
  DialogRecords()[dialog] = record;
  const int action = ActionOfSyncType(record->temporarySyncType);
  CheckRadioButton(dialog, kActionSynchronize, kActionNothing, action);
  // The rule is shown whatever the action, so that choosing synchronise later starts from the
  // rule in force instead of from no choice at all.
  CheckRadioButton(dialog, kConflictPcToPalm, kConflictNothing, ConflictRadioOfSettings());
  // Reads the checked action, so it must come after the action radio has been set.
  EnableConflictRadios(dialog);
  // A file that cannot be written is saved again at unload; the dialog has no box for it.
  if (action == kActionSynchronize) (void)SaveSettings(kConduitSettingsFile);
}

// Only OK comes here; Cancel leaves the record's fields untouched. A dialog without a filed record
// just closes, and the null entry this lookup inserts is erased by EndConfigDialog.
void AnswerConfigDialog(HWND dialog) {
  CfgConduitInfo* record = DialogRecords()[dialog];
  if (record) {
    record->newSyncType = SyncTypeOfCheckedAction(dialog);
    // This changes the list in memory only; the file gets it at the next SaveSettings, at unload
    // at the latest.
    if (record->newSyncType == kSyncFast) SetSetting(kConflictResolutionKey, ConflictSettingOfCheckedRadio(dialog));
    record->preference = IsDlgButtonChecked(dialog, kSetAsDefault) == BST_CHECKED ? 1 : 2;
  }
  EndConfigDialog(dialog, 0);
}

}  // namespace

long ConduitName(char* buffer, WORD size) {
  return LoadString(AfxGetResourceHandle(), kConduitNameString, buffer, size) > 0 ? 0 : -1;
}

// The output pointers are checked before the type, so an unknown type with a null output reports
// kNoOutputBuffer. Only the name query looks at the input, and the output size is read but never
// updated.
long ConduitInfo(int infoType, void* input, void* output, DWORD* outputSize) {
  if (!output) return kNoOutputBuffer;
  if (!outputSize) return kNoOutputSize;
  switch (infoType) {
    case kInfoName: {
      if (!input) return kNoInputRecord;
      const auto* request = static_cast<const ConduitRequestInfo*>(input);
      if (request->version != 1 || request->size != sizeof(ConduitRequestInfo)) return kBadInputRecord;
      // LoadString takes a signed length; without the limit a size such as 0xFFFFFFFF would turn
      // into -1.
      const int room = static_cast<int>(std::min<DWORD>(*outputSize, 0x7FFFFFFF));
      return LoadString(AfxGetResourceHandle(), kConduitNameString, static_cast<char*>(output), room) > 0 ? kConduitOk
                                                                                                           : kNameNotLoaded;
    }
    case kInfoDefaultAction:
    case kInfoClassLibraryVersion: {
      if (*outputSize != sizeof(DWORD)) return kWrongOutputSize;
      const DWORD value = infoType == kInfoDefaultAction ? kDefaultAction : 0;
      std::memcpy(output, &value, sizeof value);
      return kConduitOk;
    }
    default:
      return kUnknownInfoType;
  }
}

long ConduitConfigure(int configType, void* record, DWORD* size) {
  if (!record) return kNoInputRecord;
  if (!size) return kNoSizeGiven;
  // The size is compared before any field is read, because the version can be trusted to lie
  // inside the record only once the size matches.
  if (*size != sizeof(CfgConduitInfo)) return kWrongRecordSize;
  if (configType != 0) return kUnknownConfigType;
  auto* configuration = static_cast<CfgConduitInfo*>(record);
  if (configuration->version != 1) return kWrongRecordVersion;

  ConduitRequestInfo request;
  request.creator = configuration->creator;
  request.userId = configuration->userId;
  std::memcpy(request.userName, configuration->userName, sizeof request.userName);
  char name[256] = {};
  DWORD nameSize = sizeof name;
  // The loaded name is not used further: the call makes sure the name resource can be read before
  // a dialog opens, and its error code is passed on.
  if (const long result = ConduitInfo(kInfoName, &request, name, &nameSize); result != kConduitOk) return result;

  // The dialog's answer is in the record it fills; its return value says nothing more.
  (void)DialogBoxParam(AfxGetResourceHandle(), MAKEINTRESOURCE(kConfigTemplate), GetForegroundWindow(),
                       ConduitConfigDlgProc, reinterpret_cast<LPARAM>(configuration));
  // A dialog ended without OK or Cancel (the host closing it) must not leave its record behind.
  std::erase_if(DialogRecords(), [configuration](const auto& entry) { return entry.second == configuration; });
  return kConduitOk;
}

long ConduitConfigureOld(void* oldPreferences) {
  if (!oldPreferences) return kNoInputRecord;
  DWORD syncType = 0;
  // Copied as bytes, so the caller's block needs no alignment, but it must reach at least 4 bytes
  // past the offset. The block is only read.
  std::memcpy(&syncType, static_cast<const BYTE*>(oldPreferences) + kOldPreferenceSyncTypeOffset, sizeof syncType);
  CfgConduitInfo record;
  record.permanentSyncType = syncType;
  record.temporarySyncType = syncType;
  record.newSyncType = syncType;
  record.preference = 2;
  DWORD size = sizeof record;
  return ConduitConfigure(0, &record, &size);
}

INT_PTR ConduitConfigDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Without a record nothing is filed or filled in.
      if (!lParam) return FALSE;
      InitConfigDialog(dialog, reinterpret_cast<CfgConduitInfo*>(lParam));
      return TRUE;
    case WM_SYSCOLORCHANGE:
      // The greys are mapped to the system colours when a bitmap is loaded, so a colour change
      // needs a fresh load.
      LoadActionBitmaps(dialog);
      return TRUE;
    case WM_HELP:
      ShowConduitHelp(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kActionSynchronize:
        case kActionDesktopOverwrites:
        case kActionHandheldOverwrites:
        case kActionNothing:
          if (HIWORD(wParam) == BN_CLICKED) EnableConflictRadios(dialog);
          return TRUE;
        case IDOK:
          AnswerConfigDialog(dialog);
          return TRUE;
        // Escape and the window's close box arrive here too, as the dialog manager turns both into
        // IDCANCEL.
        case IDCANCEL:
          EndConfigDialog(dialog, 1);
          return TRUE;
        case kHelpButton:
          ShowConduitHelp(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

void LoadActionBitmaps(HWND dialog) {
  for (int i = 0; i < kActionPictureCount; ++i) {
    auto picture = static_cast<HBITMAP>(LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(kFirstActionBitmap + static_cast<UINT>(i)),
                                                  IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    // The new picture goes in before the old one is deleted, so the static never holds a deleted
    // bitmap. If loading failed, the null handle leaves the static empty.
    auto previous = reinterpret_cast<HBITMAP>(
        SendDlgItemMessage(dialog, kFirstActionPicture + i, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture)));
    if (previous) DeleteObject(previous);
  }
}

void ConduitLibraryAttach(HMODULE module) {
  Library& library = TheLibrary();
  // Only the first attach sets the module; the steps below run on every call.
  if (library.attaches++ == 0) library.module = module;
  RegisterConduitTemplates();
  // Already initialised on this thread is as good as initialised now.
  (void)CoInitialize(nullptr);
  // A missing file leaves the list empty: every key reads as absent.
  (void)LoadSettings(kConduitSettingsFile);
  OpenConduitErrorLog();
}

void ConduitLibraryDetach() {
  Library& library = TheLibrary();
  if (library.attaches > 0) --library.attaches;
  // A file that cannot be written is not saved; there is nobody to tell at unload.
  (void)SaveSettings(kConduitSettingsFile);
  FreeSettings();
  CloseConduitErrorLog();
  // Balances the CoInitialize of the attach, which needs this even when COM was already
  // initialised, and so belongs on the same thread.
  CoUninitialize();
}
