// The HotSync host as the HotSync Manager that other programs see: the main window while it runs
// as the resident manager, and the busy probe while a HotSync runs (platform/palm/HotSyncWindows.h).
#pragma once

#include <memory>
#include <string>

#include "platform/win/ProcessWindow.h"

namespace hotsync {

// Runs as the HotSync Manager of the prefix: serves its main window until asked to quit, then
// returns 0. It agrees to quit unless a HotSync of the prefix is running, whichever process runs
// it; the one asking may ask again. A manager already running for the prefix makes this one
// return 0 at once, saying so on standard error; 1 when the window cannot be served.
int RunManager();

// Answers the busy probe for the life of the result. None, with a sentence, when a HotSync of the
// prefix is running already (one at a time, as there is one cradle) or the probe cannot be served.
std::unique_ptr<win::ServedWindow> AnnounceHotSync(std::string* error);

}  // namespace hotsync
