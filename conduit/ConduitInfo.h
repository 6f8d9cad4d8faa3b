// What the conduit library's exports other than the run do: its name, version and information
// queries, the configuration in its current and older form with the configuration dialog, and the
// library's load and unload. ConduitEntry.cpp only exports these under the names the HotSync
// Manager resolves, so the tests call them without loading the library.
//
// The configuration record and the request record belong to the caller; the dialog writes its
// answers into the record it was opened with.
#pragma once

#include "platform/mfc/DialogProc.h"
#include "platform/palm/ConduitApi.h"
#include "platform/win/WinProcess.h"

// Result codes of the information and configuration calls.
inline constexpr long kConduitOk = 0;
inline constexpr long kUnknownInfoType = 4208;
inline constexpr long kNoOutputBuffer = 4209;
inline constexpr long kWrongOutputSize = 4211;
inline constexpr long kNoInputRecord = 4212;
inline constexpr long kBadInputRecord = 4213;
inline constexpr long kNameNotLoaded = 4214;
inline constexpr long kNoOutputSize = 4215;
inline constexpr long kNoSizeGiven = 4216;
inline constexpr long kUnknownConfigType = 4217;
inline constexpr long kWrongRecordSize = 4218;
inline constexpr long kWrongRecordVersion = 4219;

// The information types of GetConduitInfo.
inline constexpr int kInfoName = 0;
inline constexpr int kInfoDefaultAction = 1;
inline constexpr int kInfoClassLibraryVersion = 2;
// The default action the conduit reports: only bit 28 set.
inline constexpr DWORD kDefaultAction = 0x10000000;

inline constexpr DWORD kConduitVersion = 0x0102;

// The help file of the configuration dialog, in the library's own folder, and its topic.
inline constexpr char kConduitHelpFile[] = "hotsync.hlp";
inline constexpr ULONG_PTR kConduitHelpContext = 131471;

// 0, or -1 when string 1 cannot be loaded into the buffer (none, or no room for a character);
// a short buffer gets the name cut.
long ConduitName(char* buffer, WORD size);
long ConduitInfo(int infoType, void* input, void* output, DWORD* outputSize);
// Checks the record, then runs the configuration dialog on it; 0 whatever the dialog ends with.
long ConduitConfigure(int configType, void* record, DWORD* size);
// The older form: a temporary record from the sync type at byte 520 of `oldPreferences`.
long ConduitConfigureOld(void* oldPreferences);

// The configuration dialog's procedure (template 101); its WM_INITDIALOG parameter is the
// CfgConduitInfo it answers in.
INT_PTR ConduitConfigDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The four action pictures into their statics, light grey shown as the button face; the pictures
// the statics held before are deleted.
void LoadActionBitmaps(HWND dialog);

// The library's load and unload: the settings file read and the error log opened, and the
// settings saved, freed and the log closed again. `module` is the library as the Windows calls
// know it (null: the program that loaded it).
void ConduitLibraryAttach(HMODULE module);
void ConduitLibraryDetach();
