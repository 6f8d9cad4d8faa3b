// A private machine for the installer's tests: files on drive C: with chosen times, registry keys
// and values, the install log's lines, and every message box recorded and answered as told.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "platform/win/WinMessageBox.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

namespace tv::test {

struct ShownBox {
  std::string text;
  std::string caption;
  UINT type;
};

class InstallerFixture : public testing::Test {
 protected:
  InstallerFixture()
      : previousHook_(win::SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT type) {
          boxes.push_back({text, caption, type});
          if (answers.empty()) return win::DefaultMessageBoxAnswer(type);
          const int answer = answers.front();
          answers.erase(answers.begin());
          return answer;
        })) {}
  ~InstallerFixture() override { win::SetMessageBoxHook(previousHook_); }

  // The native path of a Windows path.
  static std::string Native(const std::string& windowsPath) { return win::MapPath(windowsPath); }

  static void Write(const std::string& windowsPath, const std::string& bytes,
                    std::optional<std::int64_t> modified = std::nullopt) {
    const std::string native = Native(windowsPath);
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    std::ofstream(native, std::ios::binary | std::ios::trunc) << bytes;
    if (modified) {
      const struct timespec times[2] = {{*modified, 0}, {*modified, 0}};
      utimensat(AT_FDCWD, native.c_str(), times, 0);
    }
  }
  static std::optional<std::string> Read(const std::string& windowsPath) {
    std::ifstream in(Native(windowsPath), std::ios::binary);
    if (!in) return std::nullopt;
    // In one piece: a character at a time, the setup program's tens of megabytes take seconds
    // under the sanitizers.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static bool Exists(const std::string& windowsPath) { return std::filesystem::exists(Native(windowsPath)); }

  static void CreateKey(HKEY root, const char* path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void SetText(HKEY root, const char* path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void SetDword(HKEY root, const char* path, const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, bytes, sizeof bytes), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static bool KeyExists(HKEY root, const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // Every file with its bytes and every folder, under the prefix: the whole machine.
  std::map<std::string, std::string> Machine() const {
    std::map<std::string, std::string> machine = FolderSnapshot(prefix_.path());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix_.path())) {
      if (entry.is_directory()) machine[std::filesystem::relative(entry.path(), prefix_.path()).string() + "/"] = "";
    }
    return machine;
  }

  // The lines of a log file without their CR LF ends.
  static std::vector<std::string> LogLines(const std::string& windowsPath) {
    std::vector<std::string> lines;
    const std::optional<std::string> text = Read(windowsPath);
    if (!text) return lines;
    std::size_t start = 0;
    while (start < text->size()) {
      const std::size_t end = text->find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "a line without CR LF";
      if (end == std::string::npos) break;
      lines.push_back(text->substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  ScopedPrefix prefix_;
  std::vector<ShownBox> boxes;
  std::vector<int> answers;  // answers to the next boxes, in order; then each box's default

 private:
  win::MessageBoxHook previousHook_;
};

inline constexpr char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

}  // namespace tv::test
