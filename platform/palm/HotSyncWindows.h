// The HotSync Manager's windows as other programs reach them (win::FindWindowA and
// win::SendMessageA of platform/win/ProcessWindow.h): the installer asks through them whether a
// HotSync is running and asks the HotSync Manager to quit; the HotSync host serves them.
#pragma once

#include "platform/win/ProcessWindow.h"
#include "platform/win/WinTypes.h"

namespace palm {

// The HotSync Manager's main window, there while it runs. Sent kQuitRequest with wParam
// kQuitRequestParam and lParam 0, it answers kQuitRequest when it agrees to quit, and then ends.
inline constexpr char kHotSyncManagerClass[] = "KittyHawk";
inline constexpr UINT kQuitRequest = 48837;  // 0xBEC5
inline constexpr UINT kQuitRequestParam = 1;

// The busy probe, there while a HotSync runs. Sent kBusyProbe with both parameters 0, it answers
// kBusyProbe.
inline constexpr char kHotSyncBusyClass[] = "Bell XS-1";
inline constexpr UINT kBusyProbe = 48836;  // 0xBEC4

// Whether a HotSync runs in this prefix: the busy probe is there and answers so.
inline bool HotSyncRunning() {
  const HWND probe = win::FindWindowA(kHotSyncBusyClass, nullptr);
  return probe && win::SendMessageA(probe, kBusyProbe, 0, 0) == kBusyProbe;
}

}  // namespace palm
