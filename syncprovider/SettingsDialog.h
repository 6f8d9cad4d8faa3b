// The provider's settings dialog (template 101): which row wins when a row changed on both the
// desktop and the device. It shows the rule the device sync will use and stores the user's choice
// on OK; Cancel stores nothing.
#pragma once

#include "platform/mfc/DialogProc.h"

inline constexpr int kSettingsTemplate = 101;
inline constexpr int kConflictPcWins = 1000;      // "Transfer data from PC to Handheld"
inline constexpr int kConflictDeviceWins = 1001;  // "Transfer data from Handheld to PC"
inline constexpr int kConflictNothing = 1002;     // "Do nothing"

enum class SettingsDialogEnd {
  kSaved,      // OK, and the choice is stored
  kNotSaved,   // OK, but the choice could not be stored (logged)
  kCancelled,  // Cancel, or the dialog could not be shown
};

// Runs the dialog modally, owned by `parent`.
SettingsDialogEnd RunSettingsDialog(HWND parent);

// The dialog's procedure; writes its name to the diagnostic log for every message.
INT_PTR SettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Makes the dialog template and the provider's icon known to the window layer; once per load of
// the library, later calls do nothing.
void RegisterProviderResources();
