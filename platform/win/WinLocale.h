// The user's locale, as much of it as the program asks: the abbreviated month names. They come
// from the C library's locale of the environment (LC_ALL, LC_TIME, LANG), read at each call, and
// are answered in Windows-1252 like every other text of the program; a character the code page
// lacks is transliterated or becomes '?'.
#pragma once

#include "platform/win/WinFile.h"
#include "platform/win/WinTypes.h"

using LCID = DWORD;
using LCTYPE = DWORD;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
// January to December are LOCALE_SABBREVMONTHNAME1 + 0 to 11.
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME12 = 0x004F;

// Writes the value, terminated, into data and answers its length with the terminator; with size 0
// only answers that length. 0 on failure: ERROR_INSUFFICIENT_BUFFER when it does not fit (nothing
// is written), ERROR_INVALID_PARAMETER for another locale or type.
int GetLocaleInfoA(LCID locale, LCTYPE type, char* data, int size);
