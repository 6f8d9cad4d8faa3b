// The built provider library registered and unregistered through the device sync host, as the
// installer does it: the exact keys and values, on a machine without and with the host's
// Synchronization\Objects key.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/ce/Repl.h"
#include "platform/win/Registry.h"
#include "tests/syncprovider/ProviderHost.h"

#if defined(TV_SYNCPROVIDER_LIBRARY) && defined(TV_ACTIVESYNC_HOST)

namespace tv::test {
namespace {

std::string Hive(const ScopedPrefix& machine, const char* name) {
  std::ifstream in(machine.file(std::string("registry/") + name + ".reg"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value's type and stored bytes.
struct StoredValue {
  DWORD type = REG_NONE;
  std::string bytes;
  bool operator==(const StoredValue&) const = default;
};

StoredValue Stored(HKEY root, const std::string& path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {REG_NONE, "<no key>"};
  char data[512];
  DWORD size = sizeof data;
  StoredValue value;
  const LONG error = RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  value.bytes = error == ERROR_SUCCESS ? std::string(data, size) : "<no value>";
  return value;
}

StoredValue Text(const std::string& text) { return {REG_SZ, text + '\0'}; }

constexpr char kClassKey[] = "CLSID\\{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8}";
const std::string kTypeKey = std::string(kSyncObjectsKey) + "\\Trimvantage";

// The whole HKEY_CLASSES_ROOT hive once the class and ProgID keys are written: nothing else.
constexpr char kClassesHive[] =
    "REGEDIT4\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\CLSID]\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8}]\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8}\\InprocServer32]\n"
    "@=\"C:\\\\Program Files\\\\Trimvantage\\\\TrimvantageSync.so\"\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8}\\ProgId]\n"
    "@=\"Zentrivex.TrimvantageSync\"\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\Zentrivex.TrimvantageSync]\n"
    "@=\"TrimvantageSyncProvider\"\n"
    "\"Display Name\"=\"Trimvantage\"\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\Zentrivex.TrimvantageSync\\CLSID]\n"
    "@=\"{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8}\"\n"
    "\n";

// The object type's key as the host's hive holds it.
constexpr char kObjectTypeSection[] =
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects\\Trimvantage]\n"
    "@=\"Trimvantage\"\n"
    "\"Display Name\"=\"Trimvantage\"\n"
    "\"Plural Name\"=\"Trimvantage\"\n"
    "\"Store\"=\"Zentrivex.TrimvantageSync\"\n"
    "\"DefaultIcon\"=\"C:\\\\Program Files\\\\Trimvantage\\\\TrimvantageSync.so, -101\"\n";

class ProviderRegistrationTest : public testing::Test {
 protected:
  ProviderRegistrationTest() { InstallProviderLibrary(machine_); }
  ProgramRun Host(const std::string& command) { return RunActiveSyncHost(machine_, {command, kProviderLibraryPath}); }

  ScopedPrefix machine_;
};

TEST_F(ProviderRegistrationTest, WithoutTheHostTheClassAndProgIdAreWrittenAndTheObjectTypeFails) {
  ProgramRun run = Host("--register");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "DllRegisterServer: 0x80070002\n");
  EXPECT_EQ(Hive(machine_, "HKEY_CLASSES_ROOT"), kClassesHive);
  EXPECT_EQ(Stored(HKEY_LOCAL_MACHINE, kTypeKey, nullptr).bytes, "<no key>");
  // Every text is stored with its terminating zero.
  EXPECT_EQ(Stored(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32", nullptr),
            Text("C:\\Program Files\\Trimvantage\\TrimvantageSync.so"));
  EXPECT_EQ(Stored(HKEY_CLASSES_ROOT, "Zentrivex.TrimvantageSync", "Display Name"), Text("Trimvantage"));

  // Unregistering removes both and fails where the object type's key would be.
  run = Host("--unregister");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "DllUnregisterServer: 0x80070002\n");
  EXPECT_EQ(Hive(machine_, "HKEY_CLASSES_ROOT"), "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\CLSID]\n\n");
}

TEST_F(ProviderRegistrationTest, WithTheHostTheObjectTypeIsWrittenAndEverythingGoesAgain) {
  ASSERT_EQ(RunActiveSyncHost(machine_, {"--install-activesync"}).exitCode, 0);
  const std::string hostHive = Hive(machine_, "HKEY_LOCAL_MACHINE");

  ProgramRun run = Host("--register");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "DllRegisterServer: 0x00000000\n");
  EXPECT_EQ(Hive(machine_, "HKEY_CLASSES_ROOT"), kClassesHive);
  EXPECT_EQ(Hive(machine_, "HKEY_LOCAL_MACHINE"), hostHive + kObjectTypeSection + "\n") << "nothing else changed";
  // The three names are 11 letters and the terminating zero.
  for (const char* name : {static_cast<const char*>(nullptr), "Display Name", "Plural Name"})
    EXPECT_EQ(Stored(HKEY_LOCAL_MACHINE, kTypeKey, name), Text("Trimvantage")) << (name ? name : "(default)");
  EXPECT_EQ(Stored(HKEY_LOCAL_MACHINE, kTypeKey, "Display Name").bytes.size(), 12u);

  // Registering again changes nothing.
  ASSERT_EQ(Host("--register").exitCode, 0);
  EXPECT_EQ(Hive(machine_, "HKEY_CLASSES_ROOT"), kClassesHive);
  EXPECT_EQ(Hive(machine_, "HKEY_LOCAL_MACHINE"), hostHive + kObjectTypeSection + "\n");

  run = Host("--unregister");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "DllUnregisterServer: 0x00000000\n");
  EXPECT_EQ(Hive(machine_, "HKEY_CLASSES_ROOT"), "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\CLSID]\n\n");
  EXPECT_EQ(Hive(machine_, "HKEY_LOCAL_MACHINE"), hostHive) << "the host's key stays";

  // A second unregistration finds no class key and says so.
  run = Host("--unregister");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "DllUnregisterServer: 0x80070002\n");
}

}  // namespace
}  // namespace tv::test

#endif
