// One HotSync of the product databases: the lists of both sides, then the handheld overwritten by
// the desktop, the desktop by the handheld, or both synchronised record by record, with a small
// progress window of its own.
#pragma once

#include "platform/palm/ConduitApi.h"

// The run; 0 when every step succeeded, else non-zero (-1 for a locked desktop file or a run
// without progress function).
long RunHotSync(ProgressFn progress, const CSyncProperties& properties);

// Test switch: the pause after each progress step (100 ms unless set).
void SetProgressPause(unsigned milliseconds);
