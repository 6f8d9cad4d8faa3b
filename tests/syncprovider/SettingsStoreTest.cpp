// The provider's settings under the product key: where they land, what they read back, and what a
// machine without the key gives.
#include "syncprovider/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ScopedPrefix.h"

namespace tv::test {
namespace {

// Company, product and section as the fixture's store is given them. Raw and KeyExists look here
// without going through the store.
constexpr char kSectionPath[] = "Software\\Zentrivex Technology\\Trimvantage\\Sync Options";

// The store under test writes and the raw helpers read, so the location, type and bytes of a value
// are checked independently of the store's own reading. Tests call MakeSoftwareKey themselves,
// because one of them needs a machine without that key.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // The machine's own key, which every Windows has; the store creates what lies below it.
  static void MakeSoftwareKey() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The raw value under `path`: its type and bytes; type REG_NONE when it cannot be read.
  static std::pair<DWORD, std::string> Raw(const char* path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return {REG_NONE, ""};
    // Room for the short values used here. A value over 64 bytes would fail the query and come
    // back as REG_NONE.
    BYTE bytes[64] = {};
    DWORD size = sizeof bytes;
    DWORD type = REG_NONE;
    const LONG read = RegQueryValueEx(key, name, nullptr, &type, bytes, &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS) return {REG_NONE, ""};
    // The string is built with the stored size, so zero bytes inside a number and the terminating
    // zero of a text are kept and compared.
    return {type, std::string(reinterpret_cast<const char*>(bytes), size)};
  }
  static bool KeyExists(const char* path) {
    HKEY key = nullptr;
    // Every failure to open counts as a missing key, whatever the error was.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // Declared before the store, so the test machine is set up before the store is built and
  // outlives it.
  ScopedPrefix prefix_;
  CSettingsStore store_{"Zentrivex Technology", "Trimvantage"};
};

TEST_F(SettingsStoreTest, ValuesLandInTheSectionOfTheProductKeyWithTheirTypesAndReadBack) {
  MakeSoftwareKey();
  // Read with two different defaults, so the answer is shown to be the caller's default and not a
  // fixed number.
  EXPECT_EQ(store_.ReadInt(kSyncOptionsSection, kConflictValueName, 0), 0);
  EXPECT_EQ(store_.ReadInt(kSyncOptionsSection, kConflictValueName, 7), 7);

  ASSERT_TRUE(store_.WriteInt(kSyncOptionsSection, kConflictValueName, 20));
  // 20 is 0x14, stored with the low byte first. The length of 4 is given because the literal
  // contains zeros, at which a plain string would end.
  EXPECT_EQ(Raw(kSectionPath, "Conflict"), std::make_pair(REG_DWORD, std::string("\x14\0\0\0", 4)));
  EXPECT_EQ(store_.ReadInt(kSyncOptionsSection, kConflictValueName, 0), 20);

  const std::uint8_t time[8] = {1, 2, 3, 4, 5, 6, 7, 0xFF};
  ASSERT_TRUE(store_.WriteBinary(kSyncOptionsSection, "FoodDB.wde", time, sizeof time));
  EXPECT_EQ(Raw(kSectionPath, "FoodDB.wde"), std::make_pair(REG_BINARY, std::string("\1\2\3\4\5\6\7\xFF", 8)));
  std::vector<std::uint8_t> read;
  ASSERT_TRUE(store_.ReadBinary(kSyncOptionsSection, "FoodDB.wde", &read));
  EXPECT_EQ(read, std::vector<std::uint8_t>(time, time + 8));
  // A null pointer is accepted with a size of 0. The value then exists and is empty, so reading it
  // succeeds, while a missing value answers false.
  ASSERT_TRUE(store_.WriteBinary(kSyncOptionsSection, "Empty", nullptr, 0));
  EXPECT_TRUE(store_.ReadBinary(kSyncOptionsSection, "Empty", &read));
  EXPECT_TRUE(read.empty());
  // Filled beforehand to show that a failed read empties the vector and does not leave the caller
  // with old bytes.
  read = {9};
  EXPECT_FALSE(store_.ReadBinary(kSyncOptionsSection, "Missing", &read));
  EXPECT_TRUE(read.empty());

  ASSERT_TRUE(store_.WriteString(kSyncOptionsSection, "Note", "abc"));
  // Four bytes for three letters, as the terminating zero is stored with the text.
  EXPECT_EQ(Raw(kSectionPath, "Note"), std::make_pair(REG_SZ, std::string("abc\0", 4)));
}

TEST_F(SettingsStoreTest, ANumberIsReadOnlyFromAValueOfFourBytes) {
  MakeSoftwareKey();
  // Read as a number with the low byte first, these two bytes would give 5. The answer has to be
  // the default 3, because the size is not four.
  const std::uint8_t two[2] = {5, 0};
  ASSERT_TRUE(store_.WriteBinary(kSyncOptionsSection, kConflictValueName, two, sizeof two));
  EXPECT_EQ(store_.ReadInt(kSyncOptionsSection, kConflictValueName, 3), 3);
  // Writing the number replaces the two bytes under the same name. -1 has all 32 bits set and must
  // come back signed.
  ASSERT_TRUE(store_.WriteInt(kSyncOptionsSection, kConflictValueName, -1));
  EXPECT_EQ(store_.ReadInt(kSyncOptionsSection, kConflictValueName, 3), -1);
}

TEST_F(SettingsStoreTest, WithoutATextTheValueGoesAndWithoutANameTheSection) {
  MakeSoftwareKey();
  ASSERT_TRUE(store_.WriteInt(kSyncOptionsSection, kConflictValueName, 10));
  ASSERT_TRUE(store_.WriteString(kSyncOptionsSection, "Note", "abc"));
  // A null text deletes this one value, and the number beside it stays. A null name, further down,
  // deletes the section with all its values but leaves the product key above it.
  ASSERT_TRUE(store_.WriteString(kSyncOptionsSection, "Note", nullptr));
  EXPECT_EQ(Raw(kSectionPath, "Note").first, REG_NONE);
  EXPECT_EQ(store_.ReadInt(kSyncOptionsSection, kConflictValueName, 0), 10);
  ASSERT_TRUE(store_.WriteString(kSyncOptionsSection, nullptr, nullptr));
  EXPECT_FALSE(KeyExists(kSectionPath));
  EXPECT_TRUE(KeyExists("Software\\Zentrivex Technology\\Trimvantage"));
}

TEST_F(SettingsStoreTest, AnotherCompanyKeepsItsOwnValuesUnderTheSameProfile) {
  MakeSoftwareKey();
  ASSERT_TRUE(store_.WriteInt(kSyncOptionsSection, kConflictValueName, 10));
  // The company is part of the path, so this call moves all later reads and writes to another key.
  // The 10 stored before is out of sight, not lost, and is found again once the first company is
  // set back.
  store_.SetCompany("Other");
  EXPECT_EQ(store_.ReadInt(kSyncOptionsSection, kConflictValueName, 0), 0);
  ASSERT_TRUE(store_.WriteInt(kSyncOptionsSection, kConflictValueName, 20));
  EXPECT_EQ(Raw("Software\\Other\\Trimvantage\\Sync Options", "Conflict").second, std::string("\x14\0\0\0", 4));
  store_.SetCompany("Zentrivex Technology");
  EXPECT_EQ(store_.ReadInt(kSyncOptionsSection, kConflictValueName, 0), 10);
}

TEST_F(SettingsStoreTest, AKeyThatCannotBeOpenedGivesDefaultsAndRefusesWrites) {
  // No HKEY_LOCAL_MACHINE\Software at all: the store opens it and never makes it.
  EXPECT_EQ(store_.OpenProductKey(), nullptr);
  EXPECT_EQ(store_.ReadInt(kSyncOptionsSection, kConflictValueName, 4), 4);
  EXPECT_FALSE(store_.WriteInt(kSyncOptionsSection, kConflictValueName, 10));
  const std::uint8_t time[8] = {};
  EXPECT_FALSE(store_.WriteBinary(kSyncOptionsSection, "FoodDB.wde", time, sizeof time));
  // Starts with one byte, so the empty vector afterwards shows that a read clears it even when the
  // key cannot be opened.
  std::vector<std::uint8_t> read{1};
  EXPECT_FALSE(store_.ReadBinary(kSyncOptionsSection, "FoodDB.wde", &read));
  EXPECT_TRUE(read.empty());
  EXPECT_FALSE(store_.WriteString(kSyncOptionsSection, "Note", "abc"));
  // The refused writes must not have left a Software key behind.
  EXPECT_FALSE(KeyExists("Software"));
}

TEST_F(SettingsStoreTest, TheLibrarysStoreIsTheProductsOwn) {
  MakeSoftwareKey();
  // This store is the library's shared one and not the fixture's. The test gives it no company or
  // product, so finding the value under kSectionPath proves that it brings its own.
  ASSERT_TRUE(TheSettingsStore().WriteInt(kSyncOptionsSection, kConflictValueName, 10));
  EXPECT_EQ(Raw(kSectionPath, "Conflict").second, std::string("\x0A\0\0\0", 4));
}

}  // namespace
}  // namespace tv::test
