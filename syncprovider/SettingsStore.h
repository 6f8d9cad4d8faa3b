// The provider's settings under the product's registry key: the conflict rule the user picks in
// the settings dialog and the last-write time of every device database file the device sync has
// seen. One store lives while the library is loaded; every read and write opens and closes its
// keys, so the dialog and the device sync always see each other's values.
//
// A key that cannot be opened or created makes reads answer the default (or nothing) and writes
// answer false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Registry.h"

inline constexpr char kSyncOptionsSection[] = "Sync Options";
inline constexpr char kConflictValueName[] = "Conflict";

class CSettingsStore {
 public:
  CSettingsStore(const char* company, const char* application);

  // Replaces the company and makes the profile a copy of the application name again.
  void SetCompany(const char* company);

  // HKEY_LOCAL_MACHINE\software\<company>\<profile>, created when missing; null on failure. The
  // caller closes it.
  HKEY OpenProductKey() const;
  // The section below the product key, created when missing; null on failure.
  HKEY OpenSectionKey(const char* section) const;

  int ReadInt(const char* section, const char* name, int defaultValue) const;
  [[nodiscard]] bool WriteInt(const char* section, const char* name, int value) const;
  // The value's bytes; false (and data empty) when it cannot be read.
  [[nodiscard]] bool ReadBinary(const char* section, const char* name, std::vector<std::uint8_t>* data) const;
  [[nodiscard]] bool WriteBinary(const char* section, const char* name, const void* data, std::uint32_t size) const;
  // Without a text the value goes; without a name the whole section goes.
  [[nodiscard]] bool WriteString(const char* section, const char* name, const char* text) const;

 private:
  std::string company_;
  std::string application_;
  std::string profile_;
};

// The store of the loaded library ("Zentrivex Technology", "Trimvantage").
CSettingsStore& TheSettingsStore();
