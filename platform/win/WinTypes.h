// The Windows scalar types, handles and result constants that product code is written against.
// Only the names product code uses are here; values match what stored files and peers expect.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using HANDLE = void*;
using HWND = void*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// How a window is first shown (ShowWindow, the shell's open).
inline constexpr int SW_SHOWNORMAL = 1;
