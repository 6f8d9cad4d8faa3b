// Keys are opened and closed around every call, nothing is cached: the settings dialog and the
// device sync share the store and each must see what the other wrote.
#include "syncprovider/SettingsStore.h"

#include <cstring>

#include "desktop/data/ProductKey.h"

namespace {

// What every key of the store is opened or created with.
constexpr REGSAM kKeyAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// `name` below `parent`, created when missing; null on failure.
HKEY CreateBelow(HKEY parent, const char* name) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, kKeyAccess, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

}  // namespace

CSettingsStore::CSettingsStore(const char* company, const char* application)
    : company_(company ? company : ""), application_(application ? application : ""), profile_(application_) {}

void CSettingsStore::SetCompany(const char* company) {
  company_ = company ? company : "";
  profile_ = application_;
}

HKEY CSettingsStore::OpenProductKey() const {
  HKEY software = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software", 0, kKeyAccess, &software) != ERROR_SUCCESS) return nullptr;
  win::OwnedKey softwareKey(software);
  win::OwnedKey companyKey(CreateBelow(software, company_.c_str()));
  if (!companyKey.get()) return nullptr;
  return CreateBelow(companyKey.get(), profile_.c_str());
}

HKEY CSettingsStore::OpenSectionKey(const char* section) const {
  win::OwnedKey product(OpenProductKey());
  if (!product.get() || !section) return nullptr;
  return CreateBelow(product.get(), section);
}

int CSettingsStore::ReadInt(const char* section, const char* name, int defaultValue) const {
  win::OwnedKey key(OpenSectionKey(section));
  DWORD value = 0;
  if (!key.get() || !ReadDwordValue(key.get(), name, &value)) return defaultValue;
  return static_cast<int>(value);
}

bool CSettingsStore::WriteInt(const char* section, const char* name, int value) const {
  win::OwnedKey key(OpenSectionKey(section));
  return key.get() && SetDwordValue(key.get(), name, static_cast<DWORD>(value));
}

bool CSettingsStore::ReadBinary(const char* section, const char* name, std::vector<std::uint8_t>* data) const {
  data->clear();
  win::OwnedKey key(OpenSectionKey(section));
  if (!key.get()) return false;
  DWORD size = 0;
  if (RegQueryValueEx(key.get(), name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return false;
  std::vector<std::uint8_t> bytes(size);
  // A value that changed size between the two calls is not half read: the second call fails.
  if (RegQueryValueEx(key.get(), name, nullptr, nullptr, bytes.data(), &size) != ERROR_SUCCESS ||
      size != bytes.size()) {
    return false;
  }
  *data = std::move(bytes);
  return true;
}

bool CSettingsStore::WriteBinary(const char* section, const char* name, const void* data, std::uint32_t size) const {
  if (!data && size != 0) return false;
  win::OwnedKey key(OpenSectionKey(section));
  return key.get() &&
         RegSetValueEx(key.get(), name, 0, REG_BINARY, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool CSettingsStore::WriteString(const char* section, const char* name, const char* text) const {
  if (!name) {
    win::OwnedKey product(OpenProductKey());
    return product.get() && section && RegDeleteKey(product.get(), section) == ERROR_SUCCESS;
  }
  win::OwnedKey key(OpenSectionKey(section));
  if (!key.get()) return false;
  if (!text) return RegDeleteValue(key.get(), name) == ERROR_SUCCESS;
  return RegSetValueEx(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

namespace {
// Built when the library loads and gone when it unloads; the settings dialog and every device
// sync of that time share it.
CSettingsStore theSettingsStore("Zentrivex Technology", "Trimvantage");
}  // namespace

CSettingsStore& TheSettingsStore() { return theSettingsStore; }
