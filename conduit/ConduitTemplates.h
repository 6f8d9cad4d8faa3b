// The conduit's windows as dialog templates: the progress window (4) and the configuration
// dialog (101), with the conduit's string 1 (its name) and its four pictures (bitmaps 103 to 106,
// compiled in from conduit/res).
#pragma once

#include "platform/mfc/AfxTypes.h"

inline constexpr int kProgressTemplate = 4;
inline constexpr int kConfigTemplate = 101;

// The conduit's name, shown as the configuration dialog's caption.
inline constexpr UINT kConduitNameString = 1;

// The progress window's status text and bar.
inline constexpr int kProgressStatus = 1005;
inline constexpr int kProgressBar = 1006;

// The configuration dialog: the action chosen, the conflict rule, and whether the action stays.
inline constexpr int kActionSynchronize = 1007;
inline constexpr int kActionDesktopOverwrites = 1008;
inline constexpr int kActionHandheldOverwrites = 1009;
inline constexpr int kActionNothing = 1014;
inline constexpr int kConflictPcToPalm = 405;
inline constexpr int kConflictPalmToPc = 406;
inline constexpr int kConflictNothing = 407;
inline constexpr int kSetAsDefault = 411;
inline constexpr int kHelpButton = 9;
// The picture beside each action (statics 1000 to 1003 show bitmaps 103 to 106, in the order of
// the actions above).
inline constexpr int kFirstActionPicture = 1000;
inline constexpr UINT kFirstActionBitmap = 103;
inline constexpr int kActionPictureCount = 4;

// Registers them with the window layer; the library does it when it is loaded.
void RegisterConduitTemplates();
