// Reading and writing numbers: the integer, real and currency readers and the fixed-decimal
// writer with its rounding rule.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/NoxValue.h"

namespace {

// The readers work on a copy of at most 63 characters without the commas (1,250 reads as 1250).
// False when the copy does not fit.
bool CopyWithoutCommas(const char* text, char (&buffer)[64]) {
  std::size_t n = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == ',') continue;
    if (n + 1 >= sizeof buffer) return false;
    buffer[n++] = *p;
  }
  buffer[n] = '\0';
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SetFlag(bool* error, bool value) {
  if (error) *error = value;
}

// The common reader of the two integer readers: an optional minus sign (when allowed), digits,
// an optional point with digits whose value is dropped, then only blanks and tabs. Answers the
// magnitude; false on a malformed text or a magnitude past 32 bits.
bool ReadWholeNumber(const char* text, bool allowMinus, bool* negative, std::uint64_t* magnitude) {
  char buffer[64];
  *negative = false;
  *magnitude = 0;
  if (!CopyWithoutCommas(text, buffer)) return false;
  const char* p = buffer;
  while (IsBlank(*p)) ++p;
  if (*p == '-') {
    if (!allowMinus) return false;
    *negative = true;
    ++p;
  }
  std::uint64_t value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    if (value > 0xFFFFFFFFull) return false;
  }
  if (*p == '.') {
    for (++p; *p && !IsBlank(*p); ++p) {
      if (!IsDigit(*p)) return false;
    }
  }
  while (IsBlank(*p)) ++p;
  if (*p) return false;
  *magnitude = value;
  return true;
}

}  // namespace

std::int32_t NoxStrToInt32(const char* text, bool* error) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ReadWholeNumber(text, true, &negative, &magnitude) ||
      (negative && magnitude > 0x80000000ull)) {
    SetFlag(error, true);
    return 0;
  }
  SetFlag(error, false);
  // A positive number past the signed range keeps its 32 bits; the int32 literal relies on it.
  const auto bits = static_cast<std::uint32_t>(magnitude);
  return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

std::uint32_t StrToUInt32(const char* text, bool* error) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ReadWholeNumber(text, false, &negative, &magnitude)) {
    SetFlag(error, true);
    return 0;
  }
  SetFlag(error, false);
  return static_cast<std::uint32_t>(magnitude);
}

double NoxStrToDouble(const char* text, bool* error) {
  char buffer[64];
  SetFlag(error, true);
  if (!CopyWithoutCommas(text, buffer)) return -1.0;
  const std::size_t len = std::strlen(buffer);
  if (len > 0 && buffer[len - 1] == '.') buffer[len - 1] = '\0';
  const char* p = buffer;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  if (*p == '+') ++p;
  double result = 0.0;
  for (; IsDigit(*p); ++p) result = result * 10 + (*p - '0');
  if (*p == '.') {
    ++p;
    if (!IsDigit(*p)) return -1.0;
    double divisor = 10.0;
    for (; IsDigit(*p); ++p) {
      result += (*p - '0') / divisor;
      divisor *= 10.0;
    }
  }
  if (*p) return -1.0;
  SetFlag(error, false);
  return negative ? -result : result;
}

std::int64_t StrToCurrency(const char* text, bool* error) {
  bool failed = false;
  const double scaled = NoxStrToDouble(text, &failed) * 10000.0;
  // Past the 64-bit range the truncation has no answer; refuse it like a malformed text.
  if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0)) {
    SetFlag(error, true);
    return 0;
  }
  SetFlag(error, failed);
  return static_cast<std::int64_t>(scaled);
}

namespace {

// Exact decimal digits of a whole number below 2^128; answers the count written.
int WriteWholeNumber(char* out, unsigned __int128 n) {
  char digits[40];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  } while (n != 0);
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  out[count] = '\0';
  return count;
}

}  // namespace

void NoxDoubleToStr(char* out, double x, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  // Whole parts past 10^38 lie far outside the exact range; they get the general form.
  if (!std::isfinite(x) || std::fabs(x) >= 1e38) {
    std::snprintf(out, NOX_NUMBER_TEXT_SIZE, "%.17g", x);
    return;
  }
  char* p = out;
  if (x < 0) {
    *p++ = '-';
    x = -x;
  }
  const double whole = std::floor(x);
  const double fraction = x - whole;  // exact
  auto wholeDigits = static_cast<unsigned __int128>(whole);
  std::uint64_t fractionUnits = 0;
  std::uint64_t unit = 1;
  if (decimals == 0) {
    if (fraction >= 0.5) ++wholeDigits;
  } else {
    for (int i = 0; i < decimals; ++i) unit *= 10;
    const double scaled = fraction * static_cast<double>(unit);
    const double truncated = std::floor(scaled);
    fractionUnits = static_cast<std::uint64_t>(truncated);
    // Only a remainder above one half rounds up: an exact half of the last unit goes down.
    if (scaled - truncated > 0.5) ++fractionUnits;
    if (fractionUnits >= unit) {
      ++wholeDigits;
      fractionUnits = 0;
    }
  }
  p += WriteWholeNumber(p, wholeDigits);
  if (decimals > 0) {
    *p++ = '.';
    for (int i = decimals - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + fractionUnits % 10);
      fractionUnits /= 10;
    }
    p[decimals] = '\0';
  }
}

void CurrencyToStr(char* out, std::int64_t currency) {
  NoxDoubleToStr(out, static_cast<double>(currency) / 10000.0, 4);
}

void IntToPaddedStr(char* out, std::int32_t number, int width) {
  char* p = out;
  std::uint32_t magnitude = static_cast<std::uint32_t>(number);
  if (number < 0) {
    *p++ = '-';
    magnitude = 0u - magnitude;
  }
  char digits[12];
  int count = 0;
  // The number 0 has no digits of its own: it is only padding.
  for (; magnitude != 0; magnitude /= 10) digits[count++] = static_cast<char>('0' + magnitude % 10);
  for (int i = count; i < width; ++i) *p++ = '0';
  while (count > 0) *p++ = digits[--count];
  *p = '\0';
}
