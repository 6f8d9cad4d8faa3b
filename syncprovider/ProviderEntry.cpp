// The provider library's exports, under the names the device sync host and the installer
// resolve, and its load. Everything here only passes the call on.
#include <type_traits>

#include "platform/com/Com.h"
#include "syncprovider/ClassFactory.h"
#include "syncprovider/ProviderModule.h"
#include "syncprovider/Registration.h"
#include "syncprovider/SettingsDialog.h"

#define PROVIDER_EXPORT extern "C" __attribute__((visibility("default")))

PROVIDER_EXPORT HRESULT DllCanUnloadNow() { return ProviderCanUnloadNow(); }

PROVIDER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return ProviderGetClassObject(clsid, iid, object);
}

PROVIDER_EXPORT HRESULT DllRegisterServer() { return RegisterProvider(); }

PROVIDER_EXPORT HRESULT DllUnregisterServer() { return UnregisterProvider(); }

static_assert(std::is_same_v<decltype(&DllCanUnloadNow), DllCanUnloadNowFn>);
static_assert(std::is_same_v<decltype(&DllGetClassObject), DllGetClassObjectFn>);
static_assert(std::is_same_v<decltype(&DllRegisterServer), DllRegisterServerFn>);
static_assert(std::is_same_v<decltype(&DllUnregisterServer), DllUnregisterServerFn>);

namespace {

// Loading the library remembers its own handle, found from an address inside it (this object's,
// which nothing outside the library can stand in for), and makes its dialog and icon known to the
// window layer.
struct LibraryLoad {
  LibraryLoad() {
    HMODULE self = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<const char*>(this), &self))
      ProviderModuleAttach(self);
    RegisterProviderResources();
  }
  LibraryLoad(const LibraryLoad&) = delete;
  LibraryLoad& operator=(const LibraryLoad&) = delete;
};

const LibraryLoad theLibrary;

}  // namespace
