#include "syncprovider/Registration.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ce/Repl.h"
#include "platform/win/Registry.h"
#include "syncprovider/ProviderModule.h"

namespace {

constexpr char kProgIdDefault[] = "TrimvantageSyncProvider";
constexpr char kDisplayName[] = "Display Name";

LONG Create(HKEY parent, const char* name, win::OwnedKey* key) {
  return RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key->out(),
                         nullptr);
}

LONG Open(HKEY parent, const char* name, win::OwnedKey* key) {
  return RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, key->out());
}

// A REG_SZ value with its terminating zero; a null name is the key's default value.
LONG SetText(HKEY key, const char* name, const char* text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
}

// Runs the steps in order and answers the first failure as an HRESULT.
#define TV_REGISTRY_STEP(call)                                    \
  do {                                                            \
    if (const LONG error = (call); error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error); \
  } while (false)

}  // namespace

HRESULT RegisterProvider() {
  char library[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(ProviderModuleHandle(), library, sizeof library);
  // A cut path would register a library that is not there.
  if (length == 0 || length >= sizeof library) {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(length == 0 && error != ERROR_SUCCESS ? error : ERROR_INSUFFICIENT_BUFFER);
  }

  // The class: its library and its ProgID. The CLSID key is part of every machine; it is created
  // only where the simulated one has none yet.
  {
    win::OwnedKey classes, clsid, server, progId;
    TV_REGISTRY_STEP(Create(HKEY_CLASSES_ROOT, "CLSID", &classes));
    TV_REGISTRY_STEP(Create(classes.get(), kProviderClsidText, &clsid));
    TV_REGISTRY_STEP(Create(clsid.get(), "InprocServer32", &server));
    TV_REGISTRY_STEP(SetText(server.get(), nullptr, library));
    TV_REGISTRY_STEP(Create(clsid.get(), "ProgId", &progId));
    TV_REGISTRY_STEP(SetText(progId.get(), nullptr, kProviderProgId));
  }
  // The ProgID: its class, its name and the name shown.
  {
    win::OwnedKey progId, clsid;
    TV_REGISTRY_STEP(Create(HKEY_CLASSES_ROOT, kProviderProgId, &progId));
    TV_REGISTRY_STEP(Create(progId.get(), "CLSID", &clsid));
    TV_REGISTRY_STEP(SetText(clsid.get(), nullptr, kProviderClsidText));
    TV_REGISTRY_STEP(SetText(progId.get(), nullptr, kProgIdDefault));
    TV_REGISTRY_STEP(SetText(progId.get(), kDisplayName, kObjectTypeName));
  }
  // The object type, under the host's key, which exists only where the host is installed.
  {
    win::OwnedKey objects, type;
    TV_REGISTRY_STEP(Open(HKEY_LOCAL_MACHINE, kSyncObjectsKey, &objects));
    TV_REGISTRY_STEP(Create(objects.get(), kObjectTypeName, &type));
    char icon[MAX_PATH + 16];
    std::snprintf(icon, sizeof icon, "%s, -%u", library, kProviderIconId);
    TV_REGISTRY_STEP(SetText(type.get(), nullptr, kObjectTypeName));
    TV_REGISTRY_STEP(SetText(type.get(), kDisplayName, kObjectTypeName));
    TV_REGISTRY_STEP(SetText(type.get(), "Plural Name", kObjectTypeName));
    TV_REGISTRY_STEP(SetText(type.get(), "Store", kProviderProgId));
    TV_REGISTRY_STEP(SetText(type.get(), "DefaultIcon", icon));
  }
  return S_OK;
}

HRESULT UnregisterProvider() {
  {
    win::OwnedKey classes, clsid;
    TV_REGISTRY_STEP(Open(HKEY_CLASSES_ROOT, "CLSID", &classes));
    TV_REGISTRY_STEP(Open(classes.get(), kProviderClsidText, &clsid));
    // Always the first subkey, until none is left; a subkey that cannot go stops the loop.
    for (;;) {
      char name[MAX_PATH];
      DWORD size = sizeof name;
      const LONG found = RegEnumKeyExA(clsid.get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr);
      if (found == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
      TV_REGISTRY_STEP(found);
      TV_REGISTRY_STEP(RegDeleteKeyA(clsid.get(), name));
    }
    clsid.Close();
    const LONG deleted = RegDeleteKeyA(classes.get(), kProviderClsidText);
    if (deleted != ERROR_SUCCESS && deleted != static_cast<LONG>(ERROR_FILE_NOT_FOUND))
      return HRESULT_FROM_WIN32(deleted);
  }
  {
    win::OwnedKey progId;
    TV_REGISTRY_STEP(Open(HKEY_CLASSES_ROOT, kProviderProgId, &progId));
    TV_REGISTRY_STEP(RegDeleteKeyA(progId.get(), "CLSID"));
    progId.Close();
    TV_REGISTRY_STEP(RegDeleteKeyA(HKEY_CLASSES_ROOT, kProviderProgId));
  }
  {
    win::OwnedKey objects;
    TV_REGISTRY_STEP(Open(HKEY_LOCAL_MACHINE, kSyncObjectsKey, &objects));
    TV_REGISTRY_STEP(RegDeleteKeyA(objects.get(), kObjectTypeName));
  }
  return S_OK;
}
