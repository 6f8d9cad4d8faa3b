/*
 * Answers the abbreviated month names of the user's locale through a single Windows call. The
 * arguments are checked first, then the type becomes a month index, the C library gives that name
 * with its character set, and iconv rewrites it in Windows-1252. Only the converted text is
 * measured against the caller's buffer. No state is kept between calls.
 */
#include "platform/win/WinLocale.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <string>

#include "platform/win/WinProcess.h"

namespace {

// The month's name in the locale's own character set.
bool NativeMonthName(int month, std::string* name, std::string* codeset) {
  // Both categories are needed: LC_TIME supplies the month names, LC_CTYPE the character set that
  // CODESET reports.
  locale_t user = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  // A locale named in the environment but not installed: the C library's own names.
  if (user == static_cast<locale_t>(0)) user = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return false;
  *name = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + month), user);
  *codeset = nl_langinfo_l(CODESET, user);
  // The texts belong to the locale object, so both are copied into strings before it is freed.
  freelocale(user);
  return true;
}

bool ToWindows1252(const std::string& text, const std::string& codeset, std::string* out) {
  iconv_t convert = iconv_open("CP1252//TRANSLIT", codeset.c_str());
  if (convert == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = text;
  out->assign(in.size() * 4 + 4, '\0');
  char* from = in.data();
  size_t fromLeft = in.size();
  char* to = out->data();
  size_t toLeft = out->size();
  while (fromLeft > 0) {
    // On failure iconv leaves from and to where it stopped, so the next pass resumes there.
    if (iconv(convert, &from, &fromLeft, &to, &toLeft) != static_cast<size_t>(-1)) break;
    if (toLeft == 0) break;
    // A character that cannot be read or written at all: one '?' for all its bytes.
    *to++ = '?';
    --toLeft;
    // At least one byte is dropped, then any UTF-8 continuation bytes: E2 82 AC goes as three
    // bytes for one '?'.
    do {
      ++from;
      --fromLeft;
    } while (fromLeft > 0 && (static_cast<unsigned char>(*from) & 0xC0) == 0x80);
  }
  iconv_close(convert);
  out->resize(out->size() - toLeft);
  return true;
}

}  // namespace

int GetLocaleInfoA(LCID locale, LCTYPE type, char* data, int size) {
  if (locale != LOCALE_USER_DEFAULT || type < LOCALE_SABBREVMONTHNAME1 || type > LOCALE_SABBREVMONTHNAME12 ||
      size < 0 || (size > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string native, codeset, text;
  if (!NativeMonthName(static_cast<int>(type - LOCALE_SABBREVMONTHNAME1), &native, &codeset) ||
      !ToWindows1252(native, codeset, &text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, text.c_str(), static_cast<size_t>(needed));
  return needed;
}
