// Registering a conduit of the install script with the HotSync Manager, and stopping and starting
// the HotSync Manager around the installation of conduit files, so that it runs no HotSync while
// its conduits change and reads its registrations again afterwards.
//
// A registration is a subkey of the Palm Desktop key (never created by the installer), named
// "Application" and the conduit's name, or "Application" and the first free number.
#pragma once

#include <functional>
#include <string>

#include "installer/InstallScript.h"
#include "platform/win/WinTypes.h"

// Writes the registration from the script's entry, after removing one with the same creator under
// another key name (one under `keyName` is written over in place, so that its key never lacks its
// creator): Conduit, Creator, Arguments, Directory, File0, Information, Integrate, Module, Name,
// Priority, Remote0, each only when the one before was written; a COM conduit (COM type 1 or 3)
// then gets COMClient, and Conduit becomes the COM bridge "COMConduit.dll"; another loses a
// COMClient an earlier registration left. Logs "InstallConduit: <creator>"
// when every value was written. A creator of 0 registers nothing and succeeds; so does a missing
// Palm Desktop key, without a registration. False when the one with the same creator cannot be
// removed, or a value cannot be written.
bool RegisterConduit(const std::string& keyName, const ConduitEntry& entry);
// "Application" with the first number n = 0, 1, ... whose key cannot be opened.
std::string FirstFreeConduitKey();

// The HotSync Manager as the installer reaches it: its main window and its busy probe. An empty
// one stands for none running.
struct HotSyncManager {
  std::function<bool()> present;            // a window of its class exists
  std::function<bool()> openProcess;        // its process can be opened for waiting
  std::function<bool()> requestQuit;        // the quit request was answered with agreement
  std::function<bool(DWORD milliseconds)> waitForEnd;  // the process ended within the time
  std::function<bool(const std::string& program)> start;  // started the program without arguments
  std::function<bool()> busy;               // a HotSync is running now
};
// The windows the HotSync host serves for the prefix (platform/palm/HotSyncWindows.h): the
// program is started detached and without arguments, a window that vanishes while asked to quit
// counts as agreeing (the wait for its process follows), and where no busy probe can be reached
// no HotSync is running.
HotSyncManager RunningHotSyncManager();

bool HotSyncWindowPresent(const HotSyncManager& hotSync);
// Whether a HotSync is running now: the HotSync Manager must not run one while its conduits change.
bool HotSyncBusy(const HotSyncManager& hotSync);

inline constexpr int kHotSyncStopStartOk = 0;
inline constexpr int kHotSyncGaveUp = 11;
// With `stop` and a window: asks it to quit until it agrees and waits for its process in steps of
// two seconds, asking the user (texts 35 to 37) whether to go on; with `start` and no window:
// starts the program at HotSyncPath, asking again while that fails. kHotSyncGaveUp when the user
// gave up.
int StopStartHotSync(const HotSyncManager& hotSync, bool stop, bool start);
