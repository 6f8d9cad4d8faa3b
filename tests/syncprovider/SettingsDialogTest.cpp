// The provider's settings dialog, opened as the host opens it (the store's ActivateDialog) and
// answered as a user would: the rule it shows, what reaches the registry, and its layout.
#include "syncprovider/SettingsDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/mfc/TestDriver.h"
#include "platform/win/Registry.h"
#include "syncprovider/SettingsStore.h"
#include "syncprovider/Store.h"
#include "tests/syncprovider/ProviderLog.h"
#include "tests/syncprovider/ProviderObjects.h"
#include "tests/support/ScopedPrefix.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// The fixture reads and writes this key with plain registry calls, apart from the settings store,
// so a store that built the wrong path could not hide it by reading its own mistake back. The path
// is Software, the company, the product and the section.
constexpr char kSyncOptionsKey[] = "Software\\Zentrivex Technology\\Trimvantage\\Sync Options";
constexpr int kParentTemplate = 9101;

// The stored rule: a four-byte REG_DWORD, or none.
std::optional<DWORD> StoredRule() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSyncOptionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  // The size goes in as the room, four bytes, and comes out as the stored length. A longer value
  // makes the query fail, and a shorter one leaves a size below 4, so both end as no rule in the
  // check below.
  DWORD value = 0, type = 0, size = sizeof value;
  const LONG read = RegQueryValueExA(key, "Conflict", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_DWORD || size != 4) return std::nullopt;
  return value;
}

// Any number can be stored, also one that no radio stands for. The assertions leave only this
// helper when they fail, and the calling test runs on.
void StoreRule(DWORD rule) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSyncOptionsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Conflict", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&rule), sizeof rule),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

bool Checked(DialogRobot& r, int id) { return r.Dialog().IsDlgButtonChecked(id) == 1; }

// Holds what a host holds when it opens the settings: a store from the class factory, its folder,
// an object handler and a parent window. Each test then goes through Open, with the registry of a
// machine of its own.
class SettingsDialogTest : public testing::Test {
 protected:
  SettingsDialogTest() : log_(machine_) {
    // The machine's own Software key, which every Windows has.
    HKEY key = nullptr;
    // The settings store does not create Software itself. Without this key its writes are refused,
    // and every test that expects a stored rule would fail.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    store_ = static_cast<CTrimvantageSyncProviderStore*>(NewStore());
    IUnknown* handler = nullptr;
    // The folder pointer goes in as null, so the store makes a folder object, and the fixture has
    // to give it back with FreeObject.
    EXPECT_EQ(store_->GetFolderInfo("Trimvantage", &folder_, &handler), S_OK);
    handler_ = handler;
    // The host's window the dialog belongs to: any window of the process.
    DialogTemplate host;
    host.id = kParentTemplate;
    host.caption = "Host";
    RegisterDialogTemplate(host);
    parent_ = CreateDialog(nullptr, MAKEINTRESOURCE(kParentTemplate), nullptr,
                           [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; });
    EXPECT_NE(parent_, nullptr);
  }
  // FreeObject is a method of the store, so the folder goes back while the store still lives. The
  // handler holds a reference to the store too, and the store ends only when both references are
  // released.
  ~SettingsDialogTest() override {
    DestroyWindow(parent_);
    store_->FreeObject(folder_);
    handler_->Release();
    store_->Release();
  }

  // Opens the settings as the host does, under the script; ActivateDialog's answer.
  HRESULT Open(const std::function<void(DialogRobot&)>& script) {
    // The script is queued first because ActivateDialog returns only with the dialog's outcome, so
    // nothing after that call could still click in it.
    driver_.QueueDialog(script);
    const HRESULT result = store_->ActivateDialog(0, parent_, folder_, handler_);
    // The text after the check is evaluated only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
    return result;
  }

  // Members are built in this order and destroyed in reverse: the machine has to exist before the
  // log, which is constructed from it, and it goes last.
  ScopedPrefix machine_;
  ProviderLog log_;
  Driver driver_;
  CTrimvantageSyncProviderStore* store_ = nullptr;
  HREPLFLD folder_ = nullptr;
  IUnknown* handler_ = nullptr;
  HWND parent_ = nullptr;
};

