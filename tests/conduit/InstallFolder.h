// A private machine with the product installed for handheld use, as the installer leaves it: the
// uninstall key's InstallPath naming C:\Program Files\Trimvantage, and that folder. The conduit's
// settings list and error log are process-wide, so they start and end empty and closed.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "conduit/ConduitSettings.h"
#include "platform/win/Registry.h"
#include "tests/support/ScopedPrefix.h"

namespace tv::test {

inline constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zentrivex Technology Trimvantage for PalmOS";
inline constexpr char kInstallFolder[] = "C:\\Program Files\\Trimvantage";

class InstallFolder {
 public:
  // installed: false gives the same machine without the uninstall key.
  explicit InstallFolder(bool installed = true) {
    Reset();
    EXPECT_EQ(mkdir(prefix_.file("drive_c/Program Files").c_str(), 0700), 0);
    EXPECT_EQ(mkdir(prefix_.file("drive_c/Program Files/Trimvantage").c_str(), 0700), 0);
    if (installed) SetInstallPath(kInstallFolder);
  }
  ~InstallFolder() { Reset(); }
  InstallFolder(const InstallFolder&) = delete;
  InstallFolder& operator=(const InstallFolder&) = delete;

  // Writes the value as the installer does, terminating zero included.
  static void SetInstallPath(const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>(path.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  const ScopedPrefix& prefix() const { return prefix_; }
  // A file of the install folder, as a native path.
  std::string File(const std::string& name) const { return prefix_.file("drive_c/Program Files/Trimvantage/" + name); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  // The file's bytes; "<missing>" when there is none.
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  static void Reset() {
    FreeSettings();
    CloseConduitErrorLog();
  }

  ScopedPrefix prefix_;
};

}  // namespace tv::test
