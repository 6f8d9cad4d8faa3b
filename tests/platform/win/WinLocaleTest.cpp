// The abbreviated month names of the user's locale, from the environment, in Windows-1252.
#include "platform/win/WinLocale.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <string>

#include "platform/win/WinProcess.h"
#include "tests/support/ScopedEnv.h"

namespace {

using tv::test::ScopedEnv;

// Takes a month from 1 to 12 and adds it, less one, to the constant for January, so 10 asks for
// LOCALE_SABBREVMONTHNAME1 + 9. A result of 0 comes back as "failed", and a call that claims
// success without writing shows up as "unchanged".
std::string Month(int month) {
  char name[256] = "unchanged";
  const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME1 + month - 1, name, sizeof name);
  return length > 0 ? std::string(name) : "failed";
}

bool HasLocale(const char* name) {
  // newlocale builds a locale object without making it current, so the question leaves the
  // process's own locale alone.
  locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
  if (l == static_cast<locale_t>(0)) return false;
  freelocale(l);
  return true;
}

TEST(WinLocaleTest, MonthAbbreviationsFollowTheEnvironmentsLocale) {
  {
    ScopedEnv c("LC_ALL", "C");
    const char* english[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month) EXPECT_EQ(Month(month), english[month - 1]) << month;
  }
  {
    // A locale that is not installed answers the C library's own names.
    ScopedEnv missing("LC_ALL", "xx_YY.UTF-8");
    EXPECT_EQ(Month(5), "May");
  }
  // The skip stands after the checks that need no installed locale, so those run on every machine.
  if (!HasLocale("de_DE.UTF-8")) GTEST_SKIP() << "the German locale is not installed";
  ScopedEnv german("LC_ALL", "de_DE.UTF-8");
  EXPECT_EQ(Month(3), "M\xE4r");  // ä in Windows-1252
  EXPECT_EQ(Month(10), "Okt");
}

TEST(WinLocaleTest, SizesAndRefusalsAreWindowsOnes) {
  ScopedEnv c("LC_ALL", "C");
  char name[4] = "xyz";
  // Size 0 only asks for the size: three letters and the terminator make 4, the same number a
  // successful write answers.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME1, nullptr, 0), 4);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME1, name, 4), 4);
  EXPECT_STREQ(name, "Jan");

  char small[3] = {'a', 'b', 'c'};
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME12, small, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small, 3), "abc");  // nothing written

  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME12 + 1, name, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The month constant was accepted above, so the refusal here comes from the locale argument.
  EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SABBREVMONTHNAME1, name, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
