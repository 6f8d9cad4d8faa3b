// The provider's class factory: the one way a store is made. DllGetClassObject hands one out
// whatever class is asked for; LockServer keeps the library loaded. Factories are not counted
// among the library's live objects.
#pragma once

#include <atomic>

#include "platform/com/Com.h"

class CTrimvantageSyncProviderClassFactory : public IClassFactory {
 public:
  CTrimvantageSyncProviderClassFactory() = default;
  CTrimvantageSyncProviderClassFactory(const CTrimvantageSyncProviderClassFactory&) = delete;
  CTrimvantageSyncProviderClassFactory& operator=(const CTrimvantageSyncProviderClassFactory&) = delete;

  // IID_IUnknown and IID_IClassFactory; E_INVALIDARG without `object`.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  // Deletes the factory at 0; answers the new count.
  ULONG Release() override;
  // A new store asked for `iid`: E_INVALIDARG without `object`, CLASS_E_NOAGGREGATION with an
  // outer object, E_OUTOFMEMORY, or the store's QueryInterface result.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

  virtual ~CTrimvantageSyncProviderClassFactory() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// DllGetClassObject's work: a new factory asked for `iid`; the class id is not looked at.
HRESULT ProviderGetClassObject(REFCLSID clsid, REFIID iid, void** object);
