/*
 * Turns class ids into objects by way of the registry: a class id is formatted into a key path,
 * the library named there is loaded, and its factory makes the object. CoCreateInstance is a thin
 * layer over CoGetClassObject, which does the lookup and loading. CLSIDFromProgID shares the same
 * registry reader but ends in the text parser. The process-wide state is the table behind
 * Servers(), used only under its mutex. The initialisation count is per thread and stands apart:
 * creating an object doesn't consult it.
 */
#include "platform/com/Com.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/NeverDestroyed.h"
#include "platform/win/Registry.h"
#include "platform/win/WinProcess.h"

namespace {

thread_local int t_initializations = 0;

// The terminating zero also gives -1, so callers stop at the end of a text without a length check.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// `digits` hex digits of text from `at` as one number; false at the first character that is not one.
bool ReadHex(const char* text, int at, int digits, std::uint32_t* value) {
  std::uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = HexValue(text[at + i]);
    if (d < 0) return false;
    // Each digit shifts the earlier ones up four bits: "1F" gives 1, then 0x1F. Eight digits fill
    // the 32 bits; a ninth would push out the first.
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  *value = v;
  return true;
}

// The default value of an open key as text, without the terminating zero(s) its writer stored.
LONG ReadDefaultText(HKEY key, std::string* text) {
  DWORD type = 0;
  DWORD size = 0;
  // With no buffer the call yields only type and size, so the string can be allocated to fit
  // before the second call reads the data.
  if (LONG error = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size)) return error;
  // A value that isn't text is reported like a missing one, which ReadClassesRootText turns into
  // "not registered".
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_FILE_NOT_FOUND;
  std::string value(size, '\0');
  if (size) {
    if (LONG error =
            RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()), &size))
      return error;
    value.resize(size);
  }
  // The stored size may or may not count a terminating zero, so the text is cut at the first one:
  // six bytes "a.dll\0" become five characters.
  const size_t end = value.find('\0');
  if (end != std::string::npos) value.resize(end);
  *text = std::move(value);
  return ERROR_SUCCESS;
}

// The default value of HKEY_CLASSES_ROOT\<path>; a missing key or value is "not registered".
HRESULT ReadClassesRootText(const std::string& path, std::string* text) {
  HKEY key = nullptr;
  LONG error = RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key);
  if (error == ERROR_SUCCESS) {
    error = ReadDefaultText(key, text);
    RegCloseKey(key);
  }
  // Covers both a failed open and a missing or non-text value from ReadDefaultText.
  if (error == ERROR_FILE_NOT_FOUND) return REGDB_E_CLASSNOTREG;
  return HRESULT_FROM_WIN32(error);
}

// The in-process servers loaded so far: each holds one reference of LoadLibraryA until it
// answers DllCanUnloadNow with S_OK. Recursive, since a server may create objects of another
// class (or ask to unload) from inside its own DllGetClassObject.
struct LoadedServer {
  HMODULE module;
  DllGetClassObjectFn getClassObject;
  DllCanUnloadNowFn canUnloadNow;  // null: never unloaded
};
struct ServerTable {
  std::recursive_mutex mutex;
  std::vector<LoadedServer> servers;
};
ServerTable& Servers() {
  static win::NeverDestroyed<ServerTable> table;
  return *table;
}

}  // namespace

