/*
 * Exercises the COM layer from the per-thread initialization count and the HRESULT and GUID
 * conversions up to objects created from real shared libraries. The server tests follow the whole
 * path: a ProgID leads to a CLSID in the registry, its InprocServer32 value to a library, and the
 * library's class factory to an object. Which libraries are loaded is state of the whole process,
 * so a test has to release its objects and undo its locks before it ends; the fixture's TearDown
 * fails it otherwise.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/com/Com.h"
#include "platform/win/Registry.h"
#include "platform/win/WinProcess.h"
#include "tests/platform/com/fake/FakeComServer.h"
#include "tests/platform/com/fake/FakeParts.h"
#include "tests/support/ScopedPrefix.h"

namespace {

using tv::test::kFakeServerClsid;
using tv::test::kFakeServerClsidText;
using tv::test::kFakeServerProgId;

TEST(CoInitialize, CountsPerThreadAndPairsWithUninitialize) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(com::InitializationCount(), 2);

  int otherThreadCount = -1;
  HRESULT otherThreadResult = -1;
  std::thread([&] {
    // Returns S_OK and not S_FALSE although the main thread has already initialized twice, because
    // a new thread starts from its own zero.
    otherThreadResult = CoInitialize(nullptr);
    otherThreadCount = com::InitializationCount();
    CoUninitialize();
  }).join();
  EXPECT_EQ(otherThreadResult, S_OK);
  EXPECT_EQ(otherThreadCount, 1);

  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // unmatched: stays at zero
  EXPECT_EQ(com::InitializationCount(), 0);
  // S_OK again: had the unmatched call pushed the count below zero, this initialization would not
  // count as the first.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

TEST(HresultFromWin32, PositiveCodesGetTheWin32FacilityOthersPass) {
  const struct {
    // Wide enough to hold both -5 and 0x80004005 as a positive number. In 32 signed bits the
    // latter would already be negative, and the case of a DWORD holding an HRESULT would not be
    // tested.
    std::int64_t error;
    std::uint32_t expected;
  } cases[] = {
      {0, 0},
      {2, 0x80070002u},            // ERROR_FILE_NOT_FOUND
      {1015, 0x800703F7u},         // ERROR_REGISTRY_CORRUPT
      {0x12345, 0x80072345u},      // only the low 16 bits are kept
      {-5, 0xFFFFFFFBu},           // negative: already an HRESULT
      {0x80004005u, 0x80004005u},  // a DWORD holding an HRESULT passes unchanged
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<HRESULT>(c.expected), HRESULT_FROM_WIN32(c.error)) << c.error;
}

TEST(GuidText, RoundTripsAndRefusesAnythingElse) {
  const CLSID store = {0x7C21D0E4, 0x96B3, 0x4A5F, {0x8E, 0x07, 0x2B, 0x6F, 0x41, 0xC9, 0xA3, 0xD8}};
  char text[40];
  // The result counts the terminator: 38 characters of text plus one.
  EXPECT_EQ(39, StringFromGUID2(store, text, sizeof text));
  EXPECT_STREQ("{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8}", text);
  char small[38] = "untouched";  // one short of the terminator
  EXPECT_EQ(0, StringFromGUID2(store, small, sizeof small));
  EXPECT_STREQ("untouched", small);

  CLSID read{};
  ASSERT_EQ(S_OK, CLSIDFromString("{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8}", &read));
  EXPECT_TRUE(IsEqualGUID(store, read));
  ASSERT_EQ(S_OK, CLSIDFromString("{7c21d0e4-96b3-4a5f-8e07-2b6f41c9a3d8}", &read));
  EXPECT_TRUE(IsEqualGUID(store, read));
  // Ties the two constants of the fake server together: its text form must parse to its binary
  // CLSID, or the registry tests would register one class and create another.
  EXPECT_TRUE(IsEqualGUID(kFakeServerClsid, [&] {
    CLSID fake{};
    EXPECT_EQ(S_OK, CLSIDFromString(kFakeServerClsidText, &fake));
    return fake;
  }()));

  // Each byte of the text lands in its own field: a change anywhere makes another GUID.
  CLSID other{};
  ASSERT_EQ(S_OK, CLSIDFromString("{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D9}", &other));
  EXPECT_FALSE(IsEqualGUID(store, other));
  EXPECT_FALSE(IsEqualGUID(IID_IUnknown, IID_IClassFactory));

  // The last text swaps a digit for a space and so keeps the correct length of 38; checking length
  // and braces alone would let it through.
  for (const char* bad : {"", "7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8", "{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8",
                          "{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8}x", "{7C21D0E4-96B3-4A5F-8E072B6F41C9A3D8}",
                          "{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3DG}", "{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D}",
                          "{ 7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D}"}) {
    CLSID untouched = store;
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(bad, &untouched)) << bad;
    EXPECT_TRUE(IsEqualGUID(store, untouched)) << bad;
  }
  EXPECT_EQ(E_INVALIDARG, CLSIDFromString(nullptr, &read));
}

// Whether the shared library at `path` is loaded in this process now.
bool IsLoaded(const std::string& path) {
  // RTLD_NOLOAD yields a handle only for a library that is already loaded, but it also takes a
  // reference. Without the dlclose this probe would itself keep the library loaded and spoil later
  // checks.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

class InprocServerTest : public ::testing::Test {
 protected:
  // An unused library stays loaded until CoFreeUnusedLibraries runs, so that call has to come
  // first. After it, only a live object or a lock can explain a library that is still there.
  void TearDown() override {
    CoFreeUnusedLibraries();
    EXPECT_FALSE(IsLoaded(TV_TEST_COM_SERVER)) << "a test left an object or a lock behind";
  }

  // Loads the fake server, calls one of its registration exports and unloads it.
  static HRESULT CallExport(const char* name) {
    // This load is paired with the FreeLibrary below, so registering does not leave the server
    // loaded and a later IsLoaded check reflects only what COM did.
    HMODULE module = LoadLibraryA(TV_TEST_COM_SERVER);
    EXPECT_NE(nullptr, module);
    // EXPECT_NE does not stop the function, so a failed load has to return here before the null
    // module is used.
    if (!module) return E_FAIL;
    auto entry = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, name));
    const HRESULT result = entry ? entry() : E_FAIL;
    FreeLibrary(module);
    return result;
  }
  // Returns the stored text with its terminating zero, which is why callers add '\0' to the
  // expected value; a missing key gives "<no key>".
  static std::string DefaultText(const std::string& path) {
    return tv::test::RegistryText(HKEY_CLASSES_ROOT, path);
  }
  static void SetDefaultText(const std::string& path, const std::string& text) {
    ASSERT_EQ(ERROR_SUCCESS, tv::test::SetRegistryText(HKEY_CLASSES_ROOT, path, nullptr, text));
  }

  // The registry's hive files lie below this directory. It is destroyed after TearDown has run, so
  // it is still there while the libraries are being unloaded.
  tv::test::ScopedPrefix prefix_;
};

TEST_F(InprocServerTest, RegisteredClassIsCreatedThroughTheRegistryAndUnloadedWhenUnused) {
  ASSERT_EQ(S_OK, CallExport("DllRegisterServer"));
  const std::string classKey = std::string("CLSID\\") + kFakeServerClsidText;
  EXPECT_EQ(std::string(TV_TEST_COM_SERVER) + '\0', DefaultText(classKey + "\\InprocServer32"));
  EXPECT_EQ(std::string(kFakeServerClsidText) + '\0',
            DefaultText(std::string(kFakeServerProgId) + "\\CLSID"));
  ASSERT_FALSE(IsLoaded(TV_TEST_COM_SERVER));

  CLSID clsid{};
  ASSERT_EQ(S_OK, CLSIDFromProgID(kFakeServerProgId, &clsid));
  EXPECT_TRUE(IsEqualCLSID(kFakeServerClsid, clsid));
  tv::test::IFakeValue* value = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, tv::test::IID_IFakeValue,
                                   reinterpret_cast<void**>(&value)));
  ASSERT_NE(nullptr, value);
  EXPECT_EQ(tv::test::kFakeValue, value->Value());
  EXPECT_TRUE(IsLoaded(TV_TEST_COM_SERVER));

  // A second object comes from the library already loaded; a live object keeps it loaded.
  IUnknown* second = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&second)));
  // Zero references means the second object is gone, while `value` still lives; the library has to
  // stay for that one alone.
  EXPECT_EQ(0u, second->Release());
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(TV_TEST_COM_SERVER)) << "an object still lives";
  EXPECT_EQ(0u, value->Release());

  // A locked server stays until the lock is undone.
  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  // The factory is given up while the lock remains, so it is the lock and not a live factory that
  // keeps the library loaded.
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(TV_TEST_COM_SERVER)) << "the server is locked";
  ASSERT_EQ(S_OK, CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
  // The lock was taken through a factory pointer released earlier and is undone through a new one,
  // so the lock count belongs to the server and not to one pointer.
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLoaded(TV_TEST_COM_SERVER));

  // And it loads again for the next object.
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, tv::test::IID_IFakeValue,
                                   reinterpret_cast<void**>(&value)));
  value->Release();

  ASSERT_EQ(S_OK, CallExport("DllUnregisterServer"));
  // The whole class key must be gone, not just its InprocServer32 subkey.
  EXPECT_EQ("<no key>", DefaultText(classKey));
  EXPECT_EQ("<no key>", DefaultText(kFakeServerProgId));
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CLSIDFromProgID(kFakeServerProgId, &clsid));
}

TEST_F(InprocServerTest, TheServersOwnRefusalsComeBackUnchanged) {
  ASSERT_EQ(S_OK, CallExport("DllRegisterServer"));
  IUnknown* object = reinterpret_cast<IUnknown*>(this);  // must come back null

  // The library serves only its own class, even when the registry names it for another.
  const CLSID stranger = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
  // Registers the fake library under a foreign CLSID, so the registry lookup and the load succeed
  // and the refusal comes from the library itself.
  SetDefaultText("CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", TV_TEST_COM_SERVER);
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, CoCreateInstance(stranger, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                        reinterpret_cast<void**>(&object)));
  EXPECT_EQ(nullptr, object);

  int outer = 0;  // never called: the factory refuses any outer object
  object = reinterpret_cast<IUnknown*>(this);
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            CoCreateInstance(kFakeServerClsid, reinterpret_cast<IUnknown*>(&outer), CLSCTX_INPROC_SERVER,
                             IID_IUnknown, reinterpret_cast<void**>(&object)));
  EXPECT_EQ(nullptr, object);

  object = reinterpret_cast<IUnknown*>(this);
  // The factory implements IClassFactory but the object does not. The object made for this request
  // must not survive the refusal, or TearDown would find the library still loaded.
  EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(kFakeServerClsid, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IClassFactory, reinterpret_cast<void**>(&object)));
  EXPECT_EQ(nullptr, object);
}

// What a host gets when the registry does not lead to a working server; nothing is handed out.
TEST_F(InprocServerTest, AClassThatDoesNotLeadToAServerIsRefused) {
  const CLSID clsid = {0x0A0B0C0D, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}};
  const std::string server = "CLSID\\{0A0B0C0D-1111-2222-3333-444444444444}\\InprocServer32";
  const struct {
    const char* what;
    std::string path;  // the InprocServer32 default value; "<none>": no key at all
    // In the local server case the library path is registered like any other, so the context alone
    // leads to the refusal.
    DWORD context;
    HRESULT expected;
  } cases[] = {
      {"no class key", "<none>", CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"empty library path", "", CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"a local server only", TV_TEST_COM_SERVER, 0x4, REGDB_E_CLASSNOTREG},
      {"library without DllGetClassObject", TV_TEST_COM_NO_FACTORY, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
  };
  for (const auto& c : cases) {
    // Clears what the round before registered. The result is ignored because the key does not
    // exist yet in the first round.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, server.c_str());
    if (c.path != "<none>") SetDefaultText(server, c.path);
    // Any non-null value will do: the call has to overwrite it with null when it fails.
    void* object = this;
    EXPECT_EQ(c.expected, CoCreateInstance(clsid, nullptr, c.context, IID_IUnknown, &object)) << c.what;
    EXPECT_EQ(nullptr, object) << c.what;
    object = this;
    EXPECT_EQ(c.expected, CoGetClassObject(clsid, c.context, nullptr, IID_IClassFactory, &object)) << c.what;
    EXPECT_EQ(nullptr, object) << c.what;
  }
  // No CoFreeUnusedLibraries has run yet, so the failing calls themselves must have let the
  // library go.
  EXPECT_FALSE(IsLoaded(TV_TEST_COM_NO_FACTORY)) << "a library that serves nothing is not kept";

  SetDefaultText(server, prefix_.file("missing/library.so"));
  void* object = this;
  const HRESULT missing = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);
  // The loader's Win32 error is passed on as an HRESULT, which keeps a registered but absent
  // library apart from a class that is not registered.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), missing) << std::hex << missing;
  EXPECT_EQ(nullptr, object);
  // The registered library is still missing, so getting E_POINTER shows that the null out pointer
  // is noticed before any load is tried.
  EXPECT_EQ(E_POINTER, CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr));
}

TEST_F(InprocServerTest, ProgIdLookupTellsMissingFromMalformedFromUnreadable) {
  CLSID clsid = kFakeServerClsid;
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CLSIDFromProgID("Nobody.Registered", &clsid));
  // Creates the ProgID key with a text but no CLSID subkey; that counts as not registered, the
  // same as no key at all.
  SetDefaultText("Half.Registered", "no CLSID subkey");
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CLSIDFromProgID("Half.Registered", &clsid));
  // The GUID lacks its braces, so the key is found but its text is refused as malformed.
  SetDefaultText("Bad.Registered\\CLSID", "7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8");
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID("Bad.Registered", &clsid));
  SetDefaultText("Good.Registered\\CLSID", "{7C21D0E4-96B3-4A5F-8E07-2B6F41C9A3D8}");
  ASSERT_EQ(S_OK, CLSIDFromProgID("good.registered", &clsid)) << "ProgIDs are found without case";
  EXPECT_EQ(0x7C21D0E4u, clsid.Data1);

  // A damaged hive is an error, never "not registered".
  std::ofstream(prefix_.file("registry/HKEY_CLASSES_ROOT.reg"), std::ios::trunc) << "not a hive\n";
  // The same ProgID was resolved just before, so only the overwritten hive file can cause the
  // failure, and the lookup has to notice the change on disk.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT), CLSIDFromProgID("Good.Registered", &clsid));
  void* object = this;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT),
            CoGetClassObject(kFakeServerClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &object));
  EXPECT_EQ(nullptr, object);
}

}  // namespace
