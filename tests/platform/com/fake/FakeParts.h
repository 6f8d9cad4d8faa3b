// Pieces the COM tests and their fake servers share: a reference-counted object, and the registry
// text values servers write and tests read back.
#pragma once

#include <string>

#include "platform/com/Com.h"
#include "platform/win/Registry.h"

namespace tv::test {

// Reference counting and QueryInterface for IID_IUnknown and the object's own interface. While the
// object lives it adds one to *liveObjects (when given), the count a server's DllCanUnloadNow reads.
template <typename Interface>
class ComObject : public Interface {
 public:
  ComObject(REFIID ownIid, int* liveObjects) : ownIid_(ownIid), liveObjects_(liveObjects) {
    if (liveObjects_) ++*liveObjects_;
  }
  virtual ~ComObject() {
    if (liveObjects_) --*liveObjects_;
  }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_INVALIDARG;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, ownIid_)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<Interface*>(this);
    this->AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  const IID ownIid_;
  int* const liveObjects_;
  ULONG references_ = 1;
};

// A new Object asked for `iid`, as a factory's CreateInstance and DllGetClassObject hand one out:
// no aggregation, one reference in *object or null there on failure.
template <typename Object>
HRESULT CreateObject(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* created = new Object;
  const HRESULT result = created->QueryInterface(iid, object);
  created->Release();
  return result;
}

// Creates the key and writes the text with its terminating zero (name null: the default value).
inline LONG SetRegistryText(HKEY root, const std::string& path, const char* name, const std::string& text) {
  HKEY key = nullptr;
  LONG error = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
  if (error) return error;
  error = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
  return error;
}

// The value's bytes as text (a terminating zero included), or "<no key>" / "<no value>".
inline std::string RegistryText(HKEY root, const std::string& path, const char* name = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char text[512] = {};
  DWORD size = sizeof text;
  const LONG error = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return error == ERROR_SUCCESS ? std::string(text, size) : "<no value>";
}

}  // namespace tv::test
