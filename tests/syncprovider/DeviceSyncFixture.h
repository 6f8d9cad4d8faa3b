// A desktop folder ("C:\Data") holding the product databases made by the data layer, the
// device's product folder in the same private prefix, the product key the settings live under,
// a notify object that records the status line, and readers of what every side holds.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/data/DailyDB.h"
#include "desktop/data/ProductKey.h"
#include "desktop/data/UserDB.h"
#include "platform/ce/Repl.h"
#include "platform/win/WinTime.h"
#include "syncprovider/DeviceSync.h"
#include "syncprovider/SettingsStore.h"
#include "tests/conduit/MessageBoxLog.h"
#include "tests/desktop/data/CatalogTestFixture.h"

namespace tv::test {

class RecordingNotify : public IReplNotify {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SetStatusText(const char* text) override {
    statuses.emplace_back(text);
    return S_OK;
  }
  HRESULT GetWindow(UINT, HWND* window) override {
    *window = nullptr;
    return S_OK;
  }

  std::vector<std::string> statuses;
};

inline constexpr char kLockText[] =
    "Error: Please close Trimvantage on both desktop and device before synchronization.";
inline constexpr char kFailuresText[] = "Error: Some databases could not be synchronized.";

class DeviceSyncTest : public CatalogTest {
 protected:
  // Every file of a synced machine; the names are the device's.
  static inline const std::vector<std::string> kFiles = {"FoodDB.wde", "ExerDB.wde", "UserDB.wde", "DailyDB1.wde",
                                                         "DailyDB2.wde"};

  void SetUp() override {
    CatalogTest::SetUp();
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, kProductRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
    std::filesystem::create_directories(Device(""));
  }

  // A native path in the device's product folder.
  std::string Device(const std::string& name) const {
    return prefix_.file("device/Program Files/Zentrivex/Trimvantage/" + name);
  }

  // The desktop program's databases: the two catalogues with a few groups, a user with `plans`
  // and each plan's daily database with a summary row.
  void MakeDesktop(const std::vector<WORD>& plans = {1, 2}) {
    MakeFoodDB();
    MakeExerDB();
    Edit(WinPath("FoodDB.wde"),
         {"INSERT INTO FoodGroup VALUES(2,'VEGETABLES')", "INSERT INTO FoodGroup VALUES(3,'GRAINS')"});
    {
      CUserDB user;
      ASSERT_EQ(user.OpenDatabase(kDataCreator, WinPath("UserDB.wde").c_str(), "DATA", &environment_, errorText_),
                NOX_OK);
      Exec(user.Database, "insert into UserProfile values(1,'ANN',0,170,30,1)");
    }
    for (const WORD plan : plans) AddPlan(WinPath("UserDB.wde"), plan);
    for (const WORD plan : plans) MakeDaily(plan);
  }
  void AddPlan(const std::string& userPath, WORD plan) {
    Edit(userPath,
         {"insert into Program values(" + std::to_string(plan) + ",1,'PLAN',80,70,20050101,20050201,0,1,2500)"});
  }
  void MakeDaily(WORD plan) {
    CDailyDB daily;
    const std::string path = WinPath("DailyDB" + std::to_string(plan) + ".wde");
    ASSERT_EQ(daily.OpenDatabase(kDataCreator, path.c_str(), "DATA", &environment_, errorText_), NOX_OK);
    Exec(daily.Database, "insert into DailySummary(SumyProgramID,SumyDate,SumyActivityLevel) values(" +
                             std::to_string(plan) + ",20050101,1)");
  }
  // The desktop databases and their first sync with an empty device.
  void MakeSynced(const std::vector<WORD>& plans = {1, 2}) {
    MakeDesktop(plans);
    Run();
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    notify_.statuses.clear();
  }

