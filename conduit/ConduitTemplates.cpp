#include "conduit/ConduitTemplates.h"

#include "platform/mfc/Dialog.h"
#include "platform/win/WinMessageBox.h"

// The conduit's pictures are compiled in by the resource compiler (conduit/res/ConduitResources.qrc);
// its registration function is called by name, since a static library's registration would
// otherwise be dropped by the linker.
int qInitResources_ConduitResources();

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kRadio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;

DialogTemplate ProgressWindow() {
  DialogTemplate t;
  t.id = kProgressTemplate;
  t.caption = "Trimvantage HotSync Monitor";
  t.cx = 220;
  t.cy = 62;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
  t.controls.push_back(Control(-1, WC_STATIC, "HotSync in progress, please wait...", 10, 8, 200, 9, kChild));
  t.controls.push_back(Control(kProgressStatus, WC_STATIC, "", 10, 22, 200, 9, kChild | SS_NOPREFIX));
  t.controls.push_back(Control(kProgressBar, WC_PROGRESS, "", 10, 38, 200, 12, kChild | WS_BORDER));
  return t;
}

DialogTemplate ConfigurationDialog() {
  DialogTemplate t;
  t.id = kConfigTemplate;
  t.caption = "Trimvantage";  // replaced by the conduit's name when the dialog opens
  t.cx = 262;
  t.cy = 178;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

  // The actions, each with its picture to the left.
  t.controls.push_back(Control(-1, WC_BUTTON, "Data transfer type", 7, 5, 190, 96, kChild | BS_GROUPBOX));
  // Each button is as wide as its text, so that a click beside the text is no click on it.
  const struct {
    int id;
    const char* text;
    int width;
  } actions[] = {{kActionSynchronize, "&Synchronize the files", 96},
                 {kActionDesktopOverwrites, "&Desktop overwrites handheld", 120},
                 {kActionHandheldOverwrites, "&Handheld overwrites Desktop", 120},
                 {kActionNothing, "Do &nothing", 56}};
  int y = 18;
  for (int i = 0; i < kActionPictureCount; ++i) {
    const std::string picture = "#" + std::to_string(kFirstActionBitmap + static_cast<UINT>(i));
    t.controls.push_back(Control(kFirstActionPicture + i, WC_STATIC, picture.c_str(), 15, y, 16, 15, kChild | SS_BITMAP));
    t.controls.push_back(Control(actions[i].id, WC_BUTTON, actions[i].text, 40, y + 3, actions[i].width, 10,
                                 kRadio | (i == 0 ? WS_GROUP : 0)));
    y += 20;
  }

  t.controls.push_back(Control(-1, WC_BUTTON, "If there is conflict:", 7, 106, 190, 50, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(kConflictPcToPalm, WC_BUTTON, "Transfer data from PC to Palm", 15, 118, 128, 10, kRadio | WS_GROUP));
  t.controls.push_back(Control(kConflictPalmToPc, WC_BUTTON, "Transfer data from Palm to PC", 15, 130, 128, 10, kRadio));
  t.controls.push_back(Control(kConflictNothing, WC_BUTTON, "Do nothing", 15, 142, 56, 10, kRadio));

  t.controls.push_back(Control(kSetAsDefault, WC_BUTTON, "Set &as default", 9, 162, 72, 10,
                               kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX));

  t.controls.push_back(Control(IDOK, WC_BUTTON, "OK", 205, 9, 50, 14, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON));
  t.controls.push_back(Control(IDCANCEL, WC_BUTTON, "Cancel", 205, 27, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON));
  t.controls.push_back(Control(kHelpButton, WC_BUTTON, "Help", 205, 45, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON));
  return t;
}

}  // namespace

void RegisterConduitTemplates() {
  static const bool resources = [] {
    qInitResources_ConduitResources();
    return true;
  }();
  (void)resources;
  RegisterDialogTemplate(ProgressWindow());
  RegisterDialogTemplate(ConfigurationDialog());
}
