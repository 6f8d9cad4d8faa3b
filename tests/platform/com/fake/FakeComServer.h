// What the COM tests and their fake in-process server (FakeComServer.cpp, a shared library built
// only for the tests) share: its class, ProgID and the one interface its objects have.
#pragma once

#include "platform/com/Com.h"

namespace tv::test {

inline constexpr CLSID kFakeServerClsid = {
    0x0F1E2D3C, 0x4B5A, 0x6978, {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};
inline constexpr char kFakeServerClsidText[] = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
inline constexpr char kFakeServerProgId[] = "Trimvantage.FakeComServer";

inline constexpr IID IID_IFakeValue = {
    0x5D1C8A42, 0x3B7E, 0x4F09, {0x9A, 0x61, 0x0C, 0x2E, 0x7B, 0x44, 0xD8, 0x13}};

// The fake object: it answers a fixed number.
struct IFakeValue : IUnknown {
  virtual int Value() = 0;

 protected:
  ~IFakeValue() = default;
};

inline constexpr int kFakeValue = 42;

}  // namespace tv::test
