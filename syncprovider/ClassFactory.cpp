/*
 * Makes factories in ProviderGetClassObject and stores in CreateInstance; both ask the new object
 * for the caller's interface, then drop the creator's own reference.
 */
#include "syncprovider/ClassFactory.h"

#include <new>

#include "platform/ce/Repl.h"
#include "syncprovider/ProviderModule.h"
#include "syncprovider/Store.h"

HRESULT CTrimvantageSyncProviderClassFactory::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CTrimvantageSyncProviderClassFactory::AddRef() { return ++references_; }

ULONG CTrimvantageSyncProviderClassFactory::Release() {
  // Kept in a local, since no member may be read once the object has deleted itself.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT CTrimvantageSyncProviderClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* store = new (std::nothrow) CTrimvantageSyncProviderStore;
  if (!store) return E_OUTOFMEMORY;
  const HRESULT result = store->QueryInterface(iid, object);
  store->Release();
  return result;
}

HRESULT CTrimvantageSyncProviderClassFactory::LockServer(BOOL lock) {
  if (lock)
    ProviderLock();
  else
    ProviderUnlock();
  return S_OK;
}

HRESULT ProviderGetClassObject(REFCLSID, REFIID iid, void** object) {
  auto* factory = new (std::nothrow) CTrimvantageSyncProviderClassFactory;
  if (!factory) {
    // QueryInterface, which clears the pointer on its own refusals, is not reached here.
    if (object) *object = nullptr;
    return E_OUTOFMEMORY;
  }
  const HRESULT result = factory->QueryInterface(iid, object);
  // The count starts at 1: a query that succeeds makes it 2 and this leaves the caller's 1; after
  // one that fails, this reaches 0 and deletes the factory.
  factory->Release();
  return result;
}
