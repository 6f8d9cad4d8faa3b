// A tiny in-process server for the COM tests: one class whose objects answer kFakeValue, its
// factory, the object and lock counts DllCanUnloadNow reads, and the registration of the class
// and its ProgID. Its registry calls bind to the test program's platform copy (and so to its
// prefix). Single-threaded: the tests call it from one thread.
#include "tests/platform/com/fake/FakeComServer.h"

#include <dlfcn.h>

#include <string>

#include "tests/platform/com/fake/FakeParts.h"

namespace {

using namespace tv::test;

int g_objects = 0;
int g_locks = 0;

class FakeValue final : public ComObject<IFakeValue> {
 public:
  FakeValue() : ComObject(IID_IFakeValue, &g_objects) {}
  int Value() override { return kFakeValue; }
};

class Factory final : public ComObject<IClassFactory> {
 public:
  Factory() : ComObject(IID_IClassFactory, nullptr) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    return CreateObject<FakeValue>(outer, iid, object);
  }
  HRESULT LockServer(BOOL lock) override {
    g_locks += lock ? 1 : -1;
    return S_OK;
  }
};

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!IsEqualCLSID(clsid, kFakeServerClsid)) {
    if (object) *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return CreateObject<Factory>(nullptr, iid, object);
}

HRESULT DllCanUnloadNow() { return g_objects + g_locks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&DllRegisterServer), &self) || !self.dli_fname) return E_FAIL;
  const std::string classKey = std::string("CLSID\\") + kFakeServerClsidText;
  LONG error = SetRegistryText(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", nullptr, self.dli_fname);
  if (!error)
    error = SetRegistryText(HKEY_CLASSES_ROOT, std::string(kFakeServerProgId) + "\\CLSID", nullptr,
                            kFakeServerClsidText);
  return HRESULT_FROM_WIN32(error);
}

HRESULT DllUnregisterServer() {
  const std::string classKey = std::string("CLSID\\") + kFakeServerClsidText;
  const std::string progIdKey = kFakeServerProgId;
  for (const std::string& key : {classKey + "\\InprocServer32", classKey, progIdKey + "\\CLSID", progIdKey})
    if (LONG error = RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str())) return HRESULT_FROM_WIN32(error);
  return S_OK;
}

}  // extern "C"
