// The registry entries that make the provider known: its class with the library's path, its
// ProgID, and the object type the device sync host offers the user. The library's
// DllRegisterServer and DllUnregisterServer do nothing but call these.
//
// Both answer S_OK or the first failing registry call's error as an HRESULT.
#pragma once

#include "platform/com/Com.h"

// Writes, in this order, HKEY_CLASSES_ROOT\CLSID\{class}\InprocServer32 (the library's path) and
// \ProgId, the ProgID key with its CLSID, and the object type's key under the host's
// Synchronization\Objects key. Without the host's key the first two are written and the third
// fails.
HRESULT RegisterProvider();

// Removes the class key with its subkeys, the ProgID key and the object type's key, stopping at the
// first failure.
HRESULT UnregisterProvider();
