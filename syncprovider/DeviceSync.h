// One device sync run: the device's product databases come to the desktop folder as device
// copies, each pair of desktop database and device copy is merged, the daily databases of plans
// that no longer exist go on every side, the changed copies go back to the device and the device
// files' times are kept for the next run.
#pragma once

#include <string>

#include "platform/ce/Repl.h"

class CDeviceSync {
 public:
  // `notify` (may be null: nothing is shown) gives the status line and the owner of message
  // boxes. The desktop folder is the provider library's own folder.
  explicit CDeviceSync(IReplNotify* notify);

  // The whole run; failures are shown and logged, never thrown.
  void Run();
};
