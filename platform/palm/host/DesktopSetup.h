// The parts of Palm Desktop that this machine's HotSync Manager stands in for: its installation
// with its HotSync users, and the files the installer queued for a user's handheld.
//
// Palm Desktop lives under HKEY_CURRENT_USER "Software\U.S. Robotics\Pilot Desktop": the "Core"
// subkey names its data folder (Path, which holds users.dat and one folder per user) and the
// HotSync Manager's program (HotSyncPath); the "HotSync Manager" subkey holds the flag
// "Install<user id>" that says files wait in the user's Install folder (or in a card slot folder,
// <user folder>\CardInst\Slot<n>).
#pragma once

#include <string>

namespace palm::host {

// Makes the Palm Desktop installation when the data folder is not named yet (data folder C:\Palm,
// a copy of this program there as the HotSync Manager, the "HotSync Manager" subkey), then adds
// `name` to users.dat with a new id and a folder name of its own, after making the user's Install
// folder (and with `card` its card slot folder CardInst\Slot1) and the handheld's folders. A user
// already listed changes nothing. The exit code: 0, 1 when something could not be made (said on
// standard error), 2 for a name users.dat cannot keep.
int AddDesktopUser(const std::string& name, bool card);

// The folder the HotSync Manager gives the conduits for the handheld of `user` (a native path,
// <prefix>/palm/<user>): what they keep of that handheld, such as its last-synced state.
std::string UserConduitFolder(const std::string& user);

// Takes `name` out of users.dat after removing its conduit folder (UserConduitFolder), so that a
// handheld later synced under that name starts afresh instead of being measured against the old
// handheld's last-synced state, and its folder of the installation with its install queue and
// flag, so that a user added again under the name gets the folder of that name. The caller holds
// the HotSync busy probe: no HotSync runs. The exit code: 0; 1 when the user is not listed or
// something could not be removed (said on standard error; a folder that stays keeps the user
// listed).
int RemoveDesktopUser(const std::string& name);

// Whether a HotSync may run for `name`: a user users.dat lists, or any name while no Palm Desktop
// is installed (a bare handheld). False with the reason in *error; a HotSync for a name the
// installation does not know would start an empty handheld against the desktop's last-synced
// state.
[[nodiscard]] bool MayHotSync(const std::string& name, std::string* error);

// Moves the files queued for `user` when the user's install flag is set: each handheld database
// in the Install folder onto the handheld's RAM (replacing a database of the same name), each in
// a card slot folder onto the card's /PALM/Launcher/, and takes it out of the queue. A database
// whose namesake on the handheld holds records changed or deleted since its last HotSync waits in
// the queue (said on standard output) until a HotSync has carried them off, so that installing a
// file again never drops what a person entered on the handheld. A file that is no database this
// handheld holds stays where it is and is named on standard error; the flag is cleared only when
// every file went through. Nothing happens without Palm Desktop or that user.
void InstallQueuedFiles(const std::string& user);

}  // namespace palm::host
