// One device sync run: the device's product databases come to the desktop folder as device
// copies, each pair of desktop database and device copy is merged, the daily databases of plans
// that no longer exist go on every side, the changed copies go back to the device and the device
// files' times are kept for the next run.
//
// The desktop folder holds the desktop program's databases and, beside each, the device copy of
// the device's file ("FoodDB.wde.dev"); the device's files are in kDeviceDataFolder. A file
// comes over whole or not at all: it is written to a temporary file that replaces the old one
// only once every byte arrived. A file whose transfer or merge failed keeps its old state on
// both sides and gets no recorded time, so the next run fetches and merges it again (a copy whose
// upload failed gets the device's file back at once, and with it the device file's time). A
// device copy counts as the device's file only while that time is recorded: a run drops it
// before it merges the pair and records it again at its end. Failures are logged to the
// diagnostic log and shown once at the end of the run.
#pragma once

#include <string>

#include "desktop/sync/PeerFiles.h"
#include "platform/ce/Repl.h"

// The device's folder of the product databases.
inline constexpr wchar_t kDeviceDataFolder[] = L"\\Program Files\\Zentrivex\\Trimvantage";

class CDeviceSync {
 public:
  // `notify` (may be null: nothing is shown) gives the status line and the owner of message
  // boxes; the caller keeps it alive for the run. The desktop folder is the provider library's
  // own folder, or the folder given (a Windows path, "C:\...").
  explicit CDeviceSync(IReplNotify* notify);
  CDeviceSync(IReplNotify* notify, std::string desktopFolder);

  // The whole run; failures are shown and logged, never thrown. False when the run was refused
  // (a file held open, no folder, a device that cannot be listed) or anything in it failed.
  [[nodiscard]] bool Run();

 private:
  IReplNotify* notify_;
  std::string desktopFolder_;
};
