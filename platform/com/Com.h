// Just enough COM for an in-process server and the program that hosts it: result codes, GUIDs and
// their text form, the two interfaces every server and host share (IUnknown, IClassFactory), the
// per-thread initialisation count, and the registry of in-process servers.
//
// A server is a shared library registered under HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32,
// whose default value is the library's path (Windows form or native; LoadLibraryA maps it). A
// ProgID key HKEY_CLASSES_ROOT\<ProgID>\CLSID names the class by its text form. Creating an object
// loads the library once per process, calls its exported DllGetClassObject and asks the factory;
// the library stays loaded until CoFreeUnusedLibraries finds that its DllCanUnloadNow answers
// S_OK. The table of loaded servers is guarded by one lock, which is held while a server's
// DllGetClassObject or DllCanUnloadNow runs (a server may call back into these functions from the
// same thread).
//
// Reference counts belong to the objects: a pointer handed out through an `out` parameter carries
// one reference, which the receiver gives back with Release. Nothing here counts references
// atomically for a server; that is the server's business.
#pragma once

#include <cstdint>

#include "platform/win/WinTypes.h"

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

inline constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
inline constexpr bool FAILED(HRESULT result) { return result < 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// A factory asked to aggregate its object, which no factory of ours supports.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
// A server's DllGetClassObject asked for a class it does not serve.
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
// No InprocServer32 key (or an empty path) for the class, or no ProgID key.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
// A text that is not a GUID in braces, where a class id was expected.
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
// The registered library loaded but exports no DllGetClassObject.
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);

// A Windows error code as an HRESULT: a positive code e becomes 0x80070000 + (e & 0xFFFF); 0 and
// negative values (already HRESULTs) pass unchanged. Codes above 0x7FFFFFFF count as negative.
inline constexpr HRESULT HRESULT_FROM_WIN32(std::int64_t error) {
  const auto code = static_cast<HRESULT>(static_cast<std::uint32_t>(error));
  return code <= 0 ? code : static_cast<HRESULT>(0x80070000u | (static_cast<std::uint32_t>(code) & 0xFFFFu));
}

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline constexpr bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }

// The text form "{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8}": 38 characters, capital hex digits.
inline constexpr int kGuidTextLength = 38;

// Writes the text form and its terminating zero; answers the characters written including the
// zero (39), or 0 when size is below 39 or text is null (then nothing is written).
int StringFromGUID2(REFGUID guid, char* text, int size);

// Reads the text form (hex digits of either case, braces required, nothing before or after).
// S_OK; CO_E_CLASSSTRING for any other text (*clsid untouched); E_INVALIDARG for a null pointer.
HRESULT CLSIDFromString(const char* text, CLSID* clsid);

// The class of a ProgID: the default value of HKEY_CLASSES_ROOT\<progId>\CLSID, in text form.
// REGDB_E_CLASSNOTREG when that key or value is missing; CO_E_CLASSSTRING when the value is no
// class id; another registry failure (a damaged hive) as HRESULT_FROM_WIN32 of its code.
HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid);

// The first three slots of every interface, in this order. Objects are destroyed by their own
// Release, never through this type, so it has no virtual destructor (it would take a slot).
struct IUnknown {
  // S_OK with one reference in *object, or E_NOINTERFACE with *object null.
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  // Both answer the new count.
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  // A new object of the factory's class asked for `iid`; outer non-null asks for aggregation.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // TRUE keeps the server loaded until a matching FALSE.
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The server contexts of CoCreateInstance and CoGetClassObject: only in-process servers exist.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// The exports of an in-process server, looked up by these names.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

// Counts initialisations of the calling thread: the first answers S_OK, each further one S_FALSE
// (and still needs its own CoUninitialize), as the apartment model does.
HRESULT CoInitialize(void* reserved);
// Undoes one CoInitialize of the calling thread; an unmatched call changes nothing.
void CoUninitialize();

// The class's factory (or whatever `iid` of it the server hands out), from the library registered
// for the class. *object is null on every failure:
// - E_POINTER: object null; REGDB_E_CLASSNOTREG: context without CLSCTX_INPROC_SERVER, no
//   InprocServer32 key or an empty path; HRESULT_FROM_WIN32 of a registry failure;
// - the library does not load: HRESULT_FROM_WIN32 of LoadLibraryA's last error (E_FAIL when it
//   set none); no DllGetClassObject export: CO_E_ERRORINDLL (the library is unloaded again);
// - otherwise what DllGetClassObject answers.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** object);

// CoGetClassObject for IID_IClassFactory, then the factory's CreateInstance(outer, iid), then the
// factory is released. Answers the first failure (*object null) or CreateInstance's result.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// Unloads every loaded server whose DllCanUnloadNow answers S_OK; a server without that export
// stays loaded for the life of the process.
void CoFreeUnusedLibraries();

namespace com {
// The calling thread's initialisation count.
int InitializationCount();
}  // namespace com
