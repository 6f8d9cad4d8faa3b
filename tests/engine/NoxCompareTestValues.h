// Typed values for the comparison, arithmetic and built-in function tests, built in one line
// each, and a check that two values agree in type, null flag, length and all 8 payload bytes.
// Text values made here borrow their text: it must outlive them and is never freed through them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/NoxValue.h"

namespace tv::test {

inline NOX_VALUE Typed(NOX_TYPE type) {
  NOX_VALUE v{};
  v.type = type;
  return v;
}
inline NOX_VALUE I16(std::int16_t n) { NOX_VALUE v = Typed(NOX_INT16); v.v.i16 = n; return v; }
inline NOX_VALUE U16(std::uint16_t n) { NOX_VALUE v = Typed(NOX_UINT16); v.v.u16 = n; return v; }
inline NOX_VALUE I32(std::int32_t n) { NOX_VALUE v = Typed(NOX_INT32); v.v.i32 = n; return v; }
inline NOX_VALUE U32(std::uint32_t n) { NOX_VALUE v = Typed(NOX_UINT32); v.v.u32 = n; return v; }
inline NOX_VALUE Cur(std::int64_t units) { NOX_VALUE v = Typed(NOX_CURRENCY); v.v.currency = units; return v; }
inline NOX_VALUE Flt(float x) { NOX_VALUE v = Typed(NOX_FLOAT); v.v.f32 = x; return v; }
inline NOX_VALUE Dbl(double x) { NOX_VALUE v = Typed(NOX_DOUBLE); v.v.f64 = x; return v; }
inline NOX_VALUE Bool(std::uint16_t b) { NOX_VALUE v = Typed(NOX_BOOLEAN); v.v.u16 = b; return v; }
inline NOX_VALUE Date(std::uint32_t d) { NOX_VALUE v = Typed(NOX_DATE); v.v.u32 = d; return v; }
inline NOX_VALUE Time(std::uint32_t t) { NOX_VALUE v = Typed(NOX_TIME); v.v.u32 = t; return v; }
inline NOX_VALUE DateTime(std::uint32_t d, std::uint32_t t) {
  NOX_VALUE v = Typed(NOX_DATETIME);
  v.v.dt.date = d;
  v.v.dt.time = t;
  return v;
}
// A text value of the given type; a null `text` gives a value without text.
inline NOX_VALUE Text(NOX_TYPE type, const char* text) {
  NOX_VALUE v = Typed(type);
  v.v.text = const_cast<char*>(text);
  v.length = text ? static_cast<std::uint16_t>(std::strlen(text)) : 0;
  return v;
}
inline NOX_VALUE Null(NOX_TYPE type = 0) {
  NOX_VALUE v = Typed(type);
  v.isNull = 1;
  return v;
}

inline std::string Describe(const NOX_VALUE& v) {
  char buffer[96];
  std::uint64_t bits = 0;
  std::memcpy(&bits, v.v.bytes, sizeof bits);
  std::snprintf(buffer, sizeof buffer, "{type %u, null %u, length %u, payload 0x%016llx}", v.type, v.isNull,
                v.length, static_cast<unsigned long long>(bits));
  return buffer;
}

inline ::testing::AssertionResult SameValue(const NOX_VALUE& expected, const NOX_VALUE& actual) {
  if (expected.type == actual.type && expected.isNull == actual.isNull && expected.length == actual.length &&
      std::memcmp(expected.v.bytes, actual.v.bytes, sizeof expected.v.bytes) == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected " << Describe(expected) << ", got " << Describe(actual);
}

}  // namespace tv::test
