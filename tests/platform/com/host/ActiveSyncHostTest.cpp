// The device sync host run as its own process over a private prefix, against a fake provider
// library that writes down every call its store receives.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ce/Repl.h"
#include "platform/win/Registry.h"
#include "tests/platform/com/fake/FakeParts.h"
#include "tests/platform/com/fake/FakeReplProvider.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ScopedPrefix.h"

namespace {

using namespace tv::test;

using HostRun = ProgramRun;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ActiveSyncHostTest : public ::testing::Test {
 protected:
  // Runs the host with these arguments on the test's prefix; failWith names the store call the
  // fake provider fails.
  // Without `offscreen`, the host runs where there is no display at all.
  HostRun Host(const std::vector<std::string>& args, const std::string& failWith = "", bool offscreen = true) {
    // An empty value is as good as none: the fake provider fails no call named "".
    std::vector<std::pair<std::string, std::string>> env = {{"TRIMVANTAGE_PREFIX", prefix_.path()},
                                                            {"QT_QPA_PLATFORM", offscreen ? "offscreen" : ""},
                                                            {kFakeStoreLogVariable, StoreLogPath()},
                                                            {kFakeStoreFailVariable, failWith}};
    if (!offscreen) env.insert(env.end(), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    return RunProgram(TV_ACTIVESYNC_HOST, args, env, prefix_.path());
  }
  HostRun Register() { return Host({"--register", TV_FAKE_REPL_PROVIDER}); }

  std::string StoreLogPath() const { return prefix_.file("store.log"); }
  std::string StoreLog() const { return ReadFile(StoreLogPath()); }
  void ClearStoreLog() const { std::ofstream(StoreLogPath(), std::ios::trunc); }

  static std::string ClassKey() { return std::string("CLSID\\") + kFakeStoreClsidText; }
  static std::string TypeKey() { return std::string(kSyncObjectsKey) + "\\" + kFakeObjectType; }

  ScopedPrefix prefix_;
};

TEST_F(ActiveSyncHostTest, RegisterAndUnregisterRoundTrip) {
  // Without ActiveSync the provider writes its class and ProgID, then fails at the object type.
  HostRun run = Register();
  EXPECT_EQ(1, run.exitCode) << run.err;
  EXPECT_EQ("DllRegisterServer: 0x80070002\n", run.out);
  EXPECT_EQ(std::string(TV_FAKE_REPL_PROVIDER) + '\0',
            RegistryText(HKEY_CLASSES_ROOT, ClassKey() + "\\InprocServer32"));
  EXPECT_EQ("<no key>", RegistryText(HKEY_LOCAL_MACHINE, TypeKey()));

  run = Host({"--install-activesync"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_NE("<no key>", RegistryText(HKEY_LOCAL_MACHINE, kSyncObjectsKey));
  run = Register();
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("DllRegisterServer: 0x00000000\n", run.out);
  EXPECT_EQ(std::string(kFakeStoreProgId) + '\0', RegistryText(HKEY_LOCAL_MACHINE, TypeKey(), "Store"));
  EXPECT_EQ(std::string(kFakeStoreClsidText) + '\0',
            RegistryText(HKEY_CLASSES_ROOT, std::string(kFakeStoreProgId) + "\\CLSID"));

  run = Host({"--unregister", TV_FAKE_REPL_PROVIDER});
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("DllUnregisterServer: 0x00000000\n", run.out);
  EXPECT_EQ("<no key>", RegistryText(HKEY_CLASSES_ROOT, ClassKey()));
  EXPECT_EQ("<no key>", RegistryText(HKEY_CLASSES_ROOT, kFakeStoreProgId));
  EXPECT_EQ("<no key>", RegistryText(HKEY_LOCAL_MACHINE, TypeKey()));
  EXPECT_NE("<no key>", RegistryText(HKEY_LOCAL_MACHINE, kSyncObjectsKey)) << "ActiveSync stays installed";

  // The export's failure is the exit status.
  run = Host({"--unregister", TV_FAKE_REPL_PROVIDER});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ("DllUnregisterServer: 0x80070002\n", run.out);
}

TEST_F(ActiveSyncHostTest, LibrariesThatCannotRegisterAreReported) {
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--register", prefix_.file("missing.so")}, "cannot load"},
      {{"--register", TV_NOT_A_PROVIDER}, "exports no DllRegisterServer"},
      {{"--unregister", TV_NOT_A_PROVIDER}, "exports no DllUnregisterServer"},
      {{"--register"}, "usage:"},
      {{"--sync", "extra"}, "usage:"},
  };
  for (const auto& c : cases) {
    const HostRun run = Host(c.args);
    EXPECT_NE(0, run.exitCode) << c.args[0];
    EXPECT_NE(std::string::npos, run.err.find(c.said)) << run.err;
    EXPECT_EQ("", run.out);
  }
}

TEST_F(ActiveSyncHostTest, SyncCallsTheStoreInTheOrderThatStartsADeviceSync) {
  ASSERT_EQ(0, Host({"--install-activesync"}).exitCode);
  ASSERT_EQ(0, Register().exitCode);
  const HostRun run = Host({"--sync"});
  EXPECT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ(
      "Initialize 0\n"
      "GetStoreInfo\n"
      "GetFolderInfo FakeNotes\n"
      "ReportStatus 1\n"
      "ReportStatus 3\n"
      "GetWindow none\n"
      "ReportStatus 4\n"
      "ReportStatus 2\n"
      "FreeObject FakeNotes\n"
      "Handler destroyed\n"
      "ReportStatus 6\n"
      "Store destroyed\n"
      "DllCanUnloadNow S_OK\n",
      StoreLog());
  EXPECT_EQ(
      "Object type \"FakeNotes\": store Trimvantage.FakeStore\n"
      "Store: Trimvantage.FakeStore (Fake store), id of 4 bytes\n"
      "Status: Checking the fake store\n"
      "Sync done.\n",
      run.out);
  EXPECT_EQ(std::string::npos, run.err.find("activesync-host:")) << run.err;
}

// A failing call ends the run with status 1, said with the call and its code, but for a check
// that failed, which the store's own box has said; a store that was initialised still hears
// RSC_RELEASE, and every store is released and its library asked whether it can go.
TEST_F(ActiveSyncHostTest, AFailingStoreCallEndsTheRunAndReleasesTheStore) {
  ASSERT_EQ(0, Host({"--install-activesync"}).exitCode);
  ASSERT_EQ(0, Register().exitCode);
  const struct {
    const char* failing;
    const char* log;
  } cases[] = {
      {"Initialize", "Initialize 0\nStore destroyed\nDllCanUnloadNow S_OK\n"},
      {"GetFolderInfo",
       "Initialize 0\nGetStoreInfo\nGetFolderInfo FakeNotes\nReportStatus 6\nStore "
       "destroyed\nDllCanUnloadNow S_OK\n"},
      {"ReportStatus 3",
       "Initialize 0\nGetStoreInfo\nGetFolderInfo FakeNotes\nReportStatus 1\nReportStatus 3\nGetWindow none\n"
       "FreeObject FakeNotes\nHandler destroyed\nReportStatus 6\nStore destroyed\nDllCanUnloadNow S_OK\n"},
  };
  for (const auto& c : cases) {
    ClearStoreLog();
    const HostRun run = Host({"--sync"}, c.failing);
    EXPECT_EQ(1, run.exitCode) << c.failing;
    EXPECT_EQ(c.log, StoreLog()) << c.failing;
    if (c.failing == std::string("ReportStatus 3")) {
      EXPECT_EQ(std::string::npos, run.err.find("activesync-host:")) << run.err;
    } else {
      EXPECT_NE(std::string::npos, run.err.find(std::string(c.failing) + " failed: 0x80004005")) << run.err;
    }
    EXPECT_NE(std::string::npos, run.out.find("Sync failed.")) << run.out;
  }
}

// The install step needs no display; a device sync, whose provider shows its messages in boxes,
// says why it cannot run without one and creates no store.
TEST_F(ActiveSyncHostTest, OnlyTheSyncNeedsADisplay) {
  HostRun run = Host({"--install-activesync"}, "", false);
  EXPECT_EQ(0, run.exitCode) << run.err;
  run = Host({"--register", TV_FAKE_REPL_PROVIDER}, "", false);
  EXPECT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("DllRegisterServer: 0x00000000\n", run.out);
  run = Host({"--sync"}, "", false);
  EXPECT_EQ(1, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("neither DISPLAY nor WAYLAND_DISPLAY is set")) << run.err;
  EXPECT_EQ("", StoreLog());
  run = Host({"--unregister", TV_FAKE_REPL_PROVIDER}, "", false);
  EXPECT_EQ(0, run.exitCode) << run.err;
}

// Nothing to sync: the host says why and creates no store.
TEST_F(ActiveSyncHostTest, SyncWithoutARegisteredObjectTypeFails) {
  // A null name creates the key only; "" sets its default value.
  const auto setText = [](HKEY root, const std::string& path, const char* name, const std::string& text) {
    if (name) {
      EXPECT_EQ(ERROR_SUCCESS, SetRegistryText(root, path, name, text));
      return;
    }
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
  };
  const struct {
    const char* setup;
    std::function<void()> prepare;
    const char* said;
  } cases[] = {
      {"ActiveSync not installed", [] {}, "run --install-activesync"},
      {"no object type", [&] { setText(HKEY_LOCAL_MACHINE, kSyncObjectsKey, nullptr, ""); },
       "no object type is registered"},
      {"no Store value", [&] { setText(HKEY_LOCAL_MACHINE, TypeKey(), nullptr, ""); }, "has no Store value"},
      {"unregistered ProgID", [&] { setText(HKEY_LOCAL_MACHINE, TypeKey(), "Store", "Nobody.Store"); },
       "CLSIDFromProgID failed: 0x80040154"},
      {"class without server",
       [&] { setText(HKEY_CLASSES_ROOT, "Nobody.Store\\CLSID", "", kFakeStoreClsidText); },
       "CoCreateInstance failed: 0x80040154"},
  };
  for (const auto& c : cases) {
    c.prepare();
    const HostRun run = Host({"--sync"});
    EXPECT_EQ(1, run.exitCode) << c.setup;
    EXPECT_NE(std::string::npos, run.err.find(c.said)) << c.setup << ": " << run.err;
    EXPECT_EQ("", StoreLog()) << c.setup;
  }
}

}  // namespace