  // Runs statements on a database file (a Windows or a native path), as the program that owns
  // the file would.
  void Edit(const std::string& path, const std::vector<std::string>& statements) {
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.Open(), NOX_OK) << path << ": " << db.GetErrorText();
    for (const std::string& statement : statements) {
      if (statement.rfind("delete ", 0) == 0) {
        const std::size_t where = statement.find(" where ");
        ASSERT_EQ(CNoxTable(db.GetHandle())
                      .DeleteWhere(statement.substr(7, where - 7).c_str(), statement.substr(where + 7).c_str()),
                  NOX_OK);
      } else {
        Exec(db, statement);
      }
    }
  }
  // Edits a device file as the device's program does; its time moves on as a later write's would.
  void EditDevice(const std::string& name, const std::vector<std::string>& statements) {
    Edit(Device(name), statements);
    struct stat st {};
    ASSERT_EQ(stat(Device(name).c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 10, st.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, Device(name).c_str(), times, 0), 0);
  }
  void SetStamp(const std::string& path, std::uint32_t stamp) {
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.SetStamp(stamp), NOX_OK);
  }
  std::uint32_t Stamp(const std::string& path) {
    CNoxDatabase db;
    std::uint32_t stamp = 0;
    EXPECT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    EXPECT_EQ(db.GetStamp(&stamp), NOX_OK) << path;
    return stamp;
  }

  // Every row of every table of a database file (records in `byteOrder`), as "table: values";
  // "<missing>" for no file.
  std::vector<std::string> Content(const std::string& path, std::uint16_t byteOrder = 0) {
    if (!std::filesystem::exists(win::MapPath(path))) return {"<missing>"};
    CNoxDatabase db;
    db.SetByteOrder(byteOrder);
    EXPECT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    EXPECT_EQ(db.Open(), NOX_OK) << path << ": " << db.GetErrorText();
    std::vector<std::string> content;
    for (const std::string& table : Tables(db)) {
      std::vector<std::string> names;
      std::stringstream columns(Columns(db, table.c_str()));
      for (std::string name; std::getline(columns, name, ',');) names.push_back(name);
      std::vector<const char*> pointers;
      for (const std::string& name : names) pointers.push_back(name.c_str());
      for (const std::string& row : Rows(db, table.c_str(), pointers)) content.push_back(table + ": " + row);
    }
    return content;
  }
  // The three places a database lives once synced hold the same rows.
  void ExpectAllSidesEqual(const std::vector<std::string>& names = kFiles) {
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const std::vector<std::string> desktop = Content(WinPath(name));
      EXPECT_NE(desktop, std::vector<std::string>{"<missing>"});
      EXPECT_EQ(Content(WinPath(name) + ".dev"), desktop);
      EXPECT_EQ(Content(Device(name)), desktop);
    }
  }
  // The name of a food group in a database file.
  std::vector<std::string> GroupName(const std::string& path, int group) {
    CNoxDatabase db;
    EXPECT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    EXPECT_EQ(db.Open(), NOX_OK) << path;
    return Rows(db, "FoodGroup", {"FoodGroupName"}, ("FoodGroupID = " + std::to_string(group)).c_str());
  }
  std::vector<std::string> Group2(const std::string& path) { return GroupName(path, 2); }

  // The recorded time of a device file: its 8 bytes, or empty.
  std::vector<std::uint8_t> RecordedTime(const std::string& name) {
    std::vector<std::uint8_t> bytes;
    (void)TheSettingsStore().ReadBinary(kSyncOptionsSection, name.c_str(), &bytes);
    return bytes;
  }
  // The device file's last-write time as the settings keep it.
  std::vector<std::uint8_t> DeviceTime(const std::string& name) {
    struct stat st {};
    EXPECT_EQ(stat(Device(name).c_str(), &st), 0) << name;
    const FILETIME time = win::FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    std::vector<std::uint8_t> bytes(8);
    for (int i = 0; i < 4; ++i) {
      bytes[i] = static_cast<std::uint8_t>(time.dwLowDateTime >> (8 * i));
      bytes[4 + i] = static_cast<std::uint8_t>(time.dwHighDateTime >> (8 * i));
    }
    return bytes;
  }

  // The bytes of every file of the desktop folder and the device, and of the registry.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const char* folder : {"drive_c/Data", "device", "registry"}) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix_.file(folder))) {
        if (!entry.is_regular_file() || entry.path().extension() == ".lock") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files[std::filesystem::relative(entry.path(), prefix_.path()).string()] = bytes.str();
      }
    }
    return files;
  }

  // True when the run met no refusal and no failure.
  bool Run() { return CDeviceSync(&notify_, kFolder).Run(); }

  RecordingNotify notify_;
  MessageBoxLog boxes_;
};

}  // namespace tv::test
