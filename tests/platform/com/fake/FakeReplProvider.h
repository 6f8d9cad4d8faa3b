// What the device sync host's tests and their fake provider (FakeReplProvider.cpp, a shared
// library built only for the tests) share: its names, and the environment variables the tests
// steer it with.
#pragma once

namespace tv::test {

inline constexpr char kFakeStoreClsidText[] = "{3E8A6C10-52D4-4B7F-A1C9-6D0E2F4B8A17}";
inline constexpr char kFakeStoreProgId[] = "Trimvantage.FakeStore";
inline constexpr char kFakeObjectType[] = "FakeNotes";
inline constexpr char kFakeStatusText[] = "Checking the fake store";

// The file the fake appends one line per call it receives to.
inline constexpr char kFakeStoreLogVariable[] = "TV_FAKE_STORE_LOG";
// The name of one store call ("Initialize", "GetFolderInfo", ...) that answers E_FAIL.
inline constexpr char kFakeStoreFailVariable[] = "TV_FAKE_STORE_FAIL";

}  // namespace tv::test