// Each case runs from the registry to the radios and back. A stored 10 checks the device's radio
// and OK writes 10 again. A stored 5 checks none, and OK keeps the 5 instead of replacing it with
// a default. With no value the dialog shows "Do nothing" and OK stores 0.
TEST_F(SettingsDialogTest, ShowsTheStoredRuleAndOkWritesItBackUnchanged) {
  const struct {
    const char* what;
    std::optional<DWORD> stored;
    int checked;  // 0: no radio
    DWORD written;
  } cases[] = {{"no rule yet", std::nullopt, kConflictNothing, 0},
               {"neither row", 0, kConflictNothing, 0},
               {"the device's row", 10, kConflictDeviceWins, 10},
               {"the desktop's row", 20, kConflictPcWins, 20},
               {"a rule of no radio", 5, 0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The hives are files in this directory. Removing it gives the case a machine without the rule
    // of the case before, but takes the Software key along, so that is made again.
    std::filesystem::remove_all(machine_.file("registry"));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    if (c.stored) StoreRule(*c.stored);
    EXPECT_EQ(Open([&](DialogRobot& r) {
                // All three radios are looked at, so a second checked one is noticed. With
                // c.checked at 0 no id matches, and each has to be clear.
                for (int id : {kConflictPcWins, kConflictDeviceWins, kConflictNothing})
                  EXPECT_EQ(Checked(r, id), id == c.checked) << id;
                r.Click(IDOK);
              }),
              S_OK);
    EXPECT_EQ(StoredRule(), c.written);
  }
}

TEST_F(SettingsDialogTest, TheLastRadioClickedIsStoredOnOkAndCancelStoresNothing) {
  const struct {
    std::vector<int> clicks;
    DWORD written;
  } cases[] = {{{kConflictPcWins}, 20},
               {{kConflictDeviceWins}, 10},
               {{kConflictPcWins, kConflictNothing}, 0},
               {{kConflictNothing, kConflictDeviceWins}, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // The 5 belongs to no radio, so the value found after OK must come from the clicks and cannot
    // be left over from the case before.
    StoreRule(5);
    EXPECT_EQ(Open([&](DialogRobot& r) {
                for (int id : c.clicks) r.Click(id);
                r.Click(IDOK);
              }),
              S_OK);
    EXPECT_EQ(StoredRule(), c.written);
  }

  // Here the device's radio is clicked and then the dialog cancelled. The 20 has to survive, and
  // the host gets a failure code of its own instead of S_OK.
  StoreRule(20);
  EXPECT_EQ(Open([](DialogRobot& r) {
              r.Click(kConflictDeviceWins);
              r.Click(IDCANCEL);
            }),
            static_cast<HRESULT>(0x80140003u));
  EXPECT_EQ(StoredRule(), 20u);
  // The device sync reads what the dialog wrote, through the library's one settings store.
  EXPECT_EQ(Open([](DialogRobot& r) {
              r.Click(kConflictDeviceWins);
              r.Click(IDOK);
            }),
            S_OK);
  // The default of -1 is no rule the dialog writes, so a failed read cannot pass for the stored
  // 10.
  EXPECT_EQ(TheSettingsStore().ReadInt(kSyncOptionsSection, kConflictValueName, -1), 10);
}

TEST_F(SettingsDialogTest, EveryMessageIsLoggedAndARuleThatCannotBeStoredIsAFailure) {
  log_.Restart();
  EXPECT_EQ(Open([](DialogRobot& r) { r.Click(IDCANCEL); }), static_cast<HRESULT>(0x80140003u));
  const std::vector<std::string> texts = log_.Texts();
  // How many messages a window receives is not fixed, so the lines are counted against a lower
  // bound and not compared as a whole list.
  const auto procedure = std::count(texts.begin(), texts.end(), "CTrimvantageSyncProviderFolder::SettingsDlgProc\n");
  EXPECT_GE(procedure, 2) << "at least its opening and the click";
  EXPECT_NE(std::find(texts.begin(), texts.end(), "CTrimvantageSyncProviderFolder::ActivateDialog\n"), texts.end());

  // A registry that cannot be written keeps the rule the device sync falls back on, and the host
  // hears that OK did not store it.
  std::ofstream(machine_.file("registry/HKEY_LOCAL_MACHINE.reg"), std::ios::trunc) << "not a hive\n";
  log_.Restart();
  EXPECT_EQ(Open([](DialogRobot& r) {
              EXPECT_TRUE(Checked(r, kConflictNothing)) << "the rule when none can be read";
              r.Click(kConflictPcWins);
              r.Click(IDOK);
            }),
            E_FAIL);
  // The failure is told twice: E_FAIL for the host, which differs from the cancel code, and a line
  // in the log that names the reason.
  const std::vector<std::string> failed = log_.Texts();
  EXPECT_NE(std::find(failed.begin(), failed.end(), "ERROR: the conflict rule could not be stored.\n"), failed.end());
}

TEST_F(SettingsDialogTest, LayoutShowsEveryTextWhole) {
  Open([](DialogRobot& r) {
    std::string text;
    r.Dialog().GetWindowText(text);
    EXPECT_EQ(text, "Trimvantage Synchronization Settings");
    const struct {
      int id;
      const char* text;
    } controls[] = {{kConflictPcWins, "Transfer data from PC to Handheld"},
                    {kConflictDeviceWins, "Transfer data from Handheld to PC"},
                    {kConflictNothing, "Do nothing"},
                    {IDOK, "OK"},
                    {IDCANCEL, "Cancel"}};
    for (const auto& c : controls) {
      r.Item(c.id)->GetWindowText(text);
      EXPECT_EQ(text, c.text);
    }
    // A control can hold the right text and still be too small to show it, so the drawn texts are
    // checked apart from the strings above.
    EXPECT_EQ(Driver::ClippedTexts(r.Dialog()), std::vector<std::string>{});
    r.Click(IDCANCEL);
  });
}

}  // namespace
}  // namespace tv::test
