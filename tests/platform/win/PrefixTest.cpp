// Where the prefix comes from, and how Windows paths land under it.
#include "platform/win/Prefix.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScopedEnv.h"

namespace {

using tv::test::ScopedEnv;

TEST(Prefix, ComesFromOverrideThenEnvironmentThenHome) {
  // HOME stays set for the whole test and is the last resort: the first and third blocks end up
  // under its .local/share folder.
  ScopedEnv home("HOME", "/home/ann");
  {
    ScopedEnv prefix("TRIMVANTAGE_PREFIX", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(win::PrefixPath(), "/home/ann/.local/share/trimvantage");
  }
  {
    ScopedEnv prefix("TRIMVANTAGE_PREFIX", "");
    // The trailing slash is not doubled, so "/data/ann/" gives one separator before the program's
    // folder.
    ScopedEnv xdg("XDG_DATA_HOME", "/data/ann/");
    EXPECT_EQ(win::PrefixPath(), "/data/ann/trimvantage");
  }
  {
    ScopedEnv prefix("TRIMVANTAGE_PREFIX", nullptr);
    // A relative XDG_DATA_HOME is passed over, not joined to the working directory, and HOME
    // decides instead.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/not/allowed");
    EXPECT_EQ(win::PrefixPath(), "/home/ann/.local/share/trimvantage");
  }
  ScopedEnv prefix("TRIMVANTAGE_PREFIX", "/srv/machine//");
  EXPECT_EQ(win::PrefixPath(), "/srv/machine");
  // An override set in code outranks the environment variable set just above.
  win::SetPrefixOverride("/tmp/case-7/");
  EXPECT_EQ(win::PrefixPath(), "/tmp/case-7");
  win::SetPrefixOverride("");
  EXPECT_EQ(win::PrefixPath(), "/srv/machine");
}

TEST(Prefix, MapPathTable) {
  win::SetPrefixOverride("/p");
  // A drive letter of either case becomes a lower-case drive folder under the prefix; paths
  // without one only get their backslashes turned. In "C:\a\.\b\..\c" the dot is dropped and ".."
  // takes b away, leaving a/c.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\x\\y", "/p/drive_c/x/y"},
      {"c:/a/b", "/p/drive_c/a/b"},
      {"D:\\Data\\FoodDB.wde", "/p/drive_d/Data/FoodDB.wde"},
      {"C:\\Program Files\\", "/p/drive_c/Program Files/"},
      {"C:", "/p/drive_c"},
      {"C:\\", "/p/drive_c"},
      {"C:\\a\\.\\b\\..\\c", "/p/drive_c/a/c"},
      // ".." at the root of a drive stays at the root, so no drive path leaves the prefix.
      {"C:\\..\\..\\etc\\passwd", "/p/drive_c/etc/passwd"},
      {"C:/Windows/../../../x", "/p/drive_c/x"},
      {"/usr/share/x", "/usr/share/x"},
      {"rel\\dir\\f.txt", "rel/dir/f.txt"},
      {"\\\\server\\share", "//server/share"},
      {"1:\\x", "1:/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(win::MapPath(c.in), c.out) << c.in;
  win::SetPrefixOverride("");
}

}  // namespace
