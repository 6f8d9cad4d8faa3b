// The provider library as the process that loaded it sees it: its own module handle and folder,
// and the counts that decide whether it may be unloaded (stores alive and server locks held).
//
// The counts change atomically, since the host may create, lock and release from any thread.
#pragma once

#include <string>

#include "platform/com/Com.h"
#include "platform/win/WinProcess.h"

// The store's class, in text form as the registry holds it, and its ProgID.
inline constexpr char kProviderClsidText[] = "{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8}";
inline constexpr CLSID kProviderClsid = {
    0x7C21D0E4, 0x96B3, 0x4A5F, {0x8E, 0x07, 0x2B, 0x6F, 0x41, 0xC9, 0xA3, 0xD8}};
inline constexpr char kProviderProgId[] = "Zentrivex.TrimvantageSync";
// The one object type the provider offers: the name of its folder and of its registry key.
inline constexpr char kObjectTypeName[] = "Trimvantage";
// The provider's icon, in the object type's registration and its user-interface data.
inline constexpr UINT kProviderIconId = 101;

// Remembers the library's own handle; its load does it once. Where the provider's code is linked
// into a program instead (its tests), nothing is attached and the program stands for the library.
void ProviderModuleAttach(HMODULE module);
HMODULE ProviderModuleHandle();

// The library's folder in Windows form: its path up to the last backslash, without it. The
// desktop side of a device sync lives there. Empty when the path cannot be read whole.
std::string ProviderLibraryFolder();

// A store is created or destroyed; the class factory's LockServer(TRUE) or LockServer(FALSE).
void ProviderObjectCreated();
void ProviderObjectDestroyed();
void ProviderLock();
void ProviderUnlock();

// S_OK when no store is alive and no lock is held, else S_FALSE.
HRESULT ProviderCanUnloadNow();

// One line of the diagnostic log: the text and a line feed, as the provider's objects write on
// entering each method ("CTrimvantageSyncProviderStore::GetStoreInfo").
void LogProviderLine(const char* text);