int StringFromGUID2(REFGUID guid, char* text, int size) {
  if (!text || size < kGuidTextLength + 1) return 0;
  std::snprintf(text, static_cast<size_t>(size), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return kGuidTextLength + 1;
}

HRESULT CLSIDFromString(const char* text, CLSID* clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  // Every character is checked before the next is read, so a short text stops at its zero.
  for (int i = 0; i < kGuidTextLength; ++i) {
    const char c = text[i];
    const bool wanted = i == 0                                      ? c == '{'
                        : i == kGuidTextLength - 1                  ? c == '}'
                        : (i == 9 || i == 14 || i == 19 || i == 24) ? c == '-'
                                                                    : HexValue(c) >= 0;
    if (!wanted) return CO_E_CLASSSTRING;
  }
  // Reached only after 38 non-zero characters, so this index is still within the text; it refuses
  // anything after the closing brace.
  if (text[kGuidTextLength] != '\0') return CO_E_CLASSSTRING;
  CLSID result{};
  std::uint32_t v = 0;
  // The results of ReadHex can be ignored because the loop above has already proved every digit.
  // The offsets 1, 10 and 15 step over the brace and hyphens.
  ReadHex(text, 1, 8, &v);
  result.Data1 = v;
  ReadHex(text, 10, 4, &v);
  result.Data2 = static_cast<WORD>(v);
  ReadHex(text, 15, 4, &v);
  result.Data3 = static_cast<WORD>(v);
  // Text offsets of the eight bytes; the step from 22 to 25 skips the hyphen at 24. In
  // "...-8E07-2B6F41C9A3D8}" offset 20 reads 8E, 22 reads 07 and 25 reads 2B.
  static constexpr int kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    ReadHex(text, kByteAt[i], 2, &v);
    result.Data4[i] = static_cast<BYTE>(v);
  }
  *clsid = result;
  return S_OK;
}

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid) {
  if (!progId || !*progId || !clsid) return E_INVALIDARG;
  std::string text;
  if (HRESULT result = ReadClassesRootText(std::string(progId) + "\\CLSID", &text); FAILED(result))
    return result;
  return CLSIDFromString(text.c_str(), clsid);
}

HRESULT CoInitialize(void*) { return t_initializations++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // Without the guard an unmatched call would leave -1, and the next first CoInitialize would
  // answer S_FALSE.
  if (t_initializations > 0) --t_initializations;
}

int com::InitializationCount() { return t_initializations; }

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;

  char clsidText[kGuidTextLength + 1];
  StringFromGUID2(clsid, clsidText, sizeof clsidText);
  std::string path;
  if (HRESULT result = ReadClassesRootText(std::string("CLSID\\") + clsidText + "\\InprocServer32", &path);
      FAILED(result))
    return result;
  if (path.empty()) return REGDB_E_CLASSNOTREG;

  ServerTable& table = Servers();
  // Held until return, so no other thread can unload the module between finding it and calling its
  // export.
  std::lock_guard lock(table.mutex);
  // Cleared first so that a non-zero code after a failed load comes from that load and not from an
  // earlier call.
  SetLastError(ERROR_SUCCESS);
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) {
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  // The same library under another spelling of its path is the same module: keep one reference.
  for (const LoadedServer& server : table.servers) {
    if (server.module == module) {
      // LoadLibraryA has just added a reference; giving it back keeps one per entry, which the
      // single FreeLibrary in CoFreeUnusedLibraries relies on.
      FreeLibrary(module);
      return server.getClassObject(clsid, iid, object);
    }
  }
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
  if (!getClassObject) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"));
  // Recorded before the call, so a nested request for the same library finds this entry. The entry
  // stays even if the call then fails.
  table.servers.push_back(LoadedServer{module, getClassObject, canUnloadNow});
  return getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT result =
      CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(result)) return result;
  // Guards against a server that answers success but leaves the factory null.
  if (!factory) return E_NOINTERFACE;
  result = factory->CreateInstance(outer, iid, object);
  // The factory is needed only for this one call, so its reference is given back whether or not
  // creation worked.
  factory->Release();
  if (FAILED(result)) *object = nullptr;
  return result;
}

void CoFreeUnusedLibraries() {
  ServerTable& table = Servers();
  std::lock_guard lock(table.mutex);
  for (size_t i = 0; i < table.servers.size();) {
    // A copy, because erasing shifts the later entries and the module handle is still needed
    // afterwards.
    const LoadedServer server = table.servers[i];
    if (server.canUnloadNow && server.canUnloadNow() == S_OK) {
      // The index stays put after an erase, since the next entry slides into this slot: removing A
      // from A, B, C at 0 leaves B at 0.
      table.servers.erase(table.servers.begin() + static_cast<std::ptrdiff_t>(i));
      FreeLibrary(server.module);
    } else {
      ++i;
    }
  }
}
